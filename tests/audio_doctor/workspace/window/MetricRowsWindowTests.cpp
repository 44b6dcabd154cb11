// The metric rows under the workspace's charts in a real window: with a ZamVerb render beside two DRYs (long
// group-delay and dynamics lines) and changed parameters, every row shows all of its items in every view at the
// default size and at the least one, as screenshots in test-output/workspace for review.

#include "tests/audio_doctor/workspace/WorkspaceTestSources.h"
#include "tests/audio_doctor/workspace/window/WorkspaceWindowSupport.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::test;

TEST (MetricRowsWindow, EveryRowIsWholeInEveryViewAtTheDefaultAndTheLeastSize)
{
    struct Size
    {
        int width, height;
        const char* name;
    };
    // the content of the window at its default size, and at its least size (980 x 650 with its 36 px title bar)
    const Size sizes[] = { { 1080, 820, "default" }, { 980, 614, "least" } };
    const AnalysisView views[] = { AnalysisView::spectrum,    AnalysisView::envelope,    AnalysisView::groupDelay,
                                   AnalysisView::spectrogram, AnalysisView::reverbSpace, AnalysisView::dynamics };

    for (const auto& size : sizes)
    {
        WorkspaceWindow w (size.width, size.height);
        auto& state = w.content->getState();
        juce::String error;
        ASSERT_TRUE (loadReviewSources (state, true, error)) << error;

        // changed parameters make the plug-in's legend row long too
        for (auto* parameter : state.hostedPlugins[pluginA].instance->getParameters())
            parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.13f : 0.87f);
        w.content->updateButtonStates();
        w.content->updatePluginsLabel();

        for (const auto view : views)
        {
            w.find<juce::ComboBox> ("viewBox").setSelectedId ((int) view, juce::sendNotificationSync);
            WorkspaceWindow::settle (60);
            const auto image = w.snapshot(); // paints the window as it is now
            const juce::String name =
                juce::String ("metric_rows_") + size.name + "_view_" + juce::String ((int) view) + ".png";
            saveScreenshot (image, name);
            SCOPED_TRACE (name.toStdString());

            const auto& shown = w.content->getMetricsShown();
            EXPECT_TRUE (shown.everyLineShown) << "a row has fewer lines than its items need";
            ASSERT_FALSE (shown.lines.empty());

            const auto bounds = w.content->getLocalBounds().toFloat();
            for (size_t i = 0; i < shown.lines.size(); ++i)
            {
                const auto& line = shown.lines[i];
                EXPECT_LE (line.width, line.box.getWidth()) << "cut: \"" << line.text << "\"";
                EXPECT_GE (line.box.getHeight(), 14.0f) << line.text;
                EXPECT_TRUE (bounds.contains (line.box)) << line.text << " at " << line.box.toString();

                // the text as drawn (its own width) overlaps no other line
                const auto inked = line.box.withWidth (line.width);
                for (size_t j = i + 1; j < shown.lines.size(); ++j)
                    EXPECT_FALSE (inked.intersects (shown.lines[j].box.withWidth (shown.lines[j].width)))
                        << "\"" << line.text << "\" over \"" << shown.lines[j].text << "\"";
            }

            // every item of every source's lines is on a line of its own row, however the row was broken
            juce::StringArray drawn;
            for (const auto& line : shown.lines)
                drawn.add (line.text);
            const auto joined = drawn.joinIntoString (" | ");
            for (int p = 0; p < 3; ++p)
                if (const auto* asset = w.content->getDisplayAsset (p))
                {
                    const auto label = sourceSlotLabel (state.displaySlots[(size_t) p]);
                    auto items = juce::StringArray::fromTokens (MetricsPanel::sourceLine (*asset, label), "|", "");
                    items.addArray (juce::StringArray::fromTokens (
                        MetricsPanel::detailLine (view, *asset, label, w.content->getDisplayAsset (0),
                                                  w.content->getFrequencyView()),
                        "|", ""));
                    for (const auto& item : items)
                        EXPECT_TRUE (joined.contains (item.trim())) << label << ": \"" << item << "\" is not shown";
                }
        }
    }
}
