// What the job runner and the workspace hand the figures in the same way: a plug-in slot's rows,
// the time window of a spatial figure and the slots the displays show.

#include "audio_doctor/export/FigureSourceChoice.h"
#include "audio_doctor/export/FigureTimeWindow.h"
#include "audio_doctor/export/PluginSlotFigureInfo.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

TEST (PluginSlotFigureInfo, RowsOfAnEmptyAndALoadedSlot)
{
    HostedPlugin slot;
    EXPECT_FALSE (pluginSlotFigureInfo (slot, 64, 1.5, 6.0).loaded);

    slot.loaded = true;
    slot.description.name = "Gain";
    slot.description.pluginFormatName = "VST3";
    ChangedParameter drive;
    drive.name = "Drive";
    drive.displayValue = "+3";
    drive.normalizedValue = 0.75f;
    slot.changedParameters.push_back (drive);

    struct Case
    {
        double gainDb;
        bool gainRow;
        const char* text;
        float position;
    };

    const Case cases[] = {
        { 6.0, true, "+6.0 dB", 0.625f },
        { -40.0, true, "-24.0 dB", 0.0f }, // limited to the slider's range
        { 0.0004, false, "", 0.0f },       // under a thousandth of a dB: no row
        { -0.001, true, "0.0 dB", 0.5f - 0.001f / 48.0f },
        { 0.0, false, "", 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto info = pluginSlotFigureInfo (slot, 64, 1.5, c.gainDb);
        ASSERT_TRUE (info.loaded);
        EXPECT_EQ (info.name, "Gain");
        EXPECT_EQ (info.format, "VST3");
        EXPECT_EQ (info.latencySamples, 64);
        EXPECT_DOUBLE_EQ (info.tailSeconds, 1.5);
        ASSERT_EQ (info.parameters.size(), c.gainRow ? 2u : 1u) << c.gainDb;
        EXPECT_EQ (info.parameters[0].name, "Drive");
        EXPECT_EQ (info.parameters[0].valueText, "+3");

        if (c.gainRow)
        {
            EXPECT_EQ (info.parameters[1].name, "OUTPUT GAIN");
            EXPECT_EQ (info.parameters[1].valueText, c.text) << c.gainDb;
            EXPECT_NEAR (info.parameters[1].normalisedValue, c.position, 1e-6f) << c.gainDb;
        }
    }
}

TEST (FigureTimeWindow, WindowAroundATimePosition)
{
    // A 1 s timeline at 48 kHz with the position at its start: half = 0.085 x 0.5.
    auto w = computeFigureTimeWindow (0.0f, 1.0f, 48000.0);
    EXPECT_FLOAT_EQ (w.start, 0.0f);
    EXPECT_FLOAT_EQ (w.end, 0.0425f);
    EXPECT_EQ (w.analysisEnd, 0.0425f + static_cast<float> (1024.0 / 48000.0));

    // Long timelines cap the window at 0.42 s, and the window stays inside the timeline.
    w = computeFigureTimeWindow (100.0f, 100.0f, 44100.0);
    EXPECT_FLOAT_EQ (w.start, 100.0f - 0.21f);
    EXPECT_FLOAT_EQ (w.end, 100.0f);
    EXPECT_FLOAT_EQ (w.analysisEnd, 100.0f);

    EXPECT_FLOAT_EQ (layerFitCrystalHalfWindow (50.0f), 0.04f);
    EXPECT_FLOAT_EQ (layerFitCrystalHalfWindow (100.0f), 0.08f);
}

// The snapshot says which slot each display shows, so that a plug-in's legend row can take the colour of the display
// that shows its WET; a display without a slot says none.
TEST (FigureSourceChoice, DisplaySlotsTravelWithTheSnapshot)
{
    Asset dry, wet;
    std::array<const Asset*, numSourceSlots> sources {};
    sources[(size_t) dryA] = &dry;
    sources[(size_t) wetC] = &wet;

    FigureSourceChoice choice;
    choice.displaySlots = { wetC, dryA, -1 };

    FigureSnapshot snapshot;
    fillFigureSnapshotSources (snapshot, sources, choice, {});

    EXPECT_EQ (snapshot.displaySlots, (std::array<int, 3> { wetC, dryA, -1 }));
    EXPECT_EQ (snapshot.displayAssets[0], &wet);
    EXPECT_EQ (snapshot.displayLabels[0], juce::String ("WET C"));
    EXPECT_EQ (snapshot.displayAssets[2], nullptr);
}
