// The real VELDRANIX executable on the display, started as a user starts it (a fresh home of its own each time):
//
// - DesktopStartToFirstPaint: from the start of the process to the first frame of the mascot on the screen, with no
//   sound device and with an ALSA null device in ~/.asoundrc, the two starts interleaved in every iteration so that
//   both see the same load. Goal: with the null device within 1.3 times the time without. Reports the medians.
// - DesktopIdleCpu: the share of one core the idle program takes with no audio input, sampled from /proc over 30 s,
//   with the mascot alone (/0) and with the eight cards shown after the intro (/1, started by a click on the
//   mascot's head through the X server). Goals: 5 % and 8 % of one core.
//
// - DesktopIdleWakeups: how often the idle program's threads wake, counted from the voluntary context switches of all
//   its threads (/proc/<pid>/task/*/status) over 20 s, with the mascot alone (/0), with the eight cards shown (/1)
//   and with the settings dialog open (/2, opened from the skill ring's menu through the X server). Goal: at most
//   150 a second in all threads together. Reports the busiest thread's share too.
//
// - DesktopLiveInput: the idle program with the mascot alone and a live input: the system's default device reads a
//   sine from a pipe the benchmark feeds at the pace of 44.1 kHz (/0), is ALSA's unpaced null device (/1), or a device
//   that keeps time as a card does (the tests' paced ALSA plug-in) in blocks of its choice (/2) or of 32 frames (/3). Over
//   20 s: how often the message thread wakes a second, how often all threads do, and the share of one core the
//   program takes. Goal: the message thread wakes at most 150 times a second (the meters' frame rate needs about 60),
//   whatever the device's pace.
//
// - DesktopQuit: from a SIGTERM to the end of the process, the mascot shown and settled, with no sound device (/0), a
//   live input (/1) and a device slow to close (/2, its read waits). Goal: within 1.5 s (the README's promise; the
//   program ends at its own bound, leaving what still runs to the process's end). Reports the median and the longest.
//
// All report the load average. Run under a display with a window manager, without a compositor:
//   xvfb-run -a -s "-screen 0 1920x1080x24" tests/common/run-under-openbox build/bench/veldranix_bench
//       --benchmark_filter=Desktop
// VELDRANIX_BENCH_EXECUTABLE, when set, names another build of the program to measure (an earlier one, to compare).

#include "app/state/SkillRingState.h"
#include "platform/ProcessArguments.h"
#include "tests/common/XProbe.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifdef VELDRANIX_EXECUTABLE

namespace
{
/** A home, configuration and runtime folder of its own for one start of the program. */
struct FreshHome
{
    explicit FreshHome (bool nullDevice)
    {
        root = juce::File::createTempFile ("veldranix_bench_home");
        root.createDirectory();
        home = root.getChildFile ("home");
        runtime = root.getChildFile ("run");
        home.createDirectory();
        runtime.createDirectory();
        ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
        if (nullDevice)
            home.getChildFile (".asoundrc")
                .replaceWithText ("pcm.veldranix_bench_input {\n    type null\n"
                                  "    hint { show on description \"Generated test input\" }\n}\n");
    }

    ~FreshHome() { root.deleteRecursively(); }

    juce::File root, home, runtime;
};

/** The executable started in a fresh home; killed by its id when it still runs at the end. */
struct Program
{
    explicit Program (const FreshHome& folders)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            if (entry.rfind ("HOME=", 0) != 0 && entry.rfind ("XDG_CONFIG_HOME=", 0) != 0
                && entry.rfind ("XDG_RUNTIME_DIR=", 0) != 0)
                env.push_back (entry);
        }
        env.push_back ("HOME=" + folders.home.getFullPathName().toStdString());
        env.push_back ("XDG_CONFIG_HOME=" + folders.home.getChildFile (".config").getFullPathName().toStdString());
        env.push_back ("XDG_RUNTIME_DIR=" + folders.runtime.getFullPathName().toStdString());
        std::vector<char*> envp;
        for (auto& entry : env)
            envp.push_back (entry.data());
        envp.push_back (nullptr);

