#pragma once

#include "audio_doctor/workspace/state/WorkspaceTheme.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace veldranix::audio_doctor
{

/** The colours of the Audio Doctor workspace, its popup menus and its dialogs in one theme. The dark and the
    light theme are the two tables of WorkspacePalette.cpp: a painter takes the palette it is given (or the shown
    one) and never asks which theme it draws. Both tables are made once, on first use, on the message thread. */
struct WorkspacePalette
{
    // The window body, its frame and the rounded panels on it.
    juce::Colour windowBody; // also the panel that a disabled button's text must read on
    juce::Colour windowOutline;
    juce::Colour cornerArcs;
    juce::Colour panelShadow;
    juce::Colour panelBody; // at the panel's own opacity when panelBodyTakesPanelAlpha
    bool panelBodyTakesPanelAlpha = false;
    juce::Colour panelOutline;

    // Texts of the workspace.
    juce::Colour text; // button and combo texts, and the ink of the status line
    juce::Colour buttonTextOn;
    juce::Colour statusText;
    juce::Colour pluginsText;
    juce::Colour timeText;        // the time label and the play button's ink
    juce::Colour captionText;     // the captions beside the selectors
    juce::Colour placeholderText; // "Audio Doctor" in an empty analysis area
    juce::Colour analysisTitle;
    juce::Colour analysisSourceLine; // also the second lines of the metrics under the charts
    juce::Colour metricsText;        // the first lines of the metrics under the charts

    // The view toggles ("2.5D", "Flip Time").
    juce::Colour toggleBodyOn, toggleBodyOff, toggleTextOn, toggleTextOff;

    // The time slider and the progress bar of long work.
    juce::Colour timeSliderTrack, timeSliderBackground;
    juce::Colour progressTrack, progressFill;

    // Combo boxes and popup menus.
    juce::Colour controlOutline; // the outline of a combo box or a view toggle
    juce::Colour comboBody, comboBodyDown, comboText;
    juce::Colour comboBackground, comboOutline, comboArrow; // the box's own colour ids
    juce::Colour menuBackground, menuBody, menuOutline, menuSeparator, menuHighlight;
    juce::Colour menuItemText, menuItemTextDisabled;

    // The plug-in insert tiles.
    juce::Colour tileShadow, tileBody, tileOutline, tileNameText, tileEmptyText;
    float tileAccentWash = 0.0f; // opacity of the slot's accent over a loaded tile
    float tileAccentBar = 0.0f;  // opacity of the accent bar at a loaded tile's left edge

    // The bus routing dialog: its body and frame on the menu background, its captions, and the opacity of a
    // route's shadow and line.
    juce::Colour dialogBody, dialogOutline, dialogCaption;
    float routeShadowAlpha = 0.0f;
    float routeLineAlpha = 0.0f;

    // The plug-in editor window: its background, the gain and Render bar below the editor, the gain field.
    juce::Colour editorWindowBackground, editorBar, editorBarRule, editorCaption;
    juce::Colour editorFieldBody, editorFieldOutline, editorButtonBody, editorButtonOn;

    /** The plug-in chooser over the workspace and its buttons. Its panel, badge, list and rows take the slot's
        accent at the opacities below; chooserInk is its text, quiet at chooserQuietInk's and a row's second
        line at chooserSecondaryInk's opacity. */
    struct Chooser
    {
        juce::Colour ink, veil, panelBody, panelOutline, listBody, pathFieldBody;
        float panelShadowAlpha = 0.0f, watermarkOpacity = 0.0f, quietInkAlpha = 0.0f, secondaryInkAlpha = 0.0f;
        float accentBarAlpha = 0.0f, badgeBodyAlpha = 0.0f, badgeOutlineAlpha = 0.0f, listOutlineAlpha = 0.0f;
        float pathFieldOutlineAlpha = 0.0f, rowStripeAlpha = 0.0f, selectedRowBodyAlpha = 0.0f,
              selectedRowOutlineAlpha = 0.0f, bundleIconAlpha = 0.0f;

        // Its buttons: the ink of an outlined button at these opacities, and the primary button's rim as the
        // accent's channels divided by primaryRimDivisor.
        juce::Colour buttonInk;
        float buttonDownAlpha = 0.0f, buttonHoverAlpha = 0.0f, buttonOutlineAlpha = 0.0f, primaryRimDivisor = 1.0f;
    };
    Chooser chooser;

    /** The "Generate Test Signal" dialog and its window; its texts are in `text`. */
    struct GenerateDialog
    {
        juce::Colour windowBackground, background, panelFill, panelOutline, rowLabel, controlBackground, comboOutline,
            sliderBackground, textBoxOutline;
    };
    GenerateDialog generateDialog;

    /** A DRY slot's audio editor and its window, dark in either theme. */
    struct EditDialog
    {
        juce::Colour windowBackground, background, title, panel, panelOutline, waveform, centreLine, selectionShade,
            trimmedShade, trimStart, trimEnd, cursor, status, button, buttonText;
    };
    EditDialog editDialog;

    /** The charts the workspace draws itself (AnalysisCharts). */
    struct Chart
    {
        // The plot, its frame and axis names, its grid lines and their tick labels.
        juce::Colour plotBackground, plotBorder, axisName, levelGrid, minorFrequencyGrid, timeGrid, tickLabel,
            timeTickLabel;

        // The 100 Hz, 1 kHz and 10 kHz lines of the frequency grid and their labels, in that order.
        std::array<juce::Colour, 3> decadeLines, decadeLabels;

        // Text on the plot itself (legend labels, the fundamental markers, the harmonic guides' labels); a
        // harmonic guide's line is this ink at harmonicGuideAlpha.
        juce::Colour ink;
        float harmonicGuideAlpha = 0.0f;

        // The harmonic peak markers of display positions 1 to 3: the marker's colour with a halo and a ring at
        // these opacities round it and a pale centre in it; a peak's label sits on peakLabelBody.
        std::array<juce::Colour, 3> peakMarkers;
        float peakHaloAlpha = 0.0f, peakRingAlpha = 0.0f;
        juce::Colour peakCentre, peakLabelBody;

        // The spectrogram panels: the panel, the backing behind its label, the labels of display positions
        // 1 to 3, the frequency lines and their labels. With paleSpectrograms the spectrogram images are
        // remapped onto a pale ground in their series colour (LightSpectrogramImages).
        juce::Colour spectrogramPanel, spectrogramLabelBacking, spectrogramLine, spectrogramTickLabel;
        std::array<juce::Colour, 3> spectrogramLabels;
        bool paleSpectrograms = false;

        // The message in place of a chart without data, dark in either theme.
        juce::Colour messageBody, messageText;
    };
    Chart chart;

    /** Opacity of the black veil over the plug-in load dialog's backdrop picture. */
    float loadBackdropVeil = 0.0f;

    /** Series colours 1, 2, 3 (display positions, DRY nodes). */
    std::array<juce::Colour, 3> seriesColours;

    /** The accents of plug-in slots A, B and C. */
    std::array<juce::Colour, 3> pluginAccents;

    /** The body of a panel drawn at that opacity (0..1). */
    juce::Colour panelBodyAt (float alpha) const;

    static const WorkspacePalette& dark();
    static const WorkspacePalette& light();

    /** The table of that theme. */
    static const WorkspacePalette& of (WorkspaceTheme theme);

    /** The palette of the theme the workspace shows now, which the popup look and feel draws in (message
        thread only); dark until a workspace shows the light one. */
    static const WorkspacePalette& shown();
    static void show (const WorkspacePalette& palette);

    /** True for the light table. */
    bool isLight() const noexcept { return this == &light(); }
};

} // namespace veldranix::audio_doctor
