// The real VELDRANIX executable: the command line's job and project forms through the program's own entry point,
// a start without a display, a second start handing a project to the running window, and the quit from the
// editor's menu, driven through the X server like a user's pointer.
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/state/SkillRingState.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "tests/audio_doctor/workspace/WorkspaceWork.h"
#include "tests/app/AppPictures.h"
#include "tests/app/AppTestFolders.h"
#include "tests/app/shell/ProgramFolders.h"
#include "tests/app/shell/RunningProgram.h"
#include "tests/app/shell/SavedProject.h"
#include "tests/app/shell/ScreenPicture.h"
#include "tests/common/XProbe.h"

#include <optional>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using shelltest::ProgramFolders;
using shelltest::RunningProgram;

#ifdef VELDRANIX_EXECUTABLE

namespace
{
/** An environment variable set for the life of the object (the programs started meanwhile inherit it). */
struct ScopedEnvironment
{
    ScopedEnvironment (const char* nameToSet, const juce::String& value) : name (nameToSet)
    {
        ::setenv (name, value.toRawUTF8(), 1);
    }
    ~ScopedEnvironment() { ::unsetenv (name); }
    const char* name;
};

/** DISPLAY names a server that does not exist for the life of the object. */
struct NoDisplay
{
    NoDisplay() : previous (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}))
    {
        ::setenv ("DISPLAY", ":937", 1);
    }
    ~NoDisplay() { ::setenv ("DISPLAY", previous.toRawUTF8(), 1); }
    juce::String previous;
};

/** What the program prints when its end leaves work still running at the end's bound. */
const char* const workLeftAtTheBound = "work still running at the end's bound";

/** The program's report of an end that left work at its bound says what the bound was counted from: the quit asked
    by the signal, and how long before the end's own steps began that came (its own reading, whatever it is). */
void expectBoundCountedFromTheSignal (const juce::String& errors, const juce::String& signalName)
{
    const auto lead = "(the bound counted from the quit asked by " + signalName + ", ";
    ASSERT_TRUE (errors.contains (lead)) << errors;
    const auto before = errors.fromFirstOccurrenceOf (lead, false, false);
    EXPECT_TRUE (before.upToFirstOccurrenceOf (" ", false, false).containsOnly ("0123456789")) << errors;
    EXPECT_TRUE (before.fromFirstOccurrenceOf (" ", false, false).startsWith ("ms before the end began).")) << errors;
}

const char* tinyJob =
    R"({"sessionId": "tiny", "generateSignal": {"type": "sine", "frequencyHz": 440, "seconds": 0.2}, "views": []})";

/** The program's desktop window once it is mapped, or nothing within the time. */
std::optional<xprobe::XTopWindow> waitForWindow (const std::string& name, int timeoutMs, unsigned long exclude = 0)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        for (const auto& w : xprobe::topLevelWindows())
            if (w.mapped && w.name == name && w.id != exclude)
                return w;
        juce::Thread::sleep (20);
    }
    return std::nullopt;
}

juce::String describeWindows()
{
    juce::StringArray lines;
    for (const auto& w : xprobe::topLevelWindows())
        lines.add (juce::String::toHexString ((juce::int64) w.id) + " \"" + juce::String (w.name) + "\" "
                   + juce::String (w.bounds.x) + "," + juce::String (w.bounds.y) + " " + juce::String (w.bounds.w) + "x"
                   + juce::String (w.bounds.h) + (w.mapped ? " mapped" : "") + (w.overrideRedirect ? " override" : ""));
    return lines.joinIntoString ("\n");
}

/** Mapped override-redirect windows (popup menus) other than the ones listed. */
std::optional<xprobe::XTopWindow> waitForPopup (const std::vector<unsigned long>& before, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        for (const auto& w : xprobe::topLevelWindows())
            if (w.mapped && w.overrideRedirect && std::find (before.begin(), before.end(), w.id) == before.end())
                return w;
        juce::Thread::sleep (20);
    }
    return std::nullopt;
}

juce::Image screenImage (xprobe::XRect area) { return shelltest::screenPicture ({ area.x, area.y, area.w, area.h }); }
} // namespace