        const auto other = juce::SystemStats::getEnvironmentVariable ("VELDRANIX_BENCH_EXECUTABLE", {});
        veldranix::platform::ProcessArguments args (
            juce::StringArray { other.isNotEmpty() ? other : juce::String (VELDRANIX_EXECUTABLE) });
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        started = posix_spawn (&pid, args.program(), &actions, nullptr, args.argv(), envp.data()) == 0;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~Program()
    {
        if (! started)
            return;
        ::kill (pid, SIGTERM);
        for (int i = 0; i < 500; ++i)
        {
            int status = 0;
            if (::waitpid (pid, &status, WNOHANG) == pid)
                return;
            ::usleep (10000);
        }
        ::kill (pid, SIGKILL);
        int status = 0;
        ::waitpid (pid, &status, 0);
    }

    /** The voluntary context switches of every thread of the process so far, by thread name and id. */
    std::map<juce::String, long long> voluntarySwitches() const
    {
        std::map<juce::String, long long> switches;
        for (const auto& task :
             juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto lines = juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString());
            juce::String name;
            long long count = -1;
            for (const auto& line : lines)
            {
                if (line.startsWith ("Name:"))
                    name = line.fromFirstOccurrenceOf (":", false, false).trim();
                else if (line.startsWith ("voluntary_ctxt_switches:"))
                    count = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
            }
            if (count >= 0)
                switches[name + " " + task.getFileName()] = count;
        }
        return switches;
    }

    /** User and system time of the process so far, in seconds. */
    double cpuSeconds() const
    {
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        // After the name: state is field 3, utime field 14 and stime field 15 of the whole line.
        if (fields.size() < 13)
            return -1.0;
        const auto ticks = (double) sysconf (_SC_CLK_TCK);
        return (fields[11].getLargeIntValue() + fields[12].getLargeIntValue()) / ticks;
    }

    pid_t pid = 0;
    bool started = false;
};

double now() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

/** The program's mapped desktop window, once there is one. */
std::optional<xprobe::XTopWindow> programWindow()
{
    for (const auto& w : xprobe::topLevelWindows())
        if (w.mapped && w.name == "VELDRANIX" && w.bounds.w > 1)
            return w;
    return std::nullopt;
}

/** True when the window's area on the screen shows the mascot: its lemon hoodie. */
bool mascotDrawn (const xprobe::XRect& area)
{
    const auto rgb = xprobe::grabScreen (area);
    int lemon = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] > 200 && rgb[i + 1] > 180 && rgb[i + 2] < 140)
            ++lemon;
    return lemon > 200;
}

/** Seconds from the start of the program to the mascot's first frame on the screen; negative when it did not show
    within 30 s. */
double startToFirstPaint (bool nullDevice)
{
    FreshHome folders (nullDevice);
    const auto start = now();
    Program program (folders);
    if (! program.started)
        return -1.0;
    while (now() - start < 30.0)
    {
        if (const auto window = programWindow(); window.has_value() && mascotDrawn (window->bounds))
            return now() - start;
        ::usleep (5000);
    }
    return -1.0;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double loadAverage()
{
    return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
}

void BM_DesktopStartToFirstPaint (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("needs a display with a window manager");
        return;
    }

    std::vector<double> without, with;
    for (auto _ : state)
    {
        const auto a = startToFirstPaint (false);
        const auto b = startToFirstPaint (true);
        if (a < 0.0 || b < 0.0)
        {
            state.SkipWithError ("the mascot did not show within 30 s");
            return;
        }
        without.push_back (a);
        with.push_back (b);
        state.SetIterationTime (a + b);
    }

    const auto ratio = median (with) / median (without);
    state.counters["no_device_s"] = median (without);
    state.counters["null_device_s"] = median (with);
    state.counters["ratio"] = ratio;
    state.counters["load"] = loadAverage();
    if (ratio > 1.3)
        state.SkipWithError (("with the null device the first paint takes " + juce::String (ratio, 2)
                              + " times as long as without (goal: 1.3): " + juce::String (median (with), 2)
                              + " s against " + juce::String (median (without), 2) + " s, load "
                              + juce::String (loadAverage(), 1))
                                 .toRawUTF8());
}
BENCHMARK (BM_DesktopStartToFirstPaint)->UseManualTime()->Iterations (5)->Unit (benchmark::kSecond);

