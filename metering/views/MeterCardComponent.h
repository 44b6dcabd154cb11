#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The card frame around one meter: a white card with a hard dark shadow, a header with a coloured dot, the
    upper-case title and an expand/collapse arrow, and the meter (the card's content) below the header.

    A click on the header expands or collapses the card with a short height animation; hovering lifts the card.
    Dragging the header, pressing the undock mark of a docked card and resizing from the bottom-right grip are only
    reported through the callbacks: moving, snapping and docking cards is the owner's job, the card never moves.

    Geometry: header 48 px; the body is inset by (8 - lift) at its top and left and is 8 px smaller than the
    component; the content sits below the header, 16 px in from the body's sides, ending 32 px above its bottom.
    An expanded card is its content height + 88 high, a collapsed one 56.

    Members are public because the owner's layout, intro and docking code set several of them directly.
    Message thread only.
*/
class MeterCardComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int headerHeight = 48;
    static constexpr int collapsedHeight = 56;
    static constexpr int cardChromeHeight = 88; // header 48 + divider/margins 40
    static constexpr int minResizeWidth = 180;
    static constexpr int minResizeHeight = 128;
    static constexpr int dragThreshold = 4;

    MeterCardComponent (const juce::String& title, juce::Colour accent, bool expanded);
    ~MeterCardComponent() override;

    /** Replaces (and deletes) the current content; recomputes and applies the card height, lays the card out and
        calls onLayoutChanged. */
    void setContent (std::unique_ptr<juce::Component> newContent);
    juce::Component* getContent() const noexcept { return content.get(); }

    /** An optional control shown at the right of the header (not owned); the card positions it on every paint. */
    void setHeaderComponent (juce::Component* control);

    /** Expands or collapses the card, animated (16 ms timer) or at once. */
    void setExpanded (bool shouldBeExpanded, bool animate);

    /** Content height + 88 when expanded with content (user height, else default height, else the content's own
        height, else 150); 56 otherwise. */
    int computeCardHeight() const;

    juce::Font getTitleFont() const;
    int getHeaderComponentWidth (juce::Rectangle<float> body) const;
    static int getHeaderComponentShortestWidth (juce::ComboBox& combo);
    juce::Rectangle<int> getHeaderComponentBounds (juce::Rectangle<float> body) const;

    /** The body rectangle for the current size and lift. */
    juce::Rectangle<float> getBodyBounds() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** One 16 ms animation step of the height and the hover lift; public so that tests can step it. */
    void timerCallback() override;

    /** How often the header image has been rendered (it is cached between paints). */
    int getHeaderRenderCount() const noexcept { return headerRenderCount; }

    //==============================================================================
    std::function<void()> onLayoutChanged;
    bool stacked = false;
    std::function<void (MeterCardComponent&, const juce::MouseEvent&)> onDragStart;
    std::function<void (MeterCardComponent&, const juce::MouseEvent&)> onDrag;
    std::function<void (MeterCardComponent&, const juce::MouseEvent&)> onDragEnd;
    std::function<void (MeterCardComponent&)> onUndockRequested;
    bool docked = false;
    std::function<void (MeterCardComponent&, int width, int height)> onResize;
    std::function<juce::Point<int> (MeterCardComponent&, int width, int height)> constrainSize;
    std::function<void (MeterCardComponent&, int width, int height)> onResizeEnd;
    int userContentHeight = -1;
    int defaultContentHeight = -1;
    juce::String title;
    juce::Colour accent;
    bool expanded = false;
    bool expandAnimating = false;
    bool headerHovered = false;
    bool hovered = false;
    bool undockHovered = false;
    juce::Rectangle<float> undockArea;
    juce::Rectangle<float> resizeGripArea;
    bool gripHovered = false;
    bool resizing = false;
    juce::Point<int> resizeStartScreenPos;
    int resizeStartWidth = 0, resizeStartHeight = 0;
    bool dragArmed = false;
    bool dragStarted = false;
    juce::Point<int> dragStartScreenPos;
    std::unique_ptr<juce::Component> content;
    /** Not owned (it belongs to the meter); held safely, so that a control deleted with a replaced meter is
        simply gone from the header. */
    juce::Component::SafePointer<juce::Component> headerComponent;
    juce::Image headerImage;

    /** What headerImage was drawn for. */
    struct HeaderImageKey
    {
        int bodyWidth = 0;
        float scale = 0.0f;
        bool expanded = false, stacked = false, undockShown = false;
        int controlX = 0, controlWidth = 0;
    };
    HeaderImageKey headerImageKey;

    float currentHeight = 48.0f;
    float targetHeight = 48.0f;
    float lift = 4.0f;

private:
    int contentHeightForLayout() const;
    bool isInHeader (juce::Point<float> pos) const;
    void renderHeaderImage (const HeaderImageKey& key, int controlLeftInBody);

    // The steps of paint, in drawing order.
    void paintShadowAndBody (juce::Graphics&, juce::Rectangle<float> body);
    void paintHeader (juce::Graphics&, juce::Rectangle<float> body, float headerBand, bool undockShown,
                      juce::Rectangle<int> controlBounds);
    void paintUndockMark (juce::Graphics&, juce::Rectangle<float> body, bool undockShown);
    void paintResizeGrip (juce::Graphics&, juce::Rectangle<float> body);

    int headerRenderCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterCardComponent)
};
