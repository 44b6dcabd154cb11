// The Spectrogram and Reverb charts of a 2 s source beside an hour-long one, in a real window under Xvfb: each
// source's spectrogram panel and decay curve spans its own length rather than the 2 s one being squeezed against the
// left edge of the hour's axis, flat and in 2.5D. Screenshots in test-output/workspace in both themes.

#include "ScreenGrab.h"
#include "WorkspaceWindowRig.h"
#include "tests/audio_doctor/workspace/WorkspaceWork.h"
#include "tests/common/UniqueTempFolder.h"

#include "audio_doctor/workspace/AnalysisCharts.h"
#include "audio_doctor/workspace/state/AnalysisChartInputs.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::test;

namespace
{
/** A sound made with sox in that format from its effects, deleted with the folder. */
juce::File soxSound (const juce::File& folder, const juce::String& name, const juce::StringArray& format,
                     const juce::StringArray& effects)
{
    const auto file = folder.getChildFile (name);
    juce::StringArray command { "sox", "-n" };
    command.addArray (format);
    command.add (file.getFullPathName());
    command.addArray (effects);
    juce::ChildProcess sox;
    if (sox.start (command))
        sox.waitForProcessToFinish (600000);
    return file;
}
} // namespace

TEST (ChartTimeAxesWindow, ATwoSecondSourceBesideAnHourSpansItsOwnLength)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("veldranix_chart_time_axes_");
    // 2 s of pink noise dying away over its second half, and an hour of pink noise (mono 8 kHz, to keep it light).
    const auto shortFile = soxSound (folder, "burst_2s.wav", { "-r", "48000", "-c", "2", "-b", "16" },
                                     { "synth", "2", "pinknoise", "fade", "q", "0", "2", "1", "gain", "-6" });
    const auto hourFile = soxSound (folder, "pink_60min.wav", { "-r", "8000", "-c", "1", "-b", "16" },
                                    { "synth", "3600", "pinknoise", "gain", "-12" });

    {
        WorkspaceWindowRig rig;
        auto& content = *rig.content;
        ASSERT_TRUE (loadAndWait (content, shortFile, dryA));
        ASSERT_TRUE (pumpWorkUntil ([&] { return ! content.isWorking(); }, 600000));
        std::optional<bool> loaded;
        ASSERT_TRUE (content.loadFileIntoSlot (hourFile, dryB, [&loaded] (bool ok) { loaded = ok; }));
        ASSERT_TRUE (pumpWorkUntil ([&] { return loaded.has_value(); }, 900000));
        ASSERT_TRUE (loaded.value_or (false)) << content.getStatusText();

        auto& state = content.getState();
        state.displaySlots = { dryA, dryB, wetB };
        const auto inputs = AnalysisChartInputs::fromState (state, AnalysisViewZoom());
        ASSERT_EQ (inputs.assets[0], state.getSource (dryA));
        ASSERT_EQ (inputs.assets[1], state.getSource (dryB));
        EXPECT_NEAR (inputs.assets[1]->stats.durationSeconds, 3600.0, 0.01);
        EXPECT_FALSE (AnalysisCharts::decayCurvesShareTimeAxis (inputs.assets));

        for (const int theme : { 1, 2 })
            for (const bool projection : { false, true })
            {
                rig.find<juce::ComboBox> ("themeBox").setSelectedId (theme, juce::sendNotificationSync);
                for (const auto& [view, name] : { std::pair { AnalysisView::spectrogram, "spectrogram" },
                                                  std::pair { AnalysisView::reverbSpace, "reverb" } })
                {
                    rig.find<juce::ComboBox> ("viewBox").setSelectedId ((int) view, juce::sendNotificationSync);
                    if (state.terrainProjectionEnabled != projection)
                        rig.find<juce::TextButton> ("projectionButton").triggerClick();
                    content.repaint();
                    settle (150);
                    // the 2.5D view is a figure drawn on the worker: it is waited for
                    ASSERT_TRUE (pumpWorkUntil ([&] { return ! content.isDrawingFigure(); }, 600000));
                    settle (150);
                    EXPECT_EQ (state.drawsFigureInAnalysisArea(), projection);
                    save (veldranix::test::grabScreenOf (*rig.window),
                          juce::String ("chart_time_axes_2s_beside_60min_") + name + (projection ? "_2_5d" : "")
                              + (theme == 1 ? "_dark" : "_light") + ".png");
                }
            }
    }
    folder.deleteRecursively();
}