/** A live input for the program of a fresh home: the system's default device reads its audio from a pipe that a
    thread of the benchmark feeds with a sine at the pace of 44.1 kHz stereo floats (a device that delivers in real
    time), or, unpaced, ALSA's null device (it delivers as fast as it is read). */
struct LiveInput
{
    /** /0: a pipe fed at the pace of 44.1 kHz; /1: ALSA's unpaced null device; /2 and /3: a device that keeps time as
        a card does, in blocks of its own choice or only of 32 frames (1,378 a second). */
    LiveInput (const FreshHome& folders, int kind)
    {
        const auto config = folders.home.getChildFile (".asoundrc");
        const auto paced = kind != 1;
#ifdef VELDRANIX_PACED_ALSA_PLUGIN
        if (kind >= 2)
        {
            config.replaceWithText (juce::String ("pcm_type.veldranix_paced { lib \"") + VELDRANIX_PACED_ALSA_PLUGIN
                                    + "\" }\npcm.!default { type veldranix_paced" + (kind == 3 ? " period 32" : "")
                                    + " }\n");
            return;
        }
#endif
        if (! paced)
        {
            config.replaceWithText ("pcm.!default { type null }\n");
            return;
        }
        const auto pipe = folders.root.getChildFile ("input.pipe");
        ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600);
        fd = ::open (pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        config.replaceWithText ("pcm.!default { type file slave.pcm null file \"/dev/null\" infile \""
                                + pipe.getFullPathName() + "\" format raw }\n");
        feeder = std::thread ([this] { feed(); });
    }

    ~LiveInput()
    {
        stop = true;
        if (feeder.joinable())
            feeder.join();
        if (fd >= 0)
            ::close (fd);
    }

    void feed()
    {
        constexpr double rate = 44100.0;
        const auto start = now();
        long long framesFed = 0;
        double phase = 0.0;
        std::vector<float> frames;
        while (! stop.load())
        {
            const auto due = (long long) ((now() - start) * rate) - framesFed;
            frames.clear();
            for (long long i = 0; i < due; ++i)
            {
                const auto v = (float) (0.1 * std::sin (phase));
                phase += 2.0 * juce::MathConstants<double>::pi * 997.0 / rate;
                frames.push_back (v);
                frames.push_back (v);
            }
            if (! frames.empty())
                (void) ::write (fd, frames.data(), frames.size() * sizeof (float)); // a full pipe drops them
            framesFed += due;
            ::usleep (5000);
        }
    }

    int fd = -1;
    std::atomic<bool> stop { false };
    std::thread feeder;
};

/** What the idle program shows while it is measured. */
enum class Shown
{
    mascot,
    cards,
    settings
};

/** A mapped top-level window of the name, within the time. */
std::optional<xprobe::XTopWindow> waitForWindow (const std::string& name, double seconds)
{
    const auto start = now();
    while (now() - start < seconds)
    {
        for (const auto& w : xprobe::topLevelWindows())
            if (w.mapped && w.name == name)
                return w;
        ::usleep (20000);
    }
    return std::nullopt;
}

/** Opens the settings dialog as a user does: the pointer on the mascot's head unfolds the skill ring, a click on
    its first icon opens the menu and a click on "More Settings..." the dialog. False when it did not open. */
