// The longest stall of the message thread while the Audio Doctor workspace does long work: loading
// a 60 minute file into DRY A, rendering 10 minutes through the real ZamVerb, exporting the
// figure and data of a workspace holding the 60 minute file and saving it as a project; a route
// change of plug-in B beside a 10 minute WET A, reopening a project holding a 10 minute DRY A and
// WET A, and a 10 ms fade of a 10 minute DRY A sent as the edit dialog sends it; while
// the Audio Lab imports the 60 minute file over an earlier import of it; and while the workspace shows
// each of its views over a 2 s DRY A, the 60 minute file in DRY B and a ZamVerb WET A of DRY A, from
// the choice of the view until its figure is drawn (one counter per view, in ms; the time is the longest). A 5 ms timer on the message thread
// records the longest gap between its callbacks while the work runs; that gap is the reported
// time (goal: under 250 ms). A busy machine holds every thread now and then (an idle program missed
// its 5 ms wake-ups by 0.3-1.5 s at a load of 25-45 on 8 cores), the timer's thread and the X server
// alike: the views' run also reports the longest the message thread took to answer a message less
// the time it waited for a core meanwhile ("<view>Own", "ownStallMs": the window's own) and the
// longest such wait for a core ("machineStallMs"). The files are stereo 48 kHz 16-bit pink noise made with sox once per
// run in a temporary folder. With a display the workspace is in a window, so its painting counts.
//
//   build/bench/veldranix_bench --benchmark_filter=MessageThreadStall

#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_lab/AudioLabContent.h"
#include "tests/common/MessageThreadGaps.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace veldranix::audio_doctor;

namespace
{
juce::File stallScratchFolder()
{
    static const auto folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("veldranix_bench_stall");
        f.createDirectory();
        return f;
    }();
    return folder;
}

juce::File pinkNoiseSeconds (int seconds)
{
    const auto file = stallScratchFolder().getChildFile ("pink_" + juce::String (seconds) + "s.wav");
    if (file.getSize() < (juce::int64) seconds * 48000 * 2 * 2)
    {
        juce::ChildProcess sox;
        if (sox.start (juce::StringArray { "sox", "-n", "-r", "48000", "-c", "2", "-b", "16", file.getFullPathName(),
                                           "synth", juce::String (seconds), "pinknoise", "gain", "-12" }))
            sox.waitForProcessToFinish (60000);
    }
    return file;
}

juce::File pinkNoiseMinutes (int minutes)
{
    const auto file = stallScratchFolder().getChildFile ("pink_" + juce::String (minutes) + "min.wav");
    if (file.getSize() < (juce::int64) minutes * 60 * 48000 * 2 * 2)
    {
        juce::ChildProcess sox;
        if (sox.start (juce::StringArray { "sox", "-n", "-r", "48000", "-c", "2", "-b", "16", file.getFullPathName(),
                                           "synth", juce::String (minutes * 60), "pinknoise", "gain", "-12" }))
            sox.waitForProcessToFinish (600000);
    }
    return file;
}

/** Records the longest gap between the callbacks of a fast timer on the message thread, and the longest the message
    thread took to answer less the time it waited for a core meanwhile (see MessageThreadGaps). */
struct StallProbe
{
    std::optional<veldranix::test::MessageThreadGaps> gaps;
    double ownLongest = 0.0, machineLongest = 0.0;

    void begin() { gaps.emplace(); }
    double end()
    {
        gaps->stop();
        ownLongest = gaps->longestOwn();
        machineLongest = gaps->longestMachineStall();
        const auto longest = gaps->longestTimerGap();
        gaps.reset();
        return longest;
    }
};

/** A component in a window of its own when there is a display, else on its own. */
template <typename Content>
struct Windowed
{
    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<Content> headless;
    Content* content = nullptr;

    Windowed (std::unique_ptr<Content> owned, const juce::String& title)
    {
        content = owned.get();
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        {
            window = std::make_unique<juce::DocumentWindow> (title, juce::Colours::black, 0);
            window->setUsingNativeTitleBar (false);
            window->setContentOwned (owned.release(), true);
            window->setVisible (true);
        }
        else
        {
            headless = std::move (owned);
        }
        pump (200);
    }