TEST (Executable, JobFormsOfTheCommandLine)
{
    ProgramFolders folders;
    NoDisplay noDisplay; // a job never needs one

    const auto jobs = folders.work.getChildFile ("My Jobs");
    ASSERT_TRUE (jobs.createDirectory());
    const auto ok = jobs.getChildFile ("ok job.json");
    ASSERT_TRUE (ok.replaceWithText (tinyJob));
    const auto bad = folders.work.getChildFile ("bad.json");
    ASSERT_TRUE (bad.replaceWithText ("this is not JSON"));
    const auto okPath = ok.getFullPathName(), badPath = bad.getFullPathName();

    struct Case
    {
        const char* what;
        juce::StringArray args;
        int exitCode;
        const char* status;
    };
    const Case cases[] = {
        { "exact form", { "--audio-doctor-job", okPath }, 0, "\"ok\"" },
        { "short exact form", { "--doctor-job", okPath }, 0, "\"ok\"" },
        { "= form", { "--audio-doctor-job=" + okPath }, 0, "\"ok\"" },
        { "short = form", { "--doctor-job=" + okPath }, 0, "\"ok\"" },
        { "a path split at its blanks is joined",
          { "--doctor-job", jobs.getParentDirectory().getFullPathName() + "/My", "Jobs/ok", "job.json" },
          0,
          "\"ok\"" },
        { "joining stops before --", { "--doctor-job", jobs.getFullPathName(), "--x", "ok job.json" }, 1, "\"error\"" },
        { "quoted path loses its quotes", { "--audio-doctor-job", "\"" + okPath + "'" }, 0, "\"ok\"" },
        { "the first exact option wins", { "--audio-doctor-job", okPath, "--doctor-job", badPath }, 0, "\"ok\"" },
        { "exact before =", { "--doctor-job=" + badPath, "--audio-doctor-job", okPath }, 0, "\"ok\"" },
        { "exact before = (other way)",
          { "--doctor-job=" + okPath, "--audio-doctor-job", badPath },
          1,
          "Invalid JSON job file." },
        { "not JSON", { "--audio-doctor-job", badPath }, 1, "Invalid JSON job file." },
        { "missing file",
          { "--audio-doctor-job", folders.work.getChildFile ("none.json").getFullPathName() },
          1,
          "\"error\"" },
        { "a folder", { "--audio-doctor-job", folders.work.getFullPathName() }, 1, "\"error\"" },
        { "relative to the working folder", { "--doctor-job", "My Jobs/ok job.json" }, 0, "\"ok\"" },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        RunningProgram program (c.args, folders.work, "job" + juce::String (n++));
        ASSERT_TRUE (program.started);
        ASSERT_TRUE (program.waitForExit (30000)) << c.what;
        EXPECT_EQ (program.exitCode, c.exitCode) << c.what << "\n" << program.output() << program.errors();
        const auto response = program.output().trim();
        EXPECT_TRUE (response.startsWith ("{") && response.endsWith ("}")) << c.what << ": " << response;
        EXPECT_TRUE (response.contains (c.status)) << c.what << ": " << response;
    }

    // Not job options: the window would start, and without a display the program says so and ends with 1.
    const juce::StringArray noJobs[] = { { "--doctor-job" }, { "--doctor-job=" }, { "--Doctor-Job", okPath }, {} };
    for (const auto& args : noJobs)
    {
        RunningProgram program (args, folders.work, "nojob" + juce::String (n++));
        ASSERT_TRUE (program.waitForExit (15000)) << args.joinIntoString (" ");
        EXPECT_EQ (program.exitCode, 1) << args.joinIntoString (" ");
        EXPECT_TRUE (program.output().contains ("no display is available")) << program.output();
        EXPECT_TRUE (program.output().contains ("--audio-doctor-job"));
    }
}