bool openSettings (const xprobe::XTopWindow& window)
{
    const auto mascot = juce::Rectangle<float> (0.0f, 0.0f, (float) window.bounds.w, (float) window.bounds.h);
    const auto head = SkillRingState::headCircle (mascot);
    const auto slot = SkillRingState::slotBounds (mascot, 0).getCentre();
    for (int attempt = 0; attempt < 6; ++attempt)
    {
        std::vector<unsigned long> before;
        for (const auto& w : xprobe::topLevelWindows())
            before.push_back (w.id);

        xprobe::movePointer (window.bounds.x + (int) head.cx, window.bounds.y + (int) head.cy);
        juce::Thread::sleep (150);
        xprobe::movePointer (window.bounds.x + (int) head.cx + 2, window.bounds.y + (int) head.cy + 1);
        juce::Thread::sleep (500 + 300 * attempt);
        xprobe::movePointer (window.bounds.x + (int) slot.x, window.bounds.y + (int) slot.y);
        juce::Thread::sleep (150);
        xprobe::clickButton (1);

        std::optional<xprobe::XTopWindow> menu;
        for (const auto start = now(); ! menu.has_value() && now() - start < 1.5; ::usleep (20000))
            for (const auto& w : xprobe::topLevelWindows())
                if (w.mapped && w.overrideRedirect && std::find (before.begin(), before.end(), w.id) == before.end())
                    menu = w;
        if (! menu.has_value())
            continue;

        // The menu ends "More Settings...", a separator and "Quit VELDRANIX", items of 22 pixels and a separator of 10.
        juce::Thread::sleep (400);
        const auto& m = menu->bounds;
        xprobe::movePointer (m.x + m.w / 2, m.y + m.h - 14 - 32);
        juce::Thread::sleep (250);
        xprobe::clickButton (1);
        if (waitForWindow ("VELDRANIX SETTINGS", 10.0).has_value())
            return true;
    }
    return false;
}

/** Waits for the program's window (and, with cards, clicks the mascot's head and waits for the eight cards; with
    the settings, opens the settings dialog), then lets it settle for 3 s. False when something did not show. */
bool showAndSettle (Shown shown, std::optional<xprobe::XTopWindow>& window)
{
    const auto withCards = shown == Shown::cards;
    const auto start = now();
    while (now() - start < 30.0 && ! ((window = programWindow()).has_value() && mascotDrawn (window->bounds)))
        ::usleep (20000);
    if (! window.has_value())
        return false;

    if (withCards)
    {
        // One click on the mascot's head starts the intro, which unfolds the eight cards around it.
        juce::Thread::sleep (1500);
        const auto head =
            SkillRingState::headCircle ({ 0.0f, 0.0f, (float) window->bounds.w, (float) window->bounds.h });
        const auto x = window->bounds.x + (int) head.cx, y = window->bounds.y + (int) head.cy;
        xprobe::movePointer (x - 1, y);
        juce::Thread::sleep (100);
        xprobe::movePointer (x, y);
        juce::Thread::sleep (100);
        xprobe::clickButton (1);
        juce::Thread::sleep (1000);
        // The pointer leaves the head, so that the skill ring closes again.
        xprobe::movePointer (5, 5);
        const auto grown = now();
        while (now() - grown < 15.0 && (! (window = programWindow()).has_value() || window->bounds.w < 500))
            ::usleep (50000);
        if (! window.has_value() || window->bounds.w < 500)
            return false;
    }

    if (shown == Shown::settings)
    {
        juce::Thread::sleep (1500);
        if (! openSettings (*window))
            return false;
        xprobe::movePointer (5, 5);
    }

    juce::Thread::sleep (3000);
    return true;
}

/** Starts the program in a fresh home, lets it settle as showAndSettle does and calls sample with it; false when
    the window or the cards did not show. */
bool whileIdle (Shown shown, const std::function<void (const Program&)>& sample)
{
    FreshHome folders (false);
    Program program (folders);
    std::optional<xprobe::XTopWindow> window;
    if (! showAndSettle (shown, window))
        return false;
    sample (program);
    return true;
}

void BM_DesktopIdleCpu (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("needs a display with a window manager");
        return;
    }

    const auto withCards = state.range (0) == 1;
    double share = 0.0;
    for (auto _ : state)
    {
        // Settled, then 30 s sampled.
        const auto sampled = whileIdle (withCards ? Shown::cards : Shown::mascot,
                                        [&] (const Program& program)
                                        {
            const auto cpu0 = program.cpuSeconds();
            const auto t0 = now();
            juce::Thread::sleep (30000);
            const auto cpu1 = program.cpuSeconds();
            const auto t1 = now();
            share = 100.0 * (cpu1 - cpu0) / (t1 - t0);
            state.SetIterationTime (t1 - t0);
        });
        if (! sampled)
        {
            state.SkipWithError ("the program's window or its cards did not show");
            return;
        }
    }

    state.counters["core_percent"] = share;
    state.counters["load"] = loadAverage();
    const auto goal = withCards ? 8.0 : 5.0;
    if (share > goal)
        state.SkipWithError (("idle, the program takes " + juce::String (share, 1) + " % of one core (goal: "
                              + juce::String (goal, 0) + " %), load " + juce::String (loadAverage(), 1))
                                 .toRawUTF8());
}
BENCHMARK (BM_DesktopIdleCpu)->Arg (0)->Arg (1)->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);