    ~Windowed()
    {
        window.reset();
        headless.reset();
        pump (100);
    }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    template <typename Condition>
    static bool pumpUntil (Condition done, double timeoutMs = 600000.0)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        return done();
    }
};

/** The Audio Doctor workspace. */
struct Workspace : Windowed<AudioDoctorContent>
{
    juce::File base = makeBase();

    Workspace() : Windowed (std::make_unique<AudioDoctorContent> (makeBase()), "AUDIO DOCTOR")
    {
        content->revealFile = [] (const juce::File&) {};
    }

    static juce::File makeBase()
    {
        auto folder = stallScratchFolder().getChildFile ("base");
        folder.createDirectory();
        return folder;
    }

    bool load (const juce::File& file, SourceSlot slot = dryA)
    {
        bool done = false, loaded = false;
        if (! content->loadFileIntoSlot (file, slot,
                                         [&] (bool ok)
                                         {
            loaded = ok;
            done = true;
            }))
            return false;
        return pumpUntil ([&done] { return done; }) && loaded;
    }
};

void report (benchmark::State& state, double longestMs, double totalMs)
{
    state.SetIterationTime (longestMs / 1000.0);
    state.counters["stallMs"] = longestMs;
    state.counters["workSeconds"] = totalMs / 1000.0;
}

void BM_MessageThreadStallLoad (benchmark::State& state)
{
    const auto file = pinkNoiseMinutes (60);
    for (auto _ : state)
    {
        Workspace w;
        StallProbe probe;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        probe.begin();
        const bool loaded = w.load (file);
        Workspace::pump (300); // the slot's first paint after the load
        const auto longest = probe.end();
        if (! loaded)
            state.SkipWithError ("the load failed");
        report (state, longest, juce::Time::getMillisecondCounterHiRes() - start);
    }
}

void BM_MessageThreadStallRender (benchmark::State& state)
{
    const juce::File zamVerb ("/usr/lib/vst3/ZamVerb.vst3");
    if (! zamVerb.isDirectory())
    {
        state.SkipWithError ("ZamVerb is not installed");
        return;
    }

    const auto file = pinkNoiseMinutes (10);
    for (auto _ : state)
    {
        Workspace w;
        if (! w.load (file) || w.content->loadPluginIntoSlot (pluginA, zamVerb, false).isNotEmpty())
        {
            state.SkipWithError ("the file or ZamVerb did not load");
            return;
        }
        Workspace::pump (300);

        StallProbe probe;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        probe.begin();
        w.content->renderPluginSlot (pluginA);
        Workspace::pumpUntil ([&w] { return ! w.content->getRenderer().isBusy(); });
        Workspace::pump (300);
        const auto longest = probe.end();
        if (w.content->getState().getSource (wetA) == nullptr)
            state.SkipWithError ("the render failed");
        report (state, longest, juce::Time::getMillisecondCounterHiRes() - start);
    }
}

/** The stall while one piece of work runs on a workspace holding the 60 minute file in DRY A:
        work starts it and waits for its end, true when it did what it should; what it wrote into
        outputFolder under the base folder goes afterwards. */
template <typename Work>
void measureOnLoadedHour (benchmark::State& state, const char* outputFolder, const char* failure, Work work)
{
    const auto file = pinkNoiseMinutes (60);
    for (auto _ : state)
    {
        Workspace w;
        if (! w.load (file))
        {
            state.SkipWithError ("the file did not load");
            return;
        }
        Workspace::pump (300);

        StallProbe probe;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        probe.begin();
        const bool succeeded = work (w);
        Workspace::pump (300);
        const auto longest = probe.end();
        if (! succeeded)
            state.SkipWithError (failure);
        report (state, longest, juce::Time::getMillisecondCounterHiRes() - start);
        w.base.getChildFile (outputFolder).deleteRecursively();
    }
}

