#pragma once

#include "audio_doctor/figures/FigureTextEntry.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** A record of what a drawing on the calling thread printed: every line of figure text and
    every chart plot area, in the drawing's own units. While one exists it receives what the
    figure text and chart code draw on its thread; the checks of a figure's legibility read it.
    Logs nest: the newest one records, and the older one records again when it is gone. */
class FigureTextLog
{
public:
    FigureTextLog() noexcept;
    ~FigureTextLog();

    FigureTextLog (const FigureTextLog&) = delete;
    FigureTextLog& operator= (const FigureTextLog&) = delete;

    std::vector<FigureTextEntry> texts;
    std::vector<juce::Rectangle<float>> plots;
    std::vector<juce::Rectangle<float>> marks;      // data marks (markers) that text must keep clear of
    std::vector<juce::Rectangle<float>> scenes;     // areas a terrain, an L-C-R plane or a crystal is drawn to fill
    std::vector<juce::Rectangle<float>> pictures;   // areas a spectrogram's picture is drawn over
    std::vector<juce::Rectangle<float>> stageLines; // the line at each stage marker's start (a chart's or a panel's)

    /** A time axis: 0 s at the area's left edge, `seconds` at its right (a time chart's plot, a spectrogram panel). */
    struct TimeAxis
    {
        juce::Rectangle<float> area;
        float seconds = 0.0f;
    };

    std::vector<TimeAxis> timeAxes;

    /** A shape filled over the picture (a crystal's petal or piece), with the number of texts printed before it: those
        are under it where they meet it. */
    struct Cover
    {
        juce::Path shape;
        size_t textsBefore = 0;
    };

    std::vector<Cover> covers;

    /** False to lay out and record the text without drawing it: the picture behind the text, for checking the
        text's contrast against it. */
    bool printsText = true;

    /** The calling thread's current log, or nullptr. */
    static FigureTextLog* active() noexcept;

    static void noteText (FigureTextEntry entry);
    static void notePlot (juce::Rectangle<float> plot);
    static void noteMark (juce::Rectangle<float> mark);
    static void noteScene (juce::Rectangle<float> scene);
    static void notePicture (juce::Rectangle<float> picture);
    static void noteStageLine (juce::Rectangle<float> line);
    static void noteTimeAxis (juce::Rectangle<float> area, float seconds);
    static void noteCover (const juce::Path& shape);

private:
    FigureTextLog* previous = nullptr;
};

} // namespace veldranix::audio_doctor