void BM_DesktopIdleWakeups (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("needs a display with a window manager");
        return;
    }

    const auto shown = (Shown) state.range (0);
    double perSecond = 0.0, busiest = 0.0;
    juce::String busiestName;
    juce::StringArray threads; // every thread that woke twice a second or more, busiest first
    for (auto _ : state)
    {
        const auto sampled = whileIdle (shown,
                                        [&] (const Program& program)
                                        {
            const auto before = program.voluntarySwitches();
            const auto t0 = now();
            juce::Thread::sleep (20000);
            const auto after = program.voluntarySwitches();
            const auto seconds = now() - t0;

            long long total = 0;
            std::vector<std::pair<double, juce::String>> rates;
            for (const auto& [thread, count] : after)
            {
                const auto it = before.find (thread);
                const auto woke = count - (it != before.end() ? it->second : 0);
                total += woke;
                rates.emplace_back ((double) woke / seconds, thread);
                if ((double) woke / seconds > busiest)
                {
                    busiest = (double) woke / seconds;
                    busiestName = thread;
                }
            }
            std::sort (rates.begin(), rates.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });
            for (const auto& [rate, thread] : rates)
                if (rate >= 2.0)
                    threads.add (thread.upToLastOccurrenceOf (" ", false, false) + " "
                                 + juce::String (juce::roundToInt (rate)));
            perSecond = (double) total / seconds;
            state.SetIterationTime (seconds);
        });
        if (! sampled)
        {
            state.SkipWithError ("the program's window, its cards or its settings dialog did not show");
            return;
        }
    }

    state.counters["wakeups_per_s"] = perSecond;
    state.counters["busiest_thread_per_s"] = busiest;
    state.counters["load"] = loadAverage();
    state.SetLabel (("threads a second: " + threads.joinIntoString (", ")).toStdString());
    if (perSecond > 150.0)
        state.SkipWithError (("idle, the program's threads wake " + juce::String (perSecond, 0)
                              + " times a second (goal: 150), busiest " + busiestName + " " + juce::String (busiest, 0)
                              + ", load " + juce::String (loadAverage(), 1))
                                 .toRawUTF8());
}
void BM_DesktopLiveInput (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("needs a display with a window manager");
        return;
    }

    const auto kind = (int) state.range (0);
    double messageThread = 0.0, all = 0.0, share = 0.0;
    for (auto _ : state)
    {
        FreshHome folders (false);
        LiveInput input (folders, kind);
        Program program (folders);
        std::optional<xprobe::XTopWindow> window;
        if (! showAndSettle (Shown::mascot, window))
        {
            state.SkipWithError ("the program's window did not show");
            return;
        }
        const auto mainThread = [&] (const std::map<juce::String, long long>& switches)
        {
            for (const auto& [thread, count] : switches)
                if (thread.endsWith (" " + juce::String (program.pid)))
                    return count;
            return 0LL;
        };
        const auto total = [] (const std::map<juce::String, long long>& switches)
        {
            long long sum = 0;
            for (const auto& entry : switches)
                sum += entry.second;
            return sum;
        };
        const auto before = program.voluntarySwitches();
        const auto cpu0 = program.cpuSeconds();
        const auto t0 = now();
        juce::Thread::sleep (20000);
        const auto after = program.voluntarySwitches();
        const auto cpu1 = program.cpuSeconds();
        const auto seconds = now() - t0;
        messageThread = (double) (mainThread (after) - mainThread (before)) / seconds;
        all = (double) (total (after) - total (before)) / seconds;
        share = 100.0 * (cpu1 - cpu0) / seconds;
        state.SetIterationTime (seconds);
    }

    state.counters["message_thread_wakeups_per_s"] = messageThread;
    state.counters["wakeups_per_s"] = all;
    state.counters["core_percent"] = share;
    state.counters["load"] = loadAverage();
    if (messageThread > 150.0)
        state.SkipWithError (("with a live input the message thread wakes " + juce::String (messageThread, 0)
                              + " times a second (goal: 150), all threads " + juce::String (all, 0) + ", "
                              + juce::String (share, 1) + " % of a core, load " + juce::String (loadAverage(), 1))
                                 .toRawUTF8());
}
BENCHMARK (BM_DesktopLiveInput)
    ->Arg (0)
    ->Arg (1)
    ->Arg (2)
    ->Arg (3)
    ->UseManualTime()
    ->Iterations (1)
    ->Unit (benchmark::kSecond);