void BM_MessageThreadStallExport (benchmark::State& state)
{
    measureOnLoadedHour (state, "AudioDoctor_Exports", "the export failed",
                         [] (Workspace& w)
                         {
        bool done = false;
        w.content->exportFigureAndData ([&done] { done = true; });
        Workspace::pumpUntil ([&done] { return done; });
        return w.content->getStatusText().startsWith ("Exported Dark/Light");
    });
}

void BM_MessageThreadStallProjectSave (benchmark::State& state)
{
    measureOnLoadedHour (state, "AudioDoctor_Projects", "the save failed",
                         [] (Workspace& w)
                         {
        std::optional<bool> saved;
        const auto target = w.base.getChildFile ("AudioDoctor_Projects").getChildFile ("Stall");
        if (! w.content->saveProjectInBackground (target, [&saved] (bool ok, const juce::String&) { saved = ok; }))
            return false;
        Workspace::pumpUntil ([&saved] { return saved.has_value(); });
        return saved.value_or (false);
    });
}

void BM_MessageThreadStallLabImport (benchmark::State& state)
{
    const auto file = pinkNoiseMinutes (60);
    juce::AudioDeviceManager noDevice; // never opened: the lab plays nothing here
    for (auto _ : state)
    {
        Windowed<veldranix::audio_lab::AudioLabContent> lab (
            std::make_unique<veldranix::audio_lab::AudioLabContent> (stallScratchFolder(), &noDevice), "AUDIO LAB");
        lab.content->setSize (900, 480);
        Workspace::pump (200);

        // The import measured replaces an hour that an earlier import left in the lab.
        auto& session = lab.content->getSession();
        if (lab.content->importFileInBackground (file))
            Workspace::pumpUntil ([&session] { return ! session.isImporting(); });
        Workspace::pump (300);
        if (! session.hasFile())
        {
            state.SkipWithError ("the first import failed");
            return;
        }

        StallProbe probe;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        probe.begin();
        const bool started = lab.content->importFileInBackground (file);
        Workspace::pumpUntil ([&session, started] { return ! started || ! session.isImporting(); });
        Workspace::pump (300); // the views' first paint after the import
        const auto longest = probe.end();
        if (! session.hasFile())
            state.SkipWithError ("the import failed");
        report (state, longest, juce::Time::getMillisecondCounterHiRes() - start);
    }
}
/** The minutes of the long sources of the steps below. */
constexpr int stepMinutes = 10;

/** A workspace holding a long DRY A and a long WET A (DRY B's noise, as a rendered WET holds it) with DRY A as its
    render reference, WET A compared with it as a render leaves it; false when the files did not load. */
bool holdLongWet (Workspace& w)
{
    const auto file = pinkNoiseMinutes (stepMinutes);
    if (! w.load (file, dryA) || ! w.load (file, dryB))
        return false;
    auto& s = w.content->getState();
    s.sources[wetA] = std::move (s.sources[dryB]);
    s.renderReferences[pluginA] = std::make_unique<Asset> (*s.sources[dryA]);
    s.rendered[pluginA] = true;
    s.refreshWetComparisons();
    w.content->resetDisplaySlots (dryA);
    w.content->updateButtonStates();
    Workspace::pump (300);
    return true;
}

/** A route change of plug-in B in the bus dialog beside the long WET A. */
void BM_MessageThreadStallRouteChange (benchmark::State& state)
{
    for (auto _ : state)
    {
        Workspace w;
        if (! holdLongWet (w))
        {
            state.SkipWithError ("the file did not load");
            return;
        }
        w.content->showBusRoutingWindow();
        Workspace::pump (300);
        auto* dialog = w.content->getBusRoutingWindow();
        if (dialog == nullptr)
        {
            state.SkipWithError ("no bus routing dialog");
            return;
        }

        StallProbe probe;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        probe.begin();
        dialog->getRoutingComponent().getRouteToggle (pluginB, dryB).triggerClick();
        Workspace::pumpUntil ([&w] { return ! w.content->isWorking(); });
        Workspace::pump (300);
        const auto longest = probe.end();
        if (w.content->getStatusText() != "Render B route -> DRY B")
            state.SkipWithError ("the route did not change");
        report (state, longest, juce::Time::getMillisecondCounterHiRes() - start);
        state.counters["ownStallMs"] = probe.ownLongest;
    }
}

