/*
 * Builds the two complete colour tables and keeps track of which one is shown. Each table starts
 * from a default palette and is filled group by group, with some fields derived from fields set
 * above them, so the order of assignments matters. The light table also borrows a few groups from
 * a freshly built dark one. The accessors build each table once and hand out references to it;
 * show() stores the address of a table and shown() reads it back, falling back to the dark one.
 * Because isLight() compares addresses, callers must pass these references around and not copies.
 */
#include "audio_doctor/workspace/WorkspacePalette.h"

#include "style/ThemeColours.h"

namespace veldranix::audio_doctor
{

namespace
{
    // Returns the finished table by value. A field that is not assigned here keeps its default,
    // which is transparent black for a juce::Colour and 0 for most opacities, so it would draw
    // nothing. A new palette field therefore needs a line here and one in makeLight(), unless the
    // light table copies its whole group from this one.
    WorkspacePalette makeDark()
    {
        WorkspacePalette p;
        p.windowBody = juce::Colour (0xFF07080Bu);
        // Colour literals are read as 0xAARRGGBB: here the alpha is 0x1A, 26 of 255 or about 10 %,
        // over the colour E7EEF7.
        p.windowOutline = juce::Colour (0x1AE7EEF7u);
        p.cornerArcs = juce::Colour (0x94E7EEF7u);
        // The cast picks the withAlpha overload that takes 0 to 255; the float one takes 0 to 1. A
        // plain int would be ambiguous between the two. 0x29 is 41 of 255, about 16 %.
        p.panelShadow = juce::Colours::black.withAlpha ((juce::uint8) 0x29);
        p.panelBody = juce::Colour (0xFF0B1017u);
        // With this flag set, panelBodyAt() replaces the alpha of panelBody, so the FF in the line
        // above matters only to code that reads panelBody directly.
        p.panelBodyTakesPanelAlpha = true;
        p.panelOutline = juce::Colour (0x1FF6EEE3u);

        p.text = juce::Colour (0xFFF3EEE4u);
        p.buttonTextOn = juce::Colour (0xFF080A0Fu);
        // Reads p.text, so it must stay below that assignment; withAlpha returns a changed copy
        // and leaves p.text opaque.
        p.statusText = p.text.withAlpha (0.88f);
        p.pluginsText = juce::Colour (0xADF3EEE4u);
        // Shared by the time text, the captions and the slider background below. Changing it
        // shifts these three together, but not the literals that spell out the same RGB, such as
        // analysisSourceLine.
        const juce::Colour inkOff (0xFFEAF0F8u);
        p.timeText = inkOff.withAlpha (0.86f);
        p.captionText = inkOff.withAlpha (0.86f);
        p.placeholderText = juce::Colour (0x9EF3EEE4u);
        p.analysisTitle = juce::Colour (0xFFF3EEE4u);
        p.analysisSourceLine = juce::Colour (0xD6EAF0F8u);
        p.metricsText = juce::Colour (0xEBF7F9FCu);

        p.toggleBodyOn = juce::Colour (0x2EF3F7FBu);
        p.toggleBodyOff = juce::Colour (0xE0121820u);
        p.toggleTextOn = juce::Colour (0xFFFFFFFFu);
        p.toggleTextOff = juce::Colour (0xCCEAF0F8u);

        p.timeSliderTrack = ThemeColours::green.withAlpha (0.42f);
        p.timeSliderBackground = inkOff.withAlpha (0.12f);
        p.progressTrack = juce::Colour (0xFF1A212Bu);
        p.progressFill = juce::Colour (0xFF3F8FEAu);

        // withAlpha replaces the FF of the literal and does not multiply it, so the result is
        // 0x1FF6EEE3, the same value as panelOutline.
        p.controlOutline = juce::Colour (0xFFF6EEE3u).withAlpha ((juce::uint8) 0x1F);
        p.comboBody = juce::Colour (0xFF0B1017u).withAlpha (0.18f);
        p.comboBodyDown = juce::Colour (0xFF0B1017u).withAlpha (0.32f);
        p.comboText = juce::Colour (0xF5F3EEE4u);
        p.comboBackground = juce::Colour (0xB810141Du);
        p.comboOutline = juce::Colours::white.withAlpha ((juce::uint8) 0x1A);
        p.comboArrow = p.text.withAlpha ((juce::uint8) 0xE0);
        p.menuBackground = juce::Colour (0xFF07080Bu);
        p.menuBody = juce::Colour (0xFF0B1017u).withAlpha ((juce::uint8) 0xEB);
        p.menuOutline = juce::Colour (0xFFF6EEE3u).withAlpha ((juce::uint8) 0x24);
        p.menuSeparator = juce::Colour (0xFFF6EEE3u).withAlpha ((juce::uint8) 0x21);
        p.menuHighlight = juce::Colour (0x12F6EEE3u);
        p.menuItemText = juce::Colour (0xF2F3EEE4u);
        p.menuItemTextDisabled = juce::Colour (0x61F3EEE4u);

        p.tileShadow = juce::Colour (0x3D000000u);
        p.tileBody = juce::Colour (0xDB0B1017u);
        p.tileOutline = juce::Colour (0x21FFFFFFu);
        p.tileNameText = juce::Colour (0xFFF3EEE4u);
        p.tileEmptyText = juce::Colour (0xADEAF0F8u);
        p.tileAccentWash = 0.18f;
        p.tileAccentBar = 0.92f;

        p.dialogBody = juce::Colour (0xD10B1017u);
        p.dialogOutline = juce::Colour (0x1FFFFFFFu);
        p.dialogCaption = juce::Colour (0xB8C9D2DEu);
        p.routeShadowAlpha = 0.24f;
        p.routeLineAlpha = 0.86f;

        p.editorWindowBackground = juce::Colour (0xFF20242Bu);
        p.editorBar = juce::Colour (0xFF080D14u);
        p.editorBarRule = juce::Colours::white.withAlpha ((juce::uint8) 0x1A);
        p.editorCaption = juce::Colour (0xB8EAF0F8u);
        p.editorFieldBody = juce::Colour (0xFF111A24u);
        // This alpha is decimal, unlike its hexadecimal neighbours: 36 is 0x24, about 14 %.
        p.editorFieldOutline = juce::Colours::white.withAlpha ((juce::uint8) 36);
        p.editorButtonBody = juce::Colour (0xFF101720u);
        p.editorButtonOn = juce::Colour (0xFF22D3EEu).withAlpha (0.35f);

        p.chooser.ink = juce::Colour (0xFFF5EFE6u);
        p.chooser.veil = juce::Colour (0x9E020306u);
        p.chooser.panelBody = juce::Colour (0xFC101720u);
        p.chooser.panelOutline = juce::Colour (0xFFF6EEE3u).withAlpha ((juce::uint8) 0x26);
        p.chooser.listBody = juce::Colour (0x85060A10u);
        p.chooser.pathFieldBody = juce::Colour (0x99070B11u);
        p.chooser.panelShadowAlpha = 0.3f;
        p.chooser.watermarkOpacity = 0.12f;
        p.chooser.quietInkAlpha = 0.66f;
        p.chooser.secondaryInkAlpha = 0.62f;
        p.chooser.accentBarAlpha = 0.95f;
        p.chooser.badgeBodyAlpha = 0.22f;
        p.chooser.badgeOutlineAlpha = 0.72f;
        p.chooser.listOutlineAlpha = 0.36f;
        p.chooser.pathFieldOutlineAlpha = 0.42f;
        p.chooser.rowStripeAlpha = 0.045f;
        p.chooser.selectedRowBodyAlpha = 0.22f;
        p.chooser.selectedRowOutlineAlpha = 0.66f;
        p.chooser.bundleIconAlpha = 0.95f;
        p.chooser.buttonInk = juce::Colour (0xFFF5EFE6u);
        p.chooser.buttonDownAlpha = 0.16f;
        p.chooser.buttonHoverAlpha = 0.08f;
        p.chooser.buttonOutlineAlpha = 0.36f;
        // A divisor, not an opacity: an accent channel of 230 gives a rim of 200 here and of about
        // 148 with the light table's 1.55. It must stay above zero, and a larger value makes a
        // darker rim.
        p.chooser.primaryRimDivisor = 1.15f;

        p.generateDialog.windowBackground = juce::Colour (0xFF101720u);
        p.generateDialog.background = juce::Colour (0xFF05070Bu);
        p.generateDialog.panelFill = juce::Colour (0xFF0A0D13u);
        p.generateDialog.panelOutline = juce::Colour (0x1AFFFFFFu);
        p.generateDialog.rowLabel = juce::Colour (0xFFC9D2DEu);
        p.generateDialog.controlBackground = juce::Colour (0xFF101720u);
        p.generateDialog.comboOutline = juce::Colour (0x40C9D2DEu);
        p.generateDialog.sliderBackground = juce::Colour (0x29C9D2DEu);
        p.generateDialog.textBoxOutline = juce::Colour (0x38C9D2DEu);

        // makeLight() copies this whole group, so a change here shows in both themes, and a field
        // left out here is missing from both.
        p.editDialog.windowBackground = juce::Colour (0xFF101720u);
        p.editDialog.background = juce::Colour (0xFF080B10u);
        p.editDialog.title = juce::Colour (0xFFF3F6FAu);
        p.editDialog.panel = juce::Colour (0xFF101720u);
        p.editDialog.panelOutline = juce::Colours::white.withAlpha ((juce::uint8) 0x1A);
        p.editDialog.waveform = juce::Colour (0xEB22D3EEu);
        p.editDialog.centreLine = juce::Colours::white.withAlpha ((juce::uint8) 0x1F);
        // Both shades and trimStart share the colour FFD166. The alphas set them apart: 0x24 is
        // about 14 % for the selection and 0x38 about 22 % for the trimmed part, so change the
        // three together to keep them matched.
        p.editDialog.selectionShade = juce::Colour (0x24FFD166u);
        p.editDialog.trimmedShade = juce::Colour (0x38FFD166u);
        p.editDialog.trimStart = juce::Colour (0xFFFFD166u);
        p.editDialog.trimEnd = juce::Colour (0xFFFF2D78u);
        p.editDialog.cursor = juce::Colours::white;
        p.editDialog.status = juce::Colour (0xFFC9D2DEu);
        p.editDialog.button = juce::Colour (0xFF172130u);
        p.editDialog.buttonText = juce::Colour (0xFFF3EEE4u);

        // Two nearly equal inks with separate uses: chartInk colours the axis names, tick labels
        // and text on the plot, chartGrid the level, frequency and time lines and the message
        // text.
        const juce::Colour chartInk (0xFFF3EEE4u);
        const juce::Colour chartGrid (0xFFF3EFE7u);
        p.chart.plotBackground = juce::Colour (0xFF0A0D13u);
        p.chart.plotBorder = juce::Colours::white.withAlpha ((juce::uint8) 0x14);
        p.chart.axisName = chartInk.withAlpha ((juce::uint8) 0x9E);
        p.chart.levelGrid = chartGrid.withAlpha ((juce::uint8) 0x1F);
        p.chart.minorFrequencyGrid = chartGrid.withAlpha ((juce::uint8) 0x21);
        p.chart.timeGrid = chartGrid.withAlpha ((juce::uint8) 0x1A);
        p.chart.tickLabel = chartInk.withAlpha ((juce::uint8) 0xB8);
        p.chart.timeTickLabel = chartInk.withAlpha ((juce::uint8) 0xA8);
        p.chart.decadeLines = { ThemeColours::emerald.withAlpha (0.42f), ThemeColours::yellow.withAlpha (0.42f),
                                ThemeColours::red.withAlpha (0.42f) };
        p.chart.decadeLabels = { ThemeColours::emerald.withAlpha ((juce::uint8) 230),
                                 ThemeColours::yellow.withAlpha ((juce::uint8) 230),
                                 ThemeColours::red.withAlpha ((juce::uint8) 230) };
        p.chart.ink = chartInk;
        p.chart.harmonicGuideAlpha = 0.16f;
        p.chart.peakMarkers = { juce::Colour (0xFFFFD166u), juce::Colour (0xFF6EE7FFu), juce::Colour (0xFF9DFF6Au) };
        p.chart.peakHaloAlpha = 0.15f;
        p.chart.peakRingAlpha = 0.34f;
        p.chart.peakCentre = juce::Colour (0xDBFFFFFFu);
        // This and the next lines form a chain: the plot background gives the peak label body and
        // the spectrogram panel, and the panel gives the label backing. Each must follow its
        // source; read too early, the source would still be black and transparent.
        p.chart.peakLabelBody = p.chart.plotBackground.withAlpha ((juce::uint8) 0xB8);
        p.chart.spectrogramPanel = p.chart.plotBackground;
        p.chart.spectrogramLabelBacking = p.chart.spectrogramPanel.withAlpha ((juce::uint8) 0xA6);
        p.chart.spectrogramLine = juce::Colours::white.withAlpha ((juce::uint8) 0x24);
        p.chart.spectrogramTickLabel = juce::Colours::white.withAlpha ((juce::uint8) 0x9E);
        // Gives the three labels the same white, where the light table computes one per series
        // colour.
        p.chart.spectrogramLabels.fill (juce::Colours::white.withAlpha ((juce::uint8) 0xE0));
        p.chart.paleSpectrograms = false;
        p.chart.messageBody = p.chart.plotBackground;
        p.chart.messageText = chartGrid.withAlpha ((juce::uint8) 0xBD);

        // The veil is black, so this opacity sets how much of the picture remains: at 0.68 a
        // backdrop channel of 200 shows as about 64, and at the light table's 0.56 as about 88.
        p.loadBackdropVeil = 0.68f;

        p.seriesColours = { ThemeColours::cyan.colour(), ThemeColours::yellow.colour(), ThemeColours::red.colour() };
        p.pluginAccents = { juce::Colour (0xFFFFD166u), juce::Colour (0xFFE6335Fu), juce::Colour (0xFF22D3EEu) };
        return p;
    }

