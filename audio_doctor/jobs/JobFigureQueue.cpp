#include "audio_doctor/jobs/JobFigureQueue.h"

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/WorkPool.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/jobs/JobExport.h"

#include <algorithm>
#include <mutex>

namespace veldranix::audio_doctor
{

juce::Point<int> JobFigureQueue::sizeFor (const FigureSnapshot& snapshot, const juce::String& figureName, int width,
                                          int height)
{
    const auto minimum = figureMinimumSize (snapshot);
    const juce::Point<int> size { juce::jmax (width, minimum.x), juce::jmax (height, minimum.y) };

    if (size.x != width || size.y != height)
        notes.add (figureName + ": " + juce::String (width) + "x" + juce::String (height) + " raised to "
                   + juce::String (size.x) + "x" + juce::String (size.y)
                   + ", the smallest size that prints this figure legibly");

    return size;
}

void JobFigureQueue::add (const juce::File& file, const FigureSnapshot& snapshot, FigureStyle style, int width,
                          int height)
{
    queued.push_back ({ file, snapshot, style, width, height });
}

juce::StringArray JobFigureQueue::render (const juce::StringArray& sourcePaths)
{
    const auto figureCount = (int) queued.size();
    std::vector<char> written ((size_t) figureCount, 0);
    std::vector<juce::String> failureReasons ((size_t) figureCount);

    // The font engine's lists are built on this thread before figures draw side by side (the CJK
    // face loads under the figures' text lock once a text needs it).
    if (figureCount > 0)
        juce::Font::findAllTypefaceNames();

    // Figures drawn one after another share their images: each draws into a canvas taken from
    // the free ones (of its size where one is free) and puts it back when its file is written, so
    // a job allocates about one image per thread instead of one per figure.
    std::mutex canvasLock;
    std::vector<juce::Image> freeCanvases;
    auto takeCanvas = [&] (int width, int height)
    {
        const std::lock_guard<std::mutex> lock (canvasLock);
        if (freeCanvases.empty())
            return juce::Image();
        auto chosen = std::find_if (freeCanvases.begin(), freeCanvases.end(),
                                    [&] (const juce::Image& canvas)
                                    { return canvas.getWidth() == width && canvas.getHeight() == height; });
        if (chosen == freeCanvases.end())
            chosen = freeCanvases.begin();
        auto canvas = std::move (*chosen);
        freeCanvases.erase (chosen);
        return canvas;
    };

    WorkPool::forEachOnActive (figureCount + sourcePaths.size(),
                               [&] (int index)
                               {
        if (index >= figureCount)
        {
            sourceHashForPath (sourcePaths[index - figureCount]);
            return;
        }

        const auto& figure = queued[(size_t) index];
        auto canvas = takeCanvas (figure.width, figure.height);
        written[(size_t) index] = saveFigurePng (figure.file, figure.snapshot, figure.style, figure.width,
                                                 figure.height, canvas, &failureReasons[(size_t) index])
                                      ? 1
                                      : 0;
        const std::lock_guard<std::mutex> lock (canvasLock);
        freeCanvases.push_back (std::move (canvas));
    });

    juce::StringArray unwritten;
    for (int i = 0; i < figureCount; ++i)
        if (written[(size_t) i] == 0)
            unwritten.add (unwrittenFileMessage (queued[(size_t) i].file, failureReasons[(size_t) i]));

    queued.clear();
    return unwritten;
}

} // namespace veldranix::audio_doctor