TEST (Executable, QuitsFromTheMenuWithNothingLeftAtTheEndsBoundAndLeavesNoProcess)
{
    ProgramFolders folders;
    xprobe::internWindowStateAtoms();

    RunningProgram program ({}, folders.work, "window");
    ASSERT_TRUE (program.started);
    auto window = waitForWindow ("VELDRANIX", 20000);
    ASSERT_TRUE (window.has_value()) << program.errors() << describeWindows();
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);

    // A busy machine may show the window a moment before it is moved to its corner: wait for it
    // to settle before its place is checked.
    const auto placed = [&]
    {
        return window->bounds.x == display->userArea.getRight() - 310
               && window->bounds.y == display->userArea.getBottom() - 390;
    };
    for (int wait = 0; wait < 50 && window.has_value() && ! placed(); ++wait)
    {
        juce::Thread::sleep (100);
        window = waitForWindow ("VELDRANIX", 2000);
    }
    ASSERT_TRUE (window.has_value()) << program.errors() << describeWindows();
    const auto& b = window->bounds;
    EXPECT_EQ (b.w, 280);
    EXPECT_EQ (b.h, 360);
    EXPECT_EQ (b.x, display->userArea.getRight() - 310);
    EXPECT_EQ (b.y, display->userArea.getBottom() - 390);

    // It stays up and paints (a busy machine may take a while for the first picture).
    juce::Image painted;
    for (int wait = 0; wait < 100; ++wait)
    {
        juce::Thread::sleep (150);
        ASSERT_TRUE (program.isRunning()) << program.errors();
        painted = screenImage ({ b.x, b.y, b.w, b.h });
        if (apptest::pixelsDifferentFrom (painted, juce::Colours::black) > 2000)
            break;
    }
    EXPECT_GT (apptest::pixelsDifferentFrom (painted, juce::Colours::black), 2000);
    // Still where it opened once it has painted.
    const auto afterPaint = waitForWindow ("VELDRANIX", 2000);
    ASSERT_TRUE (afterPaint.has_value());
    EXPECT_EQ (afterPaint->bounds.x, b.x);
    EXPECT_EQ (afterPaint->bounds.y, b.y);
    apptest::savePicture (painted, "shell", "executable_window");

    // The window takes input only on the mascot's head (and its side handle).
    const auto shape = xprobe::inputShape (window->id);
    EXPECT_GT (shape.size(), 10u);
    for (const auto& r : shape)
        EXPECT_TRUE (r.x >= 0 && r.y >= 0 && r.x + r.w <= 280 && r.y + r.h <= 360);

    // Hover the head: the ring opens; press slot 0 (Settings): the menu opens; its last item is Quit.
    const auto mascot = juce::Rectangle<float> (0.0f, 0.0f, 280.0f, 360.0f);
    const auto head = SkillRingState::headCircle (mascot);
    std::vector<unsigned long> before;
    for (const auto& w : xprobe::topLevelWindows())
        before.push_back (w.id);
    const auto slot = SkillRingState::slotBounds (mascot, 0).getCentre();
    std::optional<xprobe::XTopWindow> menu;
    // A busy machine may take the ring longer to open than a user would wait: try again a few times.
    for (int attempt = 0; attempt < 6 && ! menu.has_value(); ++attempt)
    {
        xprobe::movePointer (b.x + (int) head.cx, b.y + (int) head.cy);
        juce::Thread::sleep (150);
        xprobe::movePointer (b.x + (int) head.cx + 2, b.y + (int) head.cy + 1);
        juce::Thread::sleep (500 + 300 * attempt);
        xprobe::movePointer (b.x + (int) slot.x, b.y + (int) slot.y);
        juce::Thread::sleep (150);
        xprobe::clickButton (1);
        menu = waitForPopup (before, 1500);
    }
    ASSERT_TRUE (menu.has_value()) << "the menu did not open";
    juce::Thread::sleep (400);
    const auto& m = menu->bounds;
    apptest::savePicture (screenImage ({ m.x, m.y, m.w, m.h }), "shell", "executable_menu");

    xprobe::movePointer (m.x + m.w / 2, m.y + m.h - 14);
    juce::Thread::sleep (250);
    const auto pressed = juce::Time::getMillisecondCounterHiRes();
    xprobe::clickButton (1);
    // (A hang guard: how soon the quit ends is the desktop benchmark's measure.)
    ASSERT_TRUE (program.waitForExit (20000)) << "still running 20 s after Quit";
    const auto took = juce::Time::getMillisecondCounterHiRes() - pressed;
    EXPECT_EQ (program.exitCode, 0) << program.errors();
    std::cout << "Quit to process end: " << juce::roundToInt (took) << " ms" << std::endl;
    // The end found nothing it had to leave running at its bound: it waited for nothing past it.
    EXPECT_FALSE (program.errors().contains (workLeftAtTheBound)) << program.errors();
    EXPECT_EQ (shelltest::programsLeftIn (folders.work), 0);

    // The processor's state was stored by the quit.
    const auto properties = folders.config.getChildFile ("VELDRANIX/VELDRANIX.settings");
    ASSERT_TRUE (properties.existsAsFile());
    EXPECT_TRUE (properties.loadFileAsString().contains ("filterState"));
}

