#pragma once

#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/FigureStyle.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** The figures of a job waiting to be drawn, and the size each is drawn at. The view and thesis
    figures are sized and queued here one after another on the job's thread; render() then draws
    them side by side on the job's work pool (WorkPool::forEachOnActive) and hands back the files it
    could not write. The export owns the queue for the length of its run. */
class JobFigureQueue
{
public:
    /** The size a figure is exported at: the job's size, raised to the smallest size that prints the
        snapshot's figure legibly; a raised size is kept as a note (getNotes). */
    juce::Point<int> sizeFor (const FigureSnapshot& snapshot, const juce::String& figureName, int width, int height);

    /** Queues a figure to be drawn at the given size into its file. */
    void add (const juce::File& file, const FigureSnapshot& snapshot, FigureStyle style, int width, int height);

    /** Draws and writes the queued figures side by side, reading the given source files' hashes
        alongside, and empties the queue. One message (unwrittenFileMessage, with the system's
        reason) for each file that could not be written, in queue order. */
    juce::StringArray render (const juce::StringArray& sourcePaths);

    /** What the sizing changed on its own (figure sizes raised to their legible minimum), in order. */
    const juce::StringArray& getNotes() const noexcept { return notes; }

private:
    struct QueuedFigure
    {
        juce::File file;
        FigureSnapshot snapshot;
        FigureStyle style;
        int width, height;
    };

    std::vector<QueuedFigure> queued;
    juce::StringArray notes;
};

} // namespace veldranix::audio_doctor
