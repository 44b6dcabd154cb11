/*
 * Runs the intro as a state machine and computes the rectangles of the window, mascot and cards.
 * startIntro resets the orbs, then each tick advances one state's counter or progress, moves the
 * orbs through updateIntroOrbs and reports what the caller has to apply. The last state waits for
 * the caller to call finishIntro. The rectangle functions share the 60-pixel card step and the
 * mascot's position, so their numbers have to stay in agreement.
 */
#include "app/state/EditorLayoutState.h"

#include <cmath>

// Both halves give 0.5 at x = 0.5 (4 * 0.125 and 1 - 1 / 2), so the curve has no jump there.
float EditorLayoutState::easeInOutCubic (float x) noexcept
{
    if (x < 0.5f)
        return 4.0f * x * x * x;
    const auto t = 2.0f - 2.0f * x;
    return 1.0f - t * t * t / 2.0f;
}

bool EditorLayoutState::startIntro (const std::array<juce::uint32, numCards>& accents)
{
    if (layoutState != mascotOnly)
        return false;

    layoutState = introLaunch;
    for (int i = 0; i < numCards; ++i)
    {
        orbProgress[(size_t) i] = 0.0f;
        orbActive[(size_t) i] = false;
        orbs[(size_t) i] = { introCentre.x, introCentre.y, accents[(size_t) i] };
        orbTrails[(size_t) i].fill (introCentre);
    }
    trailIndex = introTick = orbsLaunched = 0;
    introProgress = 0.0f;
    revealFade = 0.0f;
    return true;
}

EditorLayoutState::TickResult EditorLayoutState::stepLaunch()
{
    ++introTick;
    // One orb starts on every second tick and takes its first step at once: orb 0 on tick 2, orb 1
    // on tick 4.
    if (introTick % 2 == 0 && orbsLaunched < numCards)
        orbActive[(size_t) orbsLaunched++] = true;

    bool done = (orbsLaunched == numCards);
    for (int i = 0; i < numCards; ++i)
    {
        if (! orbActive[(size_t) i])
        {
            done = false;
            continue;
        }
        auto& p = orbProgress[(size_t) i];
        if (p < 1.0f)
        {
            p = juce::jmin (p + 1.0f / 18.0f, 1.0f);
            if (p < 1.0f)
                done = false;
        }
    }

    updateIntroOrbs();
    if (done)
    {
        layoutState = introOrbit;
        introTick = 0;
    }
    return { true };
}

EditorLayoutState::TickResult EditorLayoutState::tick()
{
    TickResult result;
    switch (layoutState)
    {
        case introLaunch:
            return stepLaunch();

        case introOrbit:
            ++introTick;
            updateIntroOrbs();
            result.repaint = true;
            if (introTick >= 20)
            {
                columnOrigin = { 150.0f, 277.0f };
                layoutState = introGather;
                introTick = 0;
                introProgress = 0.0f;
            }
            return result;

        case introGather:
            introProgress = juce::jmin (introProgress + 1.0f / 65.0f, 1.0f);
            // Has to run before the state changes: in introReveal no orb is moved, so the final
            // step onto the card places would be lost.
            updateIntroOrbs();
            result.repaint = true;
            if (introProgress >= 1.0f)
            {
                result.placeCardsInColumn = true;
                layoutState = introReveal;
                revealFade = 0.0f;
            }
            return result;

        case introReveal:
            result.revealCards = true;
            // Reported before it is raised, so the first reveal tick shows 0 and the fade reaches
            // 1 only after the last report.
            result.revealAlpha = revealFade;
            result.repaint = true;
            revealFade = juce::jmin (revealFade + 0.05f, 1.0f);
            if (revealFade >= 1.0f)
                layoutState = introFinish;
            return result;

        case introFinish:
            result.finishIntro = true;
            return result;

        default:
            return result;
    }
}