TEST (Executable, ASecondStartHandsItsProjectToTheRunningWindowAndAJobRunsByItself)
{
    ProgramFolders folders;
    xprobe::internWindowStateAtoms();

    RunningProgram first ({}, folders.work, "first");
    const auto window = waitForWindow ("VELDRANIX", 20000);
    ASSERT_TRUE (window.has_value()) << first.errors();

    // A saved project (a path with a blank, given as two arguments).
    juce::String error;
    {
        // One second of a tone as its DRY A.
        const auto take = folders.work.getChildFile ("take.wav");
        {
            juce::AudioBuffer<float> tone (2, 48000);
            for (int i = 0; i < tone.getNumSamples(); ++i)
                tone.setSample (
                    0, i, 0.25f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / 48000.0f));
            tone.copyFrom (1, 0, tone, 0, 0, tone.getNumSamples());
            std::unique_ptr<juce::OutputStream> stream (take.createOutputStream().release());
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
            ASSERT_NE (writer, nullptr);
            stream.release();
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
        }
        veldranix::audio_doctor::AudioDoctorContent workspace (folders.work);
        ASSERT_TRUE (veldranix::audio_doctor::test::loadAndWait (workspace, take, veldranix::audio_doctor::dryA));
        ASSERT_TRUE (veldranix::audio_doctor::test::saveProjectAndWait (
            workspace, folders.work.getChildFile ("Mix Review.clz"), error))
            << error;
    }
    const auto project = folders.work.getChildFile ("Mix Review.clz");
    ASSERT_TRUE (project.exists());

    RunningProgram second ({ folders.work.getFullPathName() + "/Mix", "Review.clz" }, folders.work, "second");
    ASSERT_TRUE (second.waitForExit (10000));
    EXPECT_EQ (second.exitCode, 0) << second.errors();
    EXPECT_TRUE (second.output().contains (project.getFullPathName())) << second.output();

    // The first opens it in its Audio Doctor window, with nothing to complain about.
    const auto doctor = waitForWindow ("AUDIO DOCTOR", 20000);
    EXPECT_TRUE (doctor.has_value()) << first.errors();
    EXPECT_TRUE (first.isRunning());
    if (const auto alert = waitForWindow ("Audio Doctor Project", 1500))
    {
        juce::Thread::sleep (300);
        apptest::savePicture (screenImage (alert->bounds), "shell", "project_alert_unexpected");
        ADD_FAILURE() << "the project was not opened: see test-output/shell/project_alert_unexpected.png";
    }
    EXPECT_EQ (waitForWindow ("VELDRANIX", 100, window->id), std::nullopt); // no second desktop window

    // A plain later start leaves the running window alone and says so.
    RunningProgram plain ({}, folders.work, "plain");
    ASSERT_TRUE (plain.waitForExit (10000));
    EXPECT_EQ (plain.exitCode, 0) << plain.errors();
    EXPECT_TRUE (plain.output().contains ("already running")) << plain.output();
    EXPECT_EQ (waitForWindow ("VELDRANIX", 100, window->id), std::nullopt);

    // A later start naming a project that is not there says so, and fails.
    const auto nowhere = folders.work.getChildFile ("Nowhere.clz");
    RunningProgram missing ({ nowhere.getFullPathName() }, folders.work, "missing");
    ASSERT_TRUE (missing.waitForExit (10000));
    EXPECT_EQ (missing.exitCode, 1) << missing.errors();
    const juce::String said = "VELDRANIX is already running: its window stays open. Audio Doctor project not found: ";
    EXPECT_EQ (missing.output().trim(), said + nowhere.getFullPathName());

    // A project that cannot be opened is told in the running program's alert.
    const auto broken = folders.work.getChildFile ("Broken").getChildFile ("project.json");
    ASSERT_TRUE (broken.getParentDirectory().createDirectory());
    ASSERT_TRUE (broken.replaceWithText ("{ not json"));
    RunningProgram third ({ broken.getFullPathName() }, folders.work, "third");
    ASSERT_TRUE (third.waitForExit (10000));
    EXPECT_EQ (third.exitCode, 0);
    EXPECT_TRUE (waitForWindow ("Audio Doctor Project", 10000).has_value()) << describeWindows();

    // A job runs in a process of its own beside the window.
    const auto job = folders.work.getChildFile ("job.json");
    ASSERT_TRUE (job.replaceWithText (tinyJob));
    RunningProgram jobRun ({ "--audio-doctor-job", job.getFullPathName() }, folders.work, "job");
    ASSERT_TRUE (jobRun.waitForExit (30000));
    EXPECT_EQ (jobRun.exitCode, 0) << jobRun.errors();
    EXPECT_TRUE (jobRun.output().contains ("\"status\": \"ok\"")) << jobRun.output();
    EXPECT_TRUE (first.isRunning());

    // A close request from the system quits the program (open dialogs are dismissed first). How fast a quit ends is
    // the quit tests' measure; here, with a project window and an alert open, only that it ends.
    xprobe::requestClose (window->id);
    ASSERT_TRUE (first.waitForExit (10000));
    EXPECT_EQ (first.exitCode, 0);
    EXPECT_EQ (shelltest::programsLeftIn (folders.work), 0);
}

