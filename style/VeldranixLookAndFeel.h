#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The component property that marks a component whose Latin-only texts are drawn in the bold monospaced face:
    "veldranix_ios_english_mono". Created once, on first use. */
const juce::Identifier& englishMonoPropertyId();

/** Marks the component (sets the property to true; nothing sets it back). */
void setUseEnglishMonoFont (juce::Component& component);

/** True when the component carries the marker with a true value. */
bool usesEnglishMonoFont (const juce::Component& component);

/** Marks a text button that stands among texts and must read as a button when idle too: it gets a white face and
    an ink frame (component property "veldranix_framed_button"). Buttons of alert windows are drawn so as well. */
void setFramedButton (juce::Component& button);

/** True for a button with the frame mark, or a button of an alert window. */
bool isFramedButton (const juce::Component& button);

/** True when the text holds at least one ASCII letter or digit and no code point of U+4E00 or above. */
bool isLatinOnlyText (const juce::String& text);

/** The paper-grid texture: 1 px lines every 16 px in black alpha 12, every 80 px in black alpha 24. */
void drawPaperGrid (juce::Graphics& g, juce::Rectangle<float> area);

/** Gives an alert that is laid out and not yet shown a new native window, made at its present place and size. The
    framework puts an alert on the desktop before it lays it out, so its first window is asked for each size of the
    layout (before its buttons, before the look and feel's margin); it reads the size back at each notice of them, and
    at the first paint asks the display again for the size it read last. A busy window manager applies the requests
    late: a size read back before the last one was applied is asked for after it, and the alert stays at it, its text
    and buttons laid out for the larger size cut. The new window is asked for one size only: no other can come back.
    Message thread; the alert's last layout must have been made (its look and feel set). */
void giveAlertOneWindowSize (juce::AlertWindow& alert);

/** The program's look and feel: every standard control flat, in dark ink on cream and paper, with small corner
    radii and no gradients. Menus, window frames and title bars are drawn by the LookAndFeel_V4 methods until
    this class overrides them too.

    Texts with Chinese, Japanese or Korean characters are drawn with the CJK typeface (FontFallback.h), because
    the platform's font code has no per-glyph fallback.
*/
class VeldranixLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VeldranixLookAndFeel();
    ~VeldranixLookAndFeel() override = default;

    /** The font rule: bold monospace when the component carries the marker and the text is Latin-only. */
    static bool shouldUseEnglishMono (const juce::Component& component, const juce::String& text);
    static juce::Font makeEnglishMonoFont (float height);
    static juce::Font makeDefaultFont (float height, int styleFlags);

    /** Fonts of the texts the controls draw (before the CJK glyph fallback is applied for drawing). */
    static juce::Font getButtonTextFont (const juce::Component& button, const juce::String& text);
    static juce::Font getToggleTextFont (const juce::Component& button, const juce::String& text);
    static juce::Font getComboTextFont (const juce::Component& box, const juce::String& text);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label& labelToPosition) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification&, juce::GroupComponent&) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&) override;

    // Popup menus and windows (VeldranixLookAndFeelWindows.cpp): paper by default, the Audio Doctor window's
    // rounded dark or light frame, and the Audio Lab's scanline and night looks while its flags are on.
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void fillResizableWindowBackground (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                        juce::ResizableWindow&) override;
    void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                    juce::ResizableWindow&) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                        int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    // Alert windows (VeldranixLookAndFeelWindows.cpp): paper with an ink frame, a small whole icon beside the title.
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    /** The framework's alert, its native window made anew at the alert's size (giveAlertOneWindowSize). */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;

    /** Where an alert's icon is drawn, and where its text (title first) begins, for an alert of that size. */
    static juce::Rectangle<float> alertIconArea() noexcept { return { 24.0f, 22.0f, 36.0f, 36.0f }; }
    static juce::Point<float> alertTextOrigin() noexcept { return { 80.0f, 24.0f }; }

    /** The window name that gets the Audio Doctor's frame and title bar. */
    static const juce::String& audioDoctorWindowName();
    /** True for a window named "AUDIO DOCTOR" whose "audioDoctorLightTheme" property is true. */
    static bool usesAudioDoctorLightTheme (const juce::Component& window);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeldranixLookAndFeel)
};