/** Reopening a saved project that holds the long DRY A and WET A. */
void BM_MessageThreadStallProjectReopen (benchmark::State& state)
{
    const auto target = stallScratchFolder().getChildFile ("Reopen");
    const auto project = stallScratchFolder().getChildFile ("Reopen.clz");
    {
        Workspace w;
        std::optional<bool> saved;
        if (! holdLongWet (w)
            || ! w.content->saveProjectInBackground (target, [&saved] (bool ok, const juce::String&) { saved = ok; }))
        {
            state.SkipWithError ("the project could not be saved");
            return;
        }
        Workspace::pumpUntil ([&saved] { return saved.has_value(); });
        if (! saved.value_or (false))
        {
            state.SkipWithError ("the project could not be saved");
            return;
        }
    }

    for (auto _ : state)
    {
        Workspace w;
        StallProbe probe;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        probe.begin();
        std::optional<bool> opened;
        if (w.content->openProjectInBackground (project, [&opened] (bool ok, const juce::String&) { opened = ok; }))
            Workspace::pumpUntil ([&opened] { return opened.has_value(); });
        Workspace::pump (300);
        const auto longest = probe.end();
        if (! opened.value_or (false) || w.content->getState().getSource (wetA) == nullptr)
            state.SkipWithError ("the project did not open");
        report (state, longest, juce::Time::getMillisecondCounterHiRes() - start);
        state.counters["ownStallMs"] = probe.ownLongest;
    }
    project.deleteRecursively();
}

/** A 10 ms fade of the long DRY A sent as the edit dialog sends it. */
void BM_MessageThreadStallFade (benchmark::State& state)
{
    const auto file = pinkNoiseMinutes (stepMinutes);
    for (auto _ : state)
    {
        Workspace w;
        if (! w.load (file, dryA))
        {
            state.SkipWithError ("the file did not load");
            return;
        }
        Workspace::pump (300);
        auto edit = std::make_unique<juce::DynamicObject>();
        edit->setProperty ("fadeInMs", 10.0);
        const auto edited = [&w] { return w.content->getState().getSource (dryA)->name.endsWith (" edit"); };

        StallProbe probe;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        probe.begin();
        w.content->applyEditToSlot (dryA, juce::var (edit.release()));
        Workspace::pumpUntil ([&w, &edited] { return edited() && ! w.content->isWorking(); });
        Workspace::pump (300);
        const auto longest = probe.end();
        if (! edited())
            state.SkipWithError ("the edit did not land");
        report (state, longest, juce::Time::getMillisecondCounterHiRes() - start);
        state.counters["ownStallMs"] = probe.ownLongest;
        w.base.getChildFile ("AudioDoctor_Editor_Derived").deleteRecursively();
    }
}

/** The views of the workspace as the view, 2.5D and figure selectors choose them. */
struct StallView
{
    AnalysisView view;
    bool projection;
    int figure;
    const char* name;
};

const StallView stallViews[] = {
    { AnalysisView::spectrum, false, 1, "spectrum" },
    { AnalysisView::envelope, false, 1, "envelope" },
    { AnalysisView::groupDelay, false, 1, "groupDelay" },
    { AnalysisView::spectrogram, false, 1, "spectrogram" },
    { AnalysisView::reverbSpace, false, 1, "reverb" },
    { AnalysisView::dynamics, false, 1, "dynamics" },
    { AnalysisView::spectrogram, true, 1, "spectrogram2_5d" },
    { AnalysisView::reverbSpace, true, 1, "reverb2_5d" },
    { AnalysisView::spatialImage, false, 1, "spatialImage" },
    { AnalysisView::layerFitFusion, false, 1, "layerFitCriticalBandTerrain" },
    { AnalysisView::layerFitFusion, false, 2, "layerFitTimeFrequencyTerrain" },
    { AnalysisView::layerFitFusion, false, 3, "layerFitSpatialImage" },
    { AnalysisView::layerFitFusion, false, 4, "layerFitCriticalBandCrystal" },
    { AnalysisView::layerFitFusion, false, 5, "layerFitDodecahedronCrystal" },
};