TEST (Executable, AProjectThatAStoppedSaveLeftSetAsideOpensByItsNameAtAStartAndFromALaterOne)
{
    ProgramFolders folders;
    xprobe::internWindowStateAtoms();

    // Two saved projects, each then hidden as a save killed between its two renames leaves it: no <name>.clz, the
    // project aside.
    juce::String error;
    const auto hiddenProject = [&] (const juce::String& name)
    {
        const auto project = folders.work.getChildFile (name);
        EXPECT_TRUE (shelltest::saveSineProject (project, folders.work, error)) << error;
        EXPECT_TRUE (project.moveFileTo (project.getSiblingFile ("." + name + ".replaced-deadbeef")));
        return project;
    };
    const auto putBack = [] (const juce::File& project)
    {
        return veldranix::test::pumpUntil ([&] { return project.getChildFile ("project.json").existsAsFile(); }, 20000)
               && ! project.getSiblingFile ("." + project.getFileName() + ".replaced-deadbeef").exists();
    };

    // A first start with its name opens it, put back.
    {
        const auto project = hiddenProject ("First.clz");
        RunningProgram first ({ project.getFullPathName() }, folders.work, "first");
        const auto window = waitForWindow ("VELDRANIX", 20000);
        ASSERT_TRUE (window.has_value()) << first.errors();
        EXPECT_TRUE (waitForWindow ("AUDIO DOCTOR", 20000).has_value()) << first.errors();
        EXPECT_TRUE (putBack (project));
        xprobe::requestClose (window->id);
        ASSERT_TRUE (first.waitForExit (10000));
    }

    // A later start with its name hands it to the running window, which puts it back as it opens it.
    const auto project = hiddenProject ("Later.clz");
    RunningProgram running ({}, folders.work, "running");
    const auto window = waitForWindow ("VELDRANIX", 20000);
    ASSERT_TRUE (window.has_value()) << running.errors();
    RunningProgram later ({ project.getFullPathName() }, folders.work, "later");
    ASSERT_TRUE (later.waitForExit (10000));
    EXPECT_EQ (later.exitCode, 0) << later.errors();
    EXPECT_TRUE (later.output().contains ("it opens " + project.getFullPathName())) << later.output();
    EXPECT_TRUE (putBack (project));
    if (const auto alert = waitForWindow ("Audio Doctor Project", 1000))
    {
        juce::Thread::sleep (300);
        apptest::savePicture (screenImage (alert->bounds), "shell", "project_put_back_alert_unexpected");
        ADD_FAILURE() << "the project was not opened: see test-output/shell/project_put_back_alert_unexpected.png";
    }

    xprobe::requestClose (window->id);
    ASSERT_TRUE (running.waitForExit (10000));
    EXPECT_EQ (running.exitCode, 0);
    EXPECT_EQ (shelltest::programsLeftIn (folders.work), 0);
}

