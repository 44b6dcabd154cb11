#pragma once

#include "app/state/MeterCardCount.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The editor's layout states and its intro with no window: the tick arithmetic of the orbs, the reveal, the
    window rectangles of the intro and of the layout around the mascot, and the column geometry. The editor
    applies what a tick reports (window bounds, card bounds, card alpha) and paints the orbs it finds here.

    Time is counted in editor ticks of 16 ms, with the single-precision steps the animation uses; the tick counts
    below follow from them (orbs arrive on tick 33, orbit 20 ticks, gather 65, reveal 20). */
class EditorLayoutState
{
public:
    enum LayoutState : int
    {
        mascotOnly = 0, ///< the mascot alone in the 280 x 360 window; meters not fed
        introLaunch,    ///< window 1100 x 1100, orbs fly out one after another
        introOrbit,     ///< orbs rest on their circle
        introGather,    ///< orbs spiral onto the card places
        introReveal,    ///< cards fade in, orbs fade out
        introFinish,    ///< one tick: hand-over to aroundMascot
        aroundMascot,   ///< cards in a column at the left, mascot at their right
        freeLayout,     ///< cards free on the work area
        gathering       ///< cards glide back into the column
    };

    static constexpr int numCards = veldranix::app::numMeterCards;
    static constexpr int introWindowSize = 1100;
    static constexpr int mascotWidth = 280, mascotHeight = 360;
    static inline const juce::Point<float> introCentre { 500.0f, 500.0f };
    static inline const juce::Rectangle<int> introMascotBounds { 390, 335, mascotWidth, mascotHeight };

    struct IntroOrb
    {
        float x = 0, y = 0;
        juce::uint32 colour = 0;
    };

    /** What the editor does after one tick. */
    struct TickResult
    {
        bool repaint = false;
        bool placeCardsInColumn = false; ///< end of the gather: cards at introColumnCardBounds
        bool revealCards = false;        ///< show every card at revealAlpha
        float revealAlpha = 0.0f;
        bool finishIntro = false; ///< state 5: the editor calls finishIntro
    };

    int layoutState = mascotOnly;
    int introTick = 0;
    int orbsLaunched = 0;
    std::array<float, numCards> orbProgress {};
    std::array<bool, numCards> orbActive {};
    float introProgress = 0.0f;
    juce::Point<float> columnOrigin;
    std::array<IntroOrb, numCards> orbs {};
    std::array<std::array<juce::Point<float>, 16>, numCards> orbTrails {};
    int trailIndex = 0;
    float revealFade = 0.0f;

    /** Starts the intro (state 0 only; false otherwise) with the cards' accent colours. */
    bool startIntro (const std::array<juce::uint32, numCards>& accents);

    /** One editor tick of states 1 to 5; other states report nothing. */
    TickResult tick();

    /** Moves the active orbs for the current state and writes their trails. */
    void updateIntroOrbs();

    /** State 5 is over: the layout around the mascot. */
    void finishIntro() { layoutState = aroundMascot; }

    //==============================================================================
    /** x clamped so that [x, x + size) lies in [areaStart, areaStart + areaSize); the start wins when the area is
        smaller. */
    static int clampToArea (int x, int size, int areaStart, int areaSize) noexcept;

    /** The grown window of the intro: the mascot at (390, 335) keeps its screen place, clamped to the area. */
    static juce::Rectangle<int> introWindowBounds (juce::Point<int> mascotScreen,
                                                   juce::Rectangle<int> userArea) noexcept;

    /** The window size around the mascot for n unstowed cards: 540 x max(60 n + 16, 380), 300 x 380 with none. */
    static juce::Point<int> aroundMascotWindowSize (int cardsShown) noexcept;

    /** The window at the end of the intro, keeping the mascot's screen place, clamped to the area. */
    static juce::Rectangle<int> finishWindowBounds (juce::Point<int> mascotScreen, int cardsShown,
                                                    juce::Rectangle<int> userArea) noexcept;

    /** The layout around the mascot in a window of w x h: the mascot, and each unstowed card's bounds (stowed
        cards get an empty rectangle). */
    struct AroundMascotLayout
    {
        juce::Rectangle<int> mascot;
        std::array<juce::Rectangle<int>, numCards> cards;
    };
    static AroundMascotLayout layoutAroundMascot (int width, int height,
                                                  const std::array<bool, numCards>& stowed) noexcept;

    /** Card i's place in the intro column (where the orbs land). */
    juce::Rectangle<int> introColumnCardBounds (int card) const noexcept;

    /** easeInOutCubic (x): 4x^3 below 0.5, else 1 - (2 - 2x)^3 / 2. */
    static float easeInOutCubic (float x) noexcept;

private:
    TickResult stepLaunch();
};
