// Whole generated-signal jobs run in-process, their outputs read back by python3.

#include "JobTestSupport.h"

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::jobtest;

namespace
{
/** python3 check of a finished job: every JSON parses, every PNG's size, every CSV's header
        and field counts. Prints one line per file. */
const char* const inspectOutputs = R"PY(
import json, struct, csv, sys, os
out = sys.argv[1]
for root, dirs, files in os.walk(out):
    dirs.sort()
    for name in sorted(files):
        path = os.path.join(root, name)
        rel = os.path.relpath(path, out)
        data = open(path, 'rb').read()
        if name.endswith('.json'):
            json.loads(data.decode('utf-8'))
            print(rel, 'json', b'\n' in data)
        elif name.endswith('.png'):
            assert data[:8] == b'\x89PNG\r\n\x1a\n'
            w, h = struct.unpack('>II', data[16:24])
            print(rel, 'png', w, h)
        elif name.endswith('.csv'):
            text = data.decode('utf-8')
            assert text.endswith('\r\n') and '\n' not in text.replace('\r\n', '')
            rows = list(csv.reader(text.splitlines()))
            widths = set(len(r) for r in rows)
            print(rel, 'csv', len(widths) == 1, len(rows) > 1)
        else:
            print(rel, 'other')
)PY";

juce::StringArray inspect (const juce::File& outDir)
{
    return juce::StringArray::fromLines (python (inspectOutputs, { outDir.getFullPathName() }));
}
} // namespace