// A logout's SIGTERM, a Ctrl+C and the SIGHUP of a closed terminal take the menu's Quit way out: the processor's
// state is stored, the program ends with code 0 and leaves no process.
TEST (Executable, TermInterruptAndHangUpSignalsRunTheQuitSequence)
{
    for (const auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
    {
        const auto name = juce::String (signalNumber == SIGTERM  ? "SIGTERM"
                                        : signalNumber == SIGINT ? "SIGINT"
                                                                 : "SIGHUP");
        ProgramFolders folders;
        RunningProgram program ({}, folders.work, name);
        ASSERT_TRUE (program.started);
        ASSERT_TRUE (waitForWindow ("VELDRANIX", 20000).has_value())
            << name << ": " << program.errors() << describeWindows();
        juce::Thread::sleep (1000);
        ASSERT_TRUE (program.isRunning()) << program.errors();

        const auto properties = folders.config.getChildFile ("VELDRANIX/VELDRANIX.settings");
        const auto sent = juce::Time::getMillisecondCounterHiRes();
        ASSERT_EQ (::kill (program.pid, signalNumber), 0);
        // How fast a quit ends is the quit tests' measure; on a loaded machine the device may still be opening
        // when the signal comes, so here the sequence is given ten seconds.
        ASSERT_TRUE (program.waitForExit (10000)) << name << ": still running 10 s after the signal";
        std::cout << name << " to process end: " << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - sent)
                  << " ms" << std::endl;
        EXPECT_EQ (program.exitCode, 0) << name << ": " << program.errors();
        EXPECT_EQ (shelltest::programsLeftIn (folders.work), 0) << name;
        ASSERT_TRUE (properties.existsAsFile()) << name;
        EXPECT_TRUE (properties.loadFileAsString().contains ("filterState"))
            << name << ": the quit stored the processor's state";
    }
}
// The program ends while a render is stuck in its plug-in (the tests' blocking plug-in holds its first block for five
// seconds): the quit waits for the let-go render no longer than the end's one bound, ends with code 0 and without a
// crash or a sanitizer's report, and never tears the plug-in's module down under the render (the plug-in notes its
// module's statics going while its block is under way). The render is started as a user starts it: the project's
// slot A is clicked, and Render in the plug-in's window.
TEST (Executable, TheEndWithARenderStuckInItsPlugInKeepsTheOneBoundAndLeavesThePlugInAlone)
{
    ProgramFolders folders;
    xprobe::internWindowStateAtoms();
    const auto notes = folders.work.getChildFile ("block notes.txt");
    ScopedEnvironment blockNotes ("VELDRANIX_TEST_BLOCK_NOTES", notes.getFullPathName());

    // The project: half a second of sine in DRY A, which slot A renders through the blocking plug-in.
    const auto project = folders.work.getChildFile ("Stuck.clz");
    {
        veldranix::audio_doctor::AudioDoctorContent workspace (folders.work);
        veldranix::audio_doctor::GeneratedSignalSpec spec;
        spec.type = "sine";
        spec.seconds = 0.5;
        auto& state = workspace.getState();
        state.sources[veldranix::audio_doctor::dryA] =
            std::make_unique<veldranix::audio_doctor::Asset> (veldranix::audio_doctor::generateSignal (spec));
        juce::String error;
        ASSERT_TRUE (state.loadPluginIntoSlot (0, juce::File (VELDRANIX_TEST_BLOCK_VST3), error)) << error;
        ASSERT_TRUE (veldranix::audio_doctor::test::saveProjectAndWait (workspace, project, error)) << error;
    }
    ASSERT_TRUE (notes.deleteFile()); // the test's own instance noted its construction

    RunningProgram program ({ project.getFullPathName() }, folders.work, "stuck");
    ASSERT_TRUE (program.started);
    const auto doctor = waitForWindow ("AUDIO DOCTOR", 30000);
    ASSERT_TRUE (doctor.has_value()) << program.errors() << describeWindows();
    // The project's plug-in is made when the project has opened.
    const auto noted = [&notes] (const char* what) { return notes.loadFileAsString().contains (what); };
    for (int wait = 0; wait < 600 && ! noted ("construct"); ++wait)
        juce::Thread::sleep (50);
    ASSERT_TRUE (noted ("construct")) << program.errors();

    // Slot A of the workspace, where the window shows its content (the same layout at the same size).
    const auto slotA = [&]
    {
        juce::DocumentWindow frame ("AUDIO DOCTOR", juce::Colours::black, juce::DocumentWindow::closeButton, false);
        frame.setUsingNativeTitleBar (false);
        frame.setTitleBarHeight (36);
        frame.setResizable (true, false);
        const auto border = frame.getContentComponentBorder();
        veldranix::audio_doctor::AudioDoctorContent layout (folders.work);
        layout.setSize (doctor->bounds.w - border.getLeftAndRight(), doctor->bounds.h - border.getTopAndBottom());
        for (auto* child : layout.getChildren())
            if (child->getComponentID() == "insertSlotA")
                return child->getBounds().getCentre() + juce::Point<int> (border.getLeft(), border.getTop());
        return juce::Point<int>();
    }();
    ASSERT_NE (slotA, juce::Point<int>());

    // The plug-in's window, once it has its size (the bar below the editor at least 620 wide).
    const auto pluginWindow = [] (int timeoutMs) -> std::optional<xprobe::XTopWindow>
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        do
        {
            for (const auto& w : xprobe::topLevelWindows())
                if (w.mapped && juce::String (w.name).startsWith ("Plugin A: Veldranix Test Block"))
                    return w;
            juce::Thread::sleep (20);
        } while (juce::Time::getMillisecondCounterHiRes() < end);
        return std::nullopt;
    };
    std::optional<xprobe::XTopWindow> plugin;
    for (int attempt = 0; attempt < 5 && ! plugin.has_value(); ++attempt)
    {
        xprobe::movePointer (doctor->bounds.x + slotA.x, doctor->bounds.y + slotA.y);
        juce::Thread::sleep (150);
        xprobe::clickButton (1);
        plugin = pluginWindow (4000);
    }
    ASSERT_TRUE (plugin.has_value()) << "the plug-in's window did not open\n" << describeWindows();

    // Render, in the bar below the plug-in's editor; the render runs into the block.
    for (int attempt = 0; attempt < 5 && ! noted ("blocking"); ++attempt)
    {
        plugin = pluginWindow (2000);
        ASSERT_TRUE (plugin.has_value()) << describeWindows();
        apptest::savePicture (screenImage (plugin->frame), "shell", "stuck_render_plugin_window");
        xprobe::movePointer (plugin->bounds.x + plugin->bounds.w - 59, plugin->bounds.y + plugin->bounds.h - 23);
        juce::Thread::sleep (150);
        xprobe::clickButton (1);
        for (int wait = 0; wait < 100 && ! noted ("blocking"); ++wait)
            juce::Thread::sleep (50);
    }
    ASSERT_TRUE (noted ("blocking")) << "no render reached the plug-in\n" << program.errors();

    const auto sent = juce::Time::getMillisecondCounterHiRes();
    ASSERT_EQ (::kill (program.pid, SIGTERM), 0);
    ASSERT_TRUE (program.waitForExit (20000)) << "still running 20 s after the signal";
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - sent;
    std::cout << "SIGTERM with a render stuck in its plug-in to process end: " << juce::roundToInt (tookMs) << " ms"
              << std::endl;
    EXPECT_EQ (program.exitCode, 0) << program.errors();
    EXPECT_FALSE (program.errors().contains ("Sanitizer") || program.errors().contains ("runtime error"))
        << program.errors();
    EXPECT_FALSE (noted ("unblocked")) << "the plug-in came back before the end: the block did not outlast it";
    EXPECT_FALSE (noted ("module ended during a block")) << "the plug-in's module was torn down under the render:\n"
                                                         << notes.loadFileAsString();
    // The end left the stuck render at its one bound (counted from the signal), and says so: it did not wait for the
    // plug-in's block. (How soon it ends is the desktop benchmark's measure.)
    EXPECT_TRUE (program.errors().contains (workLeftAtTheBound)) << program.errors();
    expectBoundCountedFromTheSignal (program.errors(), "SIGTERM");
    EXPECT_EQ (shelltest::programsLeftIn (folders.work), 0);
}