template <typename Type>
Type* findControl (juce::Component& content, const juce::String& id)
{
    for (auto* child : content.getChildren())
        if (child->getComponentID() == id)
            return dynamic_cast<Type*> (child);
    return nullptr;
}

void BM_MessageThreadStallFigureViews (benchmark::State& state)
{
    const juce::File zamVerb ("/usr/lib/vst3/ZamVerb.vst3");
    if (! zamVerb.isDirectory())
    {
        state.SkipWithError ("ZamVerb is not installed");
        return;
    }
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("the views are drawn only in a window: run with a display (xvfb-run)");
        return;
    }

    const auto hour = pinkNoiseMinutes (60);
    const auto twoSeconds = pinkNoiseSeconds (2);
    for (auto _ : state)
    {
        Workspace w;
        w.window->setSize (AudioDoctorContent::defaultWidth, AudioDoctorContent::defaultHeight);
        if (! w.load (twoSeconds, dryA) || ! w.load (hour, dryB)
            || w.content->loadPluginIntoSlot (pluginA, zamVerb, false).isNotEmpty())
        {
            state.SkipWithError ("the files or ZamVerb did not load");
            return;
        }
        w.content->renderPluginSlot (pluginA);
        Workspace::pumpUntil ([&w] { return ! w.content->getRenderer().isBusy(); });
        if (w.content->getState().getSource (wetA) == nullptr)
        {
            state.SkipWithError ("the render failed");
            return;
        }
        Workspace::pump (300);

        auto* viewBox = findControl<juce::ComboBox> (*w.content, "viewBox");
        auto* figureBox = findControl<juce::ComboBox> (*w.content, "figureBox");
        auto* projection = findControl<juce::TextButton> (*w.content, "projectionButton");
        if (viewBox == nullptr || figureBox == nullptr || projection == nullptr)
        {
            state.SkipWithError ("a view control is missing");
            return;
        }

        double longestOfAll = 0.0, ownOfAll = 0.0, machineOfAll = 0.0;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (const auto& view : stallViews)
        {
            StallProbe probe;
            probe.begin();
            const auto drawnBefore = w.content->getNumFigureRenders();
            viewBox->setSelectedId ((int) view.view, juce::sendNotificationSync);
            if (view.view == AnalysisView::layerFitFusion)
                figureBox->setSelectedId (view.figure, juce::sendNotificationSync);
            if (w.content->getState().terrainProjectionEnabled != view.projection
                && (view.view == AnalysisView::spectrogram || view.view == AnalysisView::reverbSpace))
                projection->triggerClick();
            w.content->repaint();
            // a figure view has shown its figure once it has been drawn; a chart view draws as it paints
            if (w.content->getState().drawsFigureInAnalysisArea())
                Workspace::pumpUntil ([&] { return w.content->getNumFigureRenders() > drawnBefore; });
            Workspace::pump (300);
            const auto longest = probe.end();
            state.counters[view.name] = longest;
            state.counters[std::string (view.name) + "Own"] = probe.ownLongest;
            longestOfAll = std::max (longestOfAll, longest);
            ownOfAll = std::max (ownOfAll, probe.ownLongest);
            machineOfAll = std::max (machineOfAll, probe.machineLongest);
        }
        report (state, longestOfAll, juce::Time::getMillisecondCounterHiRes() - start);
        state.counters["ownStallMs"] = ownOfAll;
        state.counters["machineStallMs"] = machineOfAll;
    }
}
} // namespace

BENCHMARK (BM_MessageThreadStallFigureViews)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (1);
BENCHMARK (BM_MessageThreadStallLoad)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (3);
BENCHMARK (BM_MessageThreadStallRender)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (3);
BENCHMARK (BM_MessageThreadStallExport)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (3);
BENCHMARK (BM_MessageThreadStallProjectSave)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (3);
BENCHMARK (BM_MessageThreadStallRouteChange)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (3);
BENCHMARK (BM_MessageThreadStallProjectReopen)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (3);
BENCHMARK (BM_MessageThreadStallFade)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (3);
BENCHMARK (BM_MessageThreadStallLabImport)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (3);
