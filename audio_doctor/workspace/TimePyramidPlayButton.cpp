/*
 * Draws a spinning wire pyramid and reports presses through onClick. A press only nudges the
 * figure; the playing state changes when setPlaying is called, which also starts or stops the
 * timer that turns it. Presses and timer ticks share one rotation angle, so the figure carries on
 * from wherever it was left.
 */
#include "audio_doctor/workspace/TimePyramidPlayButton.h"

#include "style/ThemeColours.h"

#include <cmath>

namespace veldranix::audio_doctor
{

TimePyramidPlayButton::TimePyramidPlayButton() : accent (ThemeColours::green), ink (juce::Colours::white)
{
    setInterceptsMouseClicks (true, false);
    // The mouse handlers below ask for the repaints themselves, only when something changes.
    setRepaintsOnMouseActivity (false);
}

void TimePyramidPlayButton::setColours (juce::Colour accentColour, juce::Colour inkColour)
{
    accent = accentColour;
    ink = inkColour;
    repaint();
}

void TimePyramidPlayButton::setPlaying (bool shouldPlay, bool playReverse)
{
    playing = shouldPlay;
    reverse = playReverse;
    // At 16 ms and 5 degrees a tick, a full turn takes 72 ticks, a little over a second. Stopping
    // keeps the angle reached.
    if (playing)
        startTimer (16);
    else
        stopTimer();
    repaint();
}

void TimePyramidPlayButton::paint (juce::Graphics& g)
{
    // Hovering outranks playing for the opacity, but the colour depends on playing alone.
    const auto alpha = hovered ? 0.96f : playing ? 0.82f : 0.64f;
    const auto colour = (playing ? accent : ink).withAlpha (alpha);
    drawTimePyramid (g, getLocalBounds().toFloat().reduced (2.0f), rotationDegrees, colour, hovered || playing);
}

void TimePyramidPlayButton::mouseMove (const juce::MouseEvent&)
{
    if (! hovered)
    {
        hovered = true;
        repaint();
    }
}

void TimePyramidPlayButton::mouseExit (const juce::MouseEvent&)
{
    if (hovered)
    {
        hovered = false;
        repaint();
    }
}

void TimePyramidPlayButton::mouseDown (const juce::MouseEvent& e)
{
    const bool backwards = e.mods.isCtrlDown() || e.mods.isRightButtonDown();
    rotationDegrees += backwards ? 18.0f : -18.0f;
    // The callback must not delete this button, as repaint still runs on it afterwards.
    if (onClick != nullptr)
        onClick (backwards);
    repaint();
}

void TimePyramidPlayButton::timerCallback()
{
    rotationDegrees += reverse ? 5.0f : -5.0f;
    // fmod keeps the sign, so -362 becomes -2: the same pose, without a visible jump.
    if (std::abs (rotationDegrees) >= 360.0f)
        rotationDegrees = std::fmod (rotationDegrees, 360.0f);
    repaint();
}

void TimePyramidPlayButton::drawTimePyramid (juce::Graphics& g, juce::Rectangle<float> area, float angleDegrees,
                                             juce::Colour colour, bool active)
{
    const auto c = area.getCentre();
    const auto s = 0.82f * juce::jmin (area.getWidth(), area.getHeight());
    // One angle drives two turns: theta spins the figure about its vertical axis, starting 45
    // degrees round, and a rolls the projected result in the plane of the screen.
    const auto theta = juce::degreesToRadians (angleDegrees + 45.0f);
    const auto a = juce::degreesToRadians (angleDegrees);

    struct Vertex
    {
        float x, y, z;
    };
    // The apex comes first, then the three base corners; y grows downwards, so -0.52 is the top.
    // The edge list below refers to this order.
    const Vertex vertices[] = {
        { 0.0f, -0.52f, 0.0f }, { -0.46f, 0.28f, -0.28f }, { 0.46f, 0.28f, -0.28f }, { 0.0f, 0.28f, 0.52f }
    };

    juce::Point<float> points[4];
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& v = vertices[i];
        const auto x = v.x * std::cos (theta) + v.z * std::sin (theta);
        const auto z = v.z * std::cos (theta) - v.x * std::sin (theta);
        // Perspective: a larger z shrinks the point, with a factor of about 0.69 at z = 0.52 and
        // 0.80 at z = -0.52. The corners lie within 0.54 of the axis, so the divisor stays well
        // above zero.
        const auto p = 1.0f / (0.18f * z + 1.35f);
        const auto dx = x * s * p, dy = v.y * s * p;
        points[i] = { c.x + dx * std::cos (a) - dy * std::sin (a), c.y + dx * std::sin (a) + dy * std::cos (a) };
    }

    g.setColour (colour.withAlpha (active ? 0.18f : 0.1f));
    // In a 40 by 40 area s is 32.8, so the ring is inset by about 7.2 on each side.
    g.drawEllipse (area.reduced (0.22f * s), active ? 4.0f : 2.0f);

    g.setColour (colour);
    const auto thickness = active ? 2.0f : 1.45f;
    const int edges[][2] = { { 1, 2 }, { 2, 3 }, { 3, 1 }, { 0, 1 }, { 0, 2 }, { 0, 3 } };
    for (const auto& edge : edges)
        g.drawLine ({ points[edge[0]], points[edge[1]] }, thickness);
}

} // namespace veldranix::audio_doctor