// The audio device is slow to close: its input stalls (the system's audio thread waits in the device's read, as it
// does when a sound server stops answering) and the framework's close waits seconds for it. The end keeps its one
// bound all the same, with code 0 and the settings stored.
TEST (Executable, AQuitWithAnAudioDeviceSlowToCloseKeepsTheOneBound)
{
    ProgramFolders folders;
    // The system's default device reads its input from a pipe the test holds: once the test stops feeding it, the
    // device's read waits.
    const auto pipe = folders.work.getChildFile ("input.pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const int feed = ::open (pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE (feed, 0);
    const std::vector<char> silence (65536, 0);
    ASSERT_GT (::write (feed, silence.data(), silence.size()), 0);
    ASSERT_TRUE (folders.home.getChildFile (".asoundrc")
                     .replaceWithText ("pcm.!default { type file slave.pcm null file \"/dev/null\" infile \""
                                       + pipe.getFullPathName() + "\" format raw }\n"));

    RunningProgram program ({}, folders.work, "slow_device");
    ASSERT_TRUE (program.started);
    ASSERT_TRUE (waitForWindow ("VELDRANIX", 20000).has_value()) << program.errors() << describeWindows();
    // The device runs once it has read what the pipe held; then its read waits.
    int unread = 1;
    for (int wait = 0; wait < 1000 && unread > 0; ++wait)
    {
        ASSERT_EQ (::ioctl (feed, FIONREAD, &unread), 0);
        juce::Thread::sleep (20);
    }
    ASSERT_EQ (unread, 0) << "the device never read its input\n" << program.errors();
    juce::Thread::sleep (300);
    ASSERT_TRUE (program.isRunning()) << program.errors();

    const auto sent = juce::Time::getMillisecondCounterHiRes();
    ASSERT_EQ (::kill (program.pid, SIGTERM), 0);
    ASSERT_TRUE (program.waitForExit (20000)) << "still running 20 s after the signal";
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - sent;
    ::close (feed);
    std::cout << "SIGTERM with an audio device slow to close to process end: " << juce::roundToInt (tookMs) << " ms"
              << std::endl;
    EXPECT_EQ (program.exitCode, 0) << program.errors();
    // The end left the device still closing at its one bound, and says so: it did not wait for the device. The bound
    // was counted from the signal, not from the start of the end's own steps. (How soon it ends is the desktop
    // benchmark's measure.)
    EXPECT_TRUE (program.errors().contains (workLeftAtTheBound)) << program.errors();
    expectBoundCountedFromTheSignal (program.errors(), "SIGTERM");
    const auto properties = folders.config.getChildFile ("VELDRANIX/VELDRANIX.settings");
    ASSERT_TRUE (properties.existsAsFile());
    EXPECT_TRUE (properties.loadFileAsString().contains ("filterState")) << "the quit stored the processor's state";
    EXPECT_EQ (shelltest::programsLeftIn (folders.work), 0);
}
#endif