    // Fills its own table instead of adjusting the dark one, so a colour changed in makeDark()
    // does not reach this theme, except for the edit dialog and the chart's message colours, which
    // are copied from there.
    WorkspacePalette makeLight()
    {
        WorkspacePalette p;
        p.windowBody = juce::Colour (0xFFF1F3F6u);
        p.windowOutline = juce::Colour (0x1F1B2430u);
        p.cornerArcs = juce::Colour (0x80667085u);
        p.panelShadow = juce::Colour (0x299AA5B4u);
        p.panelBody = juce::Colours::white.withAlpha ((juce::uint8) 0xE0);
        // Keeps the fixed alpha of panelBody, 0xE0 or about 88 %: panelBodyAt() then returns the
        // same colour for every opacity it is asked for.
        p.panelBodyTakesPanelAlpha = false;
        p.panelOutline = juce::Colour (0x1F1B2430u);

        p.text = juce::Colour (0xFF17202Du);
        p.buttonTextOn = juce::Colours::white;
        p.statusText = p.text.withAlpha (0.86f);
        p.pluginsText = juce::Colour (0xFF4B5565u);
        const juce::Colour inkOff (0xFF2E3744u);
        p.timeText = inkOff.withAlpha (0.92f);
        p.captionText = inkOff.withAlpha (0.94f);
        p.placeholderText = juce::Colour (0xFF6A7078u);
        p.analysisTitle = juce::Colour (0xFF161A21u);
        p.analysisSourceLine = juce::Colour (0xFF4F5865u);
        p.metricsText = juce::Colour (0xFF20242Cu);

        p.toggleBodyOn = juce::Colour (0xFFE7ECF2u);
        p.toggleBodyOff = juce::Colour (0xB2FFFFFFu);
        p.toggleTextOn = juce::Colour (0xFF111827u);
        p.toggleTextOff = juce::Colour (0xFF2E3744u);

        p.timeSliderTrack = ThemeColours::green.withAlpha (0.62f);
        p.timeSliderBackground = inkOff.withAlpha (0.16f);
        p.progressTrack = juce::Colour (0xFFDDE3EBu);
        p.progressFill = juce::Colour (0xFF2F6FDBu);

        p.controlOutline = juce::Colour (0xFF1E2530u).withAlpha ((juce::uint8) 0x33);
        p.comboBody = juce::Colours::white.withAlpha (0.92f);
        p.comboBodyDown = juce::Colours::white.withAlpha (0.98f);
        p.comboText = juce::Colour (0xFF17202Du);
        p.comboBackground = juce::Colours::white.withAlpha ((juce::uint8) 0xF0);
        p.comboOutline = juce::Colour (0x381E2530u);
        p.comboArrow = p.text.withAlpha ((juce::uint8) 0xE0);
        p.menuBackground = juce::Colour (0xFFF5F7FAu);
        p.menuBody = juce::Colours::white.withAlpha ((juce::uint8) 0xFA);
        p.menuOutline = juce::Colour (0xFF1E2530u).withAlpha ((juce::uint8) 0x29);
        p.menuSeparator = juce::Colour (0xFF1E2530u).withAlpha ((juce::uint8) 0x24);
        // The same alpha as in the dark table, 0x12 or about 7 %, but over a dark ink, so the
        // highlighted row gets darker here where it gets lighter there.
        p.menuHighlight = juce::Colour (0x1217202Du);
        p.menuItemText = juce::Colour (0xFF17202Du);
        p.menuItemTextDisabled = juce::Colour (0x5C17202Du);

        p.tileShadow = juce::Colour (0x269AA5B4u);
        p.tileBody = juce::Colour (0xEBFFFFFFu);
        p.tileOutline = juce::Colour (0x3817202Du);
        p.tileNameText = juce::Colour (0xFF17202Du);
        p.tileEmptyText = juce::Colour (0xFF596272u);
        p.tileAccentWash = 0.17f;
        p.tileAccentBar = 0.72f;

        p.dialogBody = juce::Colour (0xE0FFFFFFu);
        p.dialogOutline = juce::Colour (0x291E2530u);
        p.dialogCaption = juce::Colour (0xFF5B6470u);
        p.routeShadowAlpha = 0.28f;
        p.routeLineAlpha = 0.88f;

        p.editorWindowBackground = juce::Colour (0xFFF5F7FAu);
        p.editorBar = juce::Colour (0xFFF5F7FAu);
        p.editorBarRule = juce::Colour (0x2417202Du);
        p.editorCaption = juce::Colour (0xFF596272u);
        p.editorFieldBody = juce::Colour (0xFFFFFFFFu);
        p.editorFieldOutline = juce::Colour (0xFF17202Du).withAlpha ((juce::uint8) 46);
        p.editorButtonBody = juce::Colour (0xFFE9EDF3u);
        p.editorButtonOn = juce::Colour (0xFF22D3EEu).withAlpha (0.22f);

        p.chooser.ink = juce::Colour (0xFF161C27u);
        p.chooser.veil = juce::Colour (0x7AC9CED8u);
        p.chooser.panelBody = juce::Colour (0xFCF3F5F8u);
        p.chooser.panelOutline = juce::Colour (0x3818202Cu);
        p.chooser.listBody = juce::Colours::white.withAlpha ((juce::uint8) 0xAD);
        p.chooser.pathFieldBody = juce::Colours::white.withAlpha ((juce::uint8) 0xC7);
        p.chooser.panelShadowAlpha = 0.12f;
        p.chooser.watermarkOpacity = 0.095f;
        p.chooser.quietInkAlpha = 0.58f;
        p.chooser.secondaryInkAlpha = 0.56f;
        p.chooser.accentBarAlpha = 0.88f;
        p.chooser.badgeBodyAlpha = 0.18f;
        p.chooser.badgeOutlineAlpha = 0.58f;
        p.chooser.listOutlineAlpha = 0.3f;
        p.chooser.pathFieldOutlineAlpha = 0.34f;
        p.chooser.rowStripeAlpha = 0.035f;
        p.chooser.selectedRowBodyAlpha = 0.2f;
        p.chooser.selectedRowOutlineAlpha = 0.58f;
        p.chooser.bundleIconAlpha = 0.86f;
        p.chooser.buttonInk = juce::Colour (0xFF141923u);
        p.chooser.buttonDownAlpha = 0.13f;
        p.chooser.buttonHoverAlpha = 0.06f;
        p.chooser.buttonOutlineAlpha = 0.4f;
        p.chooser.primaryRimDivisor = 1.55f;

        p.generateDialog.windowBackground = juce::Colour (0xFFF4F7FBu);
        p.generateDialog.background = juce::Colour (0xFFF4F7FBu);
        p.generateDialog.panelFill = ThemeColours::white;
        p.generateDialog.panelOutline = juce::Colour (0x241E2530u);
        p.generateDialog.rowLabel = juce::Colour (0xFF536071u);
        p.generateDialog.controlBackground = ThemeColours::white;
        p.generateDialog.comboOutline = juce::Colour (0x40536071u);
        p.generateDialog.sliderBackground = juce::Colour (0x29536071u);
        p.generateDialog.textBoxOutline = juce::Colour (0x38536071u);

        // Calls makeDark() and not dark(), which yields a temporary table from which the whole
        // group is copied; the shared dark table is neither needed nor built.
        p.editDialog = makeDark().editDialog; // the audio editor stays dark

        p.loadBackdropVeil = 0.56f;

        // Set earlier than in makeDark() because the spectrogram label loop below reads these
        // colours. Moved after the loop, they would leave the labels computed from transparent
        // black, and so invisible.
        p.seriesColours = { juce::Colour (0xFF006D9Cu), juce::Colour (0xFFC26A00u), juce::Colour (0xFFC2185Bu) };

        // The chart's inks are dark on the pale plot; the bright accents are darkened, and a spectrogram panel's
        // label is its series colour darkened to about two thirds.
        const juce::Colour chartInk (0xFF20242Cu);
        // Grid lines, plot border and spectrogram lines use dark inks at low alpha here, since
        // white ones as in the dark table would vanish on the pale plot.
        const juce::Colour chartGrid (0xFF1E2530u);
        const juce::Colour spectrogramInk (0xFF334155u);
        p.chart.plotBackground = juce::Colour (0xFFF8F9FBu);
        p.chart.plotBorder = chartGrid.withAlpha ((juce::uint8) 0x1F);
        p.chart.axisName = chartInk;
        p.chart.levelGrid = chartGrid.withAlpha ((juce::uint8) 0x26);
        p.chart.minorFrequencyGrid = chartGrid.withAlpha ((juce::uint8) 0x2B);
        p.chart.timeGrid = chartGrid.withAlpha ((juce::uint8) 0x1F);
        p.chart.tickLabel = chartInk.withAlpha ((juce::uint8) 0xB8);
        p.chart.timeTickLabel = chartInk.withAlpha ((juce::uint8) 0xA8);
        p.chart.decadeLines = { ThemeColours::emerald.withAlpha (0.5f), ThemeColours::yellow.withAlpha (0.5f),
                                ThemeColours::red.withAlpha (0.5f) };
        // darker (0.9f) divides each colour channel by 1.9, so 200 becomes 105, which keeps the
        // labels readable on the pale plot. The lines above keep the bright accents at half
        // opacity.
        p.chart.decadeLabels = { ThemeColours::emerald.darker (0.9f).withAlpha ((juce::uint8) 230),
                                 ThemeColours::yellow.darker (0.9f).withAlpha ((juce::uint8) 230),
                                 ThemeColours::red.darker (0.9f).withAlpha ((juce::uint8) 230) };
        p.chart.ink = chartInk;
        p.chart.harmonicGuideAlpha = 0.20f;
        p.chart.peakMarkers = { juce::Colour (0xFFB45309u), juce::Colour (0xFF047C9Du), juce::Colour (0xFF2F7D32u) };
        p.chart.peakHaloAlpha = 0.11f;
        p.chart.peakRingAlpha = 0.25f;
        p.chart.peakCentre = juce::Colour (0xDBFFFBF0u);
        p.chart.peakLabelBody = juce::Colours::white.withAlpha ((juce::uint8) 0xD6);
        p.chart.spectrogramPanel = juce::Colour (0xFFFBFCFEu);
        p.chart.spectrogramLabelBacking = p.chart.spectrogramPanel.withAlpha ((juce::uint8) 0xC8);
        p.chart.spectrogramLine = spectrogramInk.withAlpha ((juce::uint8) 0x33);
        p.chart.spectrogramTickLabel = spectrogramInk.withAlpha ((juce::uint8) 0xDB);
        // Walks both arrays by the size of the labels; each holds three entries, so the index fits
        // seriesColours too.
        for (size_t i = 0; i < p.chart.spectrogramLabels.size(); ++i)
        {
            const auto series = p.seriesColours[i];
            // The factor is 1 / 1.45, and the cast drops the fraction. For the first series
            // colour, 006D9C, green goes from 109 to 75 and blue from 156 to 107, which gives
            // 004B6B. Alpha is passed on unshaded, so the label stays opaque.
            const auto shade = [] (juce::uint8 channel) { return (juce::uint8) (channel * 0.6896551f); };
            p.chart.spectrogramLabels[i] = juce::Colour (shade (series.getRed()), shade (series.getGreen()),
                                                         shade (series.getBlue()), series.getAlpha());
        }
        p.chart.paleSpectrograms = true;
        // Only the two message colours are taken from the temporary dark tables. The text must
        // come along with the body, because the light theme's dark chartGrid would be unreadable
        // on it.
        p.chart.messageBody = makeDark().chart.messageBody; // the message stays dark
        p.chart.messageText = makeDark().chart.messageText;
        // The series colours moved round by one: slot A has the second series colour, slot B the
        // third and slot C the first. They are written out again, so a change to seriesColours
        // must be repeated here.
        p.pluginAccents = { juce::Colour (0xFFC26A00u), juce::Colour (0xFFC2185Bu), juce::Colour (0xFF006D9Cu) };
        return p;
    }
} // namespace

// Gives the body colour for a panel drawn at the given opacity. Only a table that sets
// panelBodyTakesPanelAlpha uses the argument; the other returns its body with its own alpha.
juce::Colour WorkspacePalette::panelBodyAt (float alpha) const
{
    if (! panelBodyTakesPanelAlpha)
        return panelBody;
    // Scales 0..1 to 0..255, so 0.6 gives 153. The clamp comes before the cast because an opacity
    // of 1.4 would otherwise become 357 and wrap to 101 in eight bits; with it the result is 255.
    return panelBody.withAlpha ((juce::uint8) juce::roundToInt (255.0f * juce::jlimit (0.0f, 1.0f, alpha)));
}

// The function-local static is built on the first call and lives until the program ends, so the
// reference can be kept. Each call returns the same object.
const WorkspacePalette& WorkspacePalette::dark()
{
    static const WorkspacePalette palette = makeDark();
    return palette;
}

// The address of this static is what identifies the light theme: isLight() compares against it, so
// even an exact copy of the table reports false.
const WorkspacePalette& WorkspacePalette::light()
{
    static const WorkspacePalette palette = makeLight();
    return palette;
}

// Every value other than light selects the dark table.
const WorkspacePalette& WorkspacePalette::of (WorkspaceTheme theme)
{
    return theme == WorkspaceTheme::light ? light() : dark();
}

namespace
{
    // One pointer for the whole process: with several workspaces, the last call to show() decides
    // for all of them. It has no lock, which is why it belongs to the message thread.
    const WorkspacePalette* shownPalette = nullptr;
} // namespace

// Null means that show() has not been called yet.
const WorkspacePalette& WorkspacePalette::shown() { return shownPalette != nullptr ? *shownPalette : dark(); }

// Stores the address and copies nothing, so the palette must outlive its use as the shown one.
// Pass the result of dark(), light() or of(), not a local or temporary table.
void WorkspacePalette::show (const WorkspacePalette& palette) { shownPalette = &palette; }

} // namespace veldranix::audio_doctor