BENCHMARK (BM_DesktopIdleWakeups)
    ->Arg (0)
    ->Arg (1)
    ->Arg (2)
    ->UseManualTime()
    ->Iterations (1)
    ->Unit (benchmark::kSecond);

/** Milliseconds from a SIGTERM to the end of the program of a fresh home, its mascot shown and settled: with no
    sound device (/0), with a live input (/1, the pipe fed at the pace of 44.1 kHz), or with a device slow to close
    (/2: its input a pipe that holds a moment of silence and is never fed again, so the system's audio thread waits
    in the device's read). Negative when the window did not show or the program did not end within 20 s. */
double termToEnd (int kind)
{
    FreshHome folders (false);
    std::optional<LiveInput> input;
    int stalled = -1;
    if (kind == 1)
    {
        input.emplace (folders, 0);
    }
    else if (kind == 2)
    {
        const auto pipe = folders.root.getChildFile ("input.pipe");
        ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600);
        stalled = ::open (pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        const std::vector<char> silence (65536, 0);
        (void) ::write (stalled, silence.data(), silence.size());
        folders.home.getChildFile (".asoundrc")
            .replaceWithText ("pcm.!default { type file slave.pcm null file \"/dev/null\" infile \""
                              + pipe.getFullPathName() + "\" format raw }\n");
    }

    Program program (folders);
    std::optional<xprobe::XTopWindow> window;
    if (! program.started || ! showAndSettle (Shown::mascot, window))
    {
        if (stalled >= 0)
            ::close (stalled);
        return -1.0;
    }
    // The slow device runs once it has read what the pipe held; then its read waits.
    for (int unread = 1, wait = 0; stalled >= 0 && unread > 0 && wait < 1000; ++wait)
        if (::ioctl (stalled, FIONREAD, &unread) != 0 || unread > 0)
            ::usleep (20000);

    const auto sent = now();
    ::kill (program.pid, SIGTERM);
    double took = -1.0;
    while (now() - sent < 20.0)
    {
        int status = 0;
        if (::waitpid (program.pid, &status, WNOHANG) == program.pid)
        {
            took = 1000.0 * (now() - sent);
            program.started = false; // ended: nothing left to end
            break;
        }
        ::usleep (2000);
    }
    if (stalled >= 0)
        ::close (stalled);
    return took;
}

/** The end of the program (the README promises 1.5 s): from a SIGTERM to the process's end, the window shown and
    settled. Reports the median and the longest of the iterations. Goal: the median within 1.5 s. */
void BM_DesktopQuit (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("needs a display with a window manager");
        return;
    }

    std::vector<double> ends;
    for (auto _ : state)
    {
        const auto took = termToEnd ((int) state.range (0));
        if (took < 0.0)
        {
            state.SkipWithError ("the program's window did not show, or the program did not end within 20 s");
            return;
        }
        ends.push_back (took);
        state.SetIterationTime (took / 1000.0);
    }

    const auto middle = median (ends);
    state.counters["quit_median_ms"] = middle;
    state.counters["quit_max_ms"] = *std::max_element (ends.begin(), ends.end());
    state.counters["load"] = loadAverage();
    if (middle > 1500.0)
        state.SkipWithError (("a SIGTERM ends the program in " + juce::String (juce::roundToInt (middle))
                              + " ms (goal: 1500), load " + juce::String (loadAverage(), 1))
                                 .toRawUTF8());
}
BENCHMARK (BM_DesktopQuit)->Arg (0)->Arg (1)->Arg (2)->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
} // namespace

#endif
