/*
 * Keeps a per-thread stack of logs, linked through each log's previous pointer, and appends what
 * drawing code reports to the newest one. The constructor makes a log current and the destructor
 * puts the older one back, so logs must be destroyed on their own thread in reverse order of
 * creation. With no log open, the note functions drop what they are given.
 */
#include "audio_doctor/figures/FigureTextLog.h"

namespace veldranix::audio_doctor
{

namespace
{
    FigureTextLog*& currentLog() noexcept
    {
        thread_local FigureTextLog* log = nullptr;
        return log;
    }
} // namespace

FigureTextLog::FigureTextLog() noexcept : previous (currentLog()) { currentLog() = this; }

FigureTextLog::~FigureTextLog() { currentLog() = previous; }

FigureTextLog* FigureTextLog::active() noexcept { return currentLog(); }

void FigureTextLog::noteText (FigureTextEntry entry)
{
    if (auto* log = currentLog())
        log->texts.push_back (std::move (entry));
}

void FigureTextLog::notePlot (juce::Rectangle<float> plot)
{
    if (auto* log = currentLog())
        log->plots.push_back (plot);
}

void FigureTextLog::noteScene (juce::Rectangle<float> scene)
{
    if (auto* log = currentLog())
        log->scenes.push_back (scene);
}

void FigureTextLog::notePicture (juce::Rectangle<float> picture)
{
    if (auto* log = currentLog())
        log->pictures.push_back (picture);
}

void FigureTextLog::noteStageLine (juce::Rectangle<float> line)
{
    if (auto* log = currentLog())
        log->stageLines.push_back (line);
}

void FigureTextLog::noteTimeAxis (juce::Rectangle<float> area, float seconds)
{
    if (auto* log = currentLog())
        log->timeAxes.push_back ({ area, seconds });
}

void FigureTextLog::noteCover (const juce::Path& shape)
{
    // The count is taken now, so a cover has to be noted after the texts it lies over and before
    // those printed on top.
    if (auto* log = currentLog())
        log->covers.push_back ({ shape, log->texts.size() });
}

void FigureTextLog::noteMark (juce::Rectangle<float> mark)
{
    if (auto* log = currentLog())
        log->marks.push_back (mark);
}

} // namespace veldranix::audio_doctor