void EditorLayoutState::updateIntroOrbs()
{
    constexpr auto pi = juce::MathConstants<float>::pi;

    for (int i = 0; i < numCards; ++i)
    {
        if (! orbActive[(size_t) i])
            continue;

        // Screen y grows downwards, so orb 0 heads straight down to (500, 820) and the next ones
        // follow 45 degrees apart.
        const auto base = (float) i * pi / 4.0f + pi / 2.0f;
        auto& orb = orbs[(size_t) i];

        if (layoutState == introLaunch || layoutState == introOrbit)
        {
            // Fast start, soft arrival: at progress 0.5, f is 0.875, so the orb is already 280 of
            // its 320 pixels out.
            const auto e = 1.0f - orbProgress[(size_t) i];
            const auto f = 1.0f - e * e * e;
            orb.x = introCentre.x + 320.0f * std::cos (base) * f;
            orb.y = introCentre.y + 320.0f * std::sin (base) * f;
        }
        else if (layoutState == introGather)
        {
            const auto g = easeInOutCubic (introProgress);
            // At progress 0 this equals base, so the gather begins where the orbit ended. One and
            // a half turns later g is 1 and the orb sits on its target, (177, 365) for orb 1.
            const auto h = base + 3.0f * pi * introProgress;
            const juce::Point<float> c { introCentre.x + 320.0f * std::cos (h), introCentre.y + 320.0f * std::sin (h) };
            const juce::Point<float> t { columnOrigin.x + 27.0f, columnOrigin.y + 28.0f + 60.0f * (float) i };
            orb.x = c.x + (t.x - c.x) * g;
            orb.y = c.y + (t.y - c.y) * g;
        }
        else
        {
            continue;
        }

        orbTrails[(size_t) i][(size_t) trailIndex] = { orb.x, orb.y };
    }

    // One ring position serves all orbs and moves on once per call, so an extra call within a tick
    // would use up trail points.
    trailIndex = (trailIndex + 1) % 16;
}

int EditorLayoutState::clampToArea (int x, int size, int areaStart, int areaSize) noexcept
{
    if (x < areaStart)
        return areaStart;
    // In an area from 0 to 1920, a window 540 wide at 1500 moves back to 1380. If the size exceeds
    // the area, the inner result falls below the start and the outer jmax restores it.
    return juce::jmax (areaStart, juce::jmin (x, areaStart + areaSize - size));
}

juce::Rectangle<int> EditorLayoutState::introWindowBounds (juce::Point<int> mascotScreen,
                                                           juce::Rectangle<int> userArea) noexcept
{
    const auto x =
        clampToArea (mascotScreen.x - introMascotBounds.getX(), introWindowSize, userArea.getX(), userArea.getWidth());
    const auto y =
        clampToArea (mascotScreen.y - introMascotBounds.getY(), introWindowSize, userArea.getY(), userArea.getHeight());
    return { x, y, introWindowSize, introWindowSize };
}

juce::Point<int> EditorLayoutState::aroundMascotWindowSize (int n) noexcept
{
    const auto width = n > 0 ? 540 : 300;
    // Eight cards need 496, while six need only 376 and get the minimum of 380.
    const auto height = juce::jmax (56 * n + 4 * juce::jmax (n - 1, 0) + 20, 380);
    return { width, height };
}

juce::Rectangle<int> EditorLayoutState::finishWindowBounds (juce::Point<int> mascotScreen, int n,
                                                            juce::Rectangle<int> userArea) noexcept
{
    const auto size = aroundMascotWindowSize (n);
    // 250 and 10 are the mascot's x in layoutAroundMascot with and without cards; if they differ,
    // the mascot jumps on screen when the intro ends.
    const auto x = n > 0 ? mascotScreen.x - 250 : mascotScreen.x - 10;
    const auto y = mascotScreen.y - (size.y - mascotHeight) / 2;
    return { clampToArea (x, size.x, userArea.getX(), userArea.getWidth()),
             clampToArea (y, size.y, userArea.getY(), userArea.getHeight()), size.x, size.y };
}

EditorLayoutState::AroundMascotLayout
EditorLayoutState::layoutAroundMascot (int w, int h, const std::array<bool, numCards>& stowed) noexcept
{
    int n = 0;
    for (auto s : stowed)
        if (! s)
            ++n;

    AroundMascotLayout layout;
    layout.mascot =
        n > 0 ? juce::Rectangle<int> { 250, (h - mascotHeight) / 2, mascotWidth, mascotHeight }
              : juce::Rectangle<int> { (w - mascotWidth) / 2, (h - mascotHeight) / 2, mascotWidth, mascotHeight };

    // Centres the shown cards as one block: two cards in a height of 380 start at 132 and 192 and
    // end at 248. Stowed cards do not advance top, so they leave no gap.
    auto top = (h - 4 * juce::jmax (n - 1, 0) - 56 * n) / 2;
    for (int i = 0; i < numCards; ++i)
    {
        if (stowed[(size_t) i])
            continue;
        layout.cards[(size_t) i] = { 10, top, 220, 56 };
        top += 60;
    }
    return layout;
}

// Uses the same 60-pixel step as the orb targets in updateIntroOrbs, whose offset of 28 is half
// the card height.
juce::Rectangle<int> EditorLayoutState::introColumnCardBounds (int card) const noexcept
{
    return { (int) columnOrigin.x, (int) columnOrigin.y + 60 * card, 220, 56 };
}