TEST (JobEndToEnd, GeneratedSignalJobWithViews)
{
    const auto folder = freshFolder ("e2e-views");
    const auto run = runJobText (folder, R"({
        "sessionId": "take.final",
        "sources": {
            "dryA": {"generateSignal": {"type": "shot_impact", "seconds": 1.0}},
            "dryB": {"generateSignal": {"type": "sine", "frequencyHz": 440, "seconds": 0.75}}
        },
        "displaySlots": ["dryA", "dryB"],
        "views": ["reverb_space", "Spectrum", "spatial_image", "layer_fit_fusion"],
        "export": {"preset": "academic", "width": 900, "height": 500}
    })");

    ASSERT_TRUE (run.ok) << run.text;
    EXPECT_EQ (keysOf (run.response),
               juce::StringArray ({ "schemaVersion", "status", "jobPath", "sessionId", "outDir", "figures",
                                    "thesisFigures", "data", "manifest", "appendixTable", "summary", "notes" }));

    // 900 x 500 is below the smallest legible size: every view is raised to 1280 x 720, and the notes say so
    const auto* notes = run.response["notes"].getArray();
    ASSERT_NE (notes, nullptr);
    ASSERT_EQ (notes->size(), 4);
    EXPECT_EQ ((*notes)[0].toString(),
               "reverb_space: 900x500 raised to 1280x720, the smallest size that prints this figure legibly");
    EXPECT_EQ (run.get ("status"), "ok");
    const auto outDir = run.outDir();
    EXPECT_EQ (outDir, folder.getChildFile ("AudioDoctor_Job_Exports/take.final"));

    // View figures in view order, named session_view_preset, at the export size.
    juce::StringArray figures;
    for (const auto& f : *run.response["figures"].getArray())
        figures.add (f.toString());
    const juce::StringArray expectedViews { "take.final_reverb_space_academic.png", "take.final_spectrum_academic.png",
                                            "take.final_spatial_image_academic.png",
                                            "take.final_layer_fit_fusion_academic.png" };
    for (int i = 0; i < expectedViews.size(); ++i)
        EXPECT_EQ (figures[i], outDir.getChildFile ("figures/" + expectedViews[i]).getFullPathName());

    EXPECT_EQ (run.get ("manifest"), outDir.getChildFile ("manifest.json").getFullPathName());
    EXPECT_EQ (run.get ("appendixTable"), outDir.getChildFile ("appendix_table.csv").getFullPathName());
    EXPECT_EQ (run.get ("summary"), outDir.getChildFile ("job_summary.md").getFullPathName());

    // Data files: written in the data folder, in the listed order, the first ones for DRY A as "dry".
    juce::StringArray data;
    for (const auto& f : *run.response["data"].getArray())
        data.add (f.toString());
    ASSERT_FALSE (data.isEmpty());
    EXPECT_TRUE (juce::File (data[0]).getFileName().startsWith ("dry_")) << data[0];
    for (const auto& d : data)
    {
        EXPECT_EQ (juce::File (d).getParentDirectory(), outDir.getChildFile ("data"));
        EXPECT_TRUE (juce::File (d).existsAsFile()) << d;
    }
    EXPECT_TRUE (data.contains (
        outDir.getChildFile ("data/display2_vs_display1_apparent_attenuation_seconds_delta_db.csv").getFullPathName()));
    EXPECT_FALSE (data.joinIntoString (" ").contains ("wetA_")); // no WET sources: no WET files
    EXPECT_FALSE (data.joinIntoString (" ").contains ("display3_"));
    EXPECT_FALSE (outDir.getChildFile ("derived_audio").exists());

    // Exactly the entries of the output folder.
    juce::StringArray entries;
    for (const auto& f : outDir.findChildFiles (juce::File::findFilesAndDirectories, false))
        entries.add (f.getFileName());
    entries.sort (false);
    EXPECT_EQ (entries, juce::StringArray ({ "appendix_table.csv", "data", "figures", "job_summary.md", "manifest.json",
                                             "response.json" }));
    EXPECT_EQ (outDir.getChildFile ("figures").getNumberOfChildFiles (juce::File::findFiles), expectedViews.size());
    EXPECT_EQ (outDir.getChildFile ("data").getNumberOfChildFiles (juce::File::findFiles), data.size());

    // Data files in writing order: the sources ("dry" = DRY A again), the display positions, the
    // attenuation of display 2 against display 1, then one layer-fit set per distinct figure type.
    const juce::StringArray groups { "dry",
                                     "dryA",
                                     "dryB",
                                     "display1",
                                     "display2",
                                     "display2_vs_display1",
                                     "layer_fit_fusion",
                                     "layer_fit_fusion_spatial_image",
                                     "layer_fit_fusion_critical_band_terrain" };
    juce::StringArray order;
    for (const auto& d : data)
    {
        juce::String best;
        for (const auto& g : groups)
            if (juce::File (d).getFileName().startsWith (g + "_") && g.length() > best.length())
                best = g;
        if (order.isEmpty() || order.strings.getLast() != best)
            order.add (best);
    }
    EXPECT_EQ (order, groups) << order.joinIntoString (", ");

    // Independent read-back.
    const auto lines = inspect (outDir);
    EXPECT_TRUE (lines.contains ("response.json json False")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("manifest.json json False"));
    for (const auto& view : expectedViews)
        EXPECT_TRUE (lines.contains ("figures/" + view + " png 1280 720")) << view;
    int csvCount = 0;
    for (const auto& line : lines)
        if (line.contains (" csv "))
        {
            ++csvCount;
            if (! line.startsWith ("appendix_table.csv"))
            {
                EXPECT_TRUE (line.endsWith ("csv True True")) << line;
            }
        }
    EXPECT_EQ (csvCount, data.size() + 1); // the data files and the appendix table

    // response.json equals the text handed back.
    EXPECT_EQ (outDir.getChildFile ("response.json").loadFileAsString(), run.text);
}

TEST (JobEndToEnd, DefaultJobWritesOneReverbSpaceFigureAtDefaultSize)
{
    const auto folder = freshFolder ("e2e-default");
    const auto run =
        runJobText (folder, "{\"sessionId\": \"plain\", \"generateSignal\": " + quickSignal ("tail_decay", 0.5) + "}");
    ASSERT_TRUE (run.ok) << run.text;
    ASSERT_EQ (run.response["figures"].size(), 1);
    EXPECT_EQ (juce::File (run.response["figures"][0].toString()).getFileName(), "plain_reverb_space_ui_dark.png");
    EXPECT_TRUE (inspect (run.outDir()).contains ("figures/plain_reverb_space_ui_dark.png png 1800 900"));

    // The job-level layer-fit set is written even though no view asks for a layer-fit figure.
    bool layerFitFiles = false;
    for (const auto& d : *run.response["data"].getArray())
        layerFitFiles = layerFitFiles || juce::File (d.toString()).getFileName().startsWith ("layer_fit_fusion_");
    EXPECT_TRUE (layerFitFiles);

    // A second run with the same session overwrites the files in place.
    const auto again =
        runJobText (folder, "{\"sessionId\": \"plain\", \"generateSignal\": " + quickSignal ("tail_decay", 0.5) + "}");
    EXPECT_TRUE (again.ok) << again.text;
    EXPECT_EQ (again.response["figures"].size(), 1);
}
