// The source step: imports, generated signals, selections, edits and display slots.

#include "JobTestSupport.h"

#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/WorkPool.h"
#include "audio_doctor/export/SourceDataFiles.h"
#include "audio_doctor/jobs/JobSources.h"

#include <map>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::jobtest;

namespace
{
/** A 48 kHz stereo WAV of the given length holding a ramp, written with the engine's writer. */
juce::File writeRampWav (const juce::File& file, int samples, double rate = 48000.0)
{
    // The channels get sines of different height and step (0.5 at 0.01 radians per sample, 0.25 at
    // 0.013), so a test that reads both channels can tell them apart and a sample taken from a
    // wrong offset differs from the expected one.
    juce::AudioBuffer<float> buffer (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        buffer.setSample (0, i, 0.5f * std::sin (0.01f * (float) i));
        buffer.setSample (1, i, 0.25f * std::sin (0.013f * (float) i));
    }
    juce::String error;
    // A failed write marks the test as failed but does not stop it, since an ASSERT cannot be used
    // in a function that returns a value. The caller still gets the file and goes on to its own
    // checks.
    EXPECT_TRUE (writeAssetWav (file, buffer, rate, error)) << error;
    return file;
}

/** Runs the source step only. */
struct SourceStep
{
    // The pointers that asset() hands out come from this runner, so a test keeps its step alive
    // for as long as it reads them.
    AudioDoctorJobRunner runner;
    bool ok = false;

    // The job text goes to the runner already parsed, and no job.json is written here. Its path
    // still matters, because its folder is where relative source paths are looked up first. The
    // constructor cannot return a result, so the outcome of the load is kept in ok for the test to
    // check before it reads an asset.
    SourceStep (const juce::File& folder, const juce::String& jobText)
    {
        const auto out = folder.getChildFile ("out");
        out.createDirectory();
        runner.beginJob (juce::JSON::parse (jobText), folder.getChildFile ("job.json"), out);
        ok = runner.loadSources();
    }

    juce::String error() const { return runner.getError(); }
    const Asset* asset (int index) const { return runner.getAsset (index); }
};

juce::String soxi (const juce::String& option, const juce::File& file)
{
    juce::String out;
    // Error output is merged into the result and the exit code is ignored, so when the tool is
    // missing or rejects the file, its message appears as the unexpected value in the failed
    // comparison.
    runCommand ("soxi " + option + " " + file.getFullPathName().quoted() + " 2>&1", out);
    return out.trim();
}
} // namespace

TEST (JobSources, ImportFailuresNameTheSlotAndTheCause)
{
    // The folder holds one readable WAV and one text file with a WAV name. The name missing.wav is
    // never created, which keeps "does not exist" and "unreadable" apart as causes.
    const auto folder = freshFolder ("source-errors");
    folder.getChildFile ("text.wav").replaceWithText ("not audio at all");
    writeRampWav (folder.getChildFile ("good.wav"), 4800);

    struct Case
    {
        juce::String job;
        juce::String error;
    };
    // The third case has two bad slots and expects only dryB's error, so loading stops at the
    // first failing slot. An empty dry.path counts as no source at all. A "sources" key puts the
    // job under the schemaVersion 2 rules even when it is an array, and a usable dryB does not
    // stand in for an empty dryA. In the last case an edit from 5 s to 6 s of a 0.2 s signal
    // leaves nothing, which is an error, whereas a selection outside its file is ignored.
    const Case cases[] = {
        { "{\"sources\": {\"dryA\": {\"path\": \"missing.wav\"}}}",
          "dryA import failed: The audio file does not exist." },
        { "{\"sources\": {\"dryA\": {\"path\": \"text.wav\"}}}",
          "dryA import failed: Unsupported or unreadable audio file." },
        { "{\"sources\": {\"dryA\": {\"path\": \"good.wav\"}, \"dryB\": {\"path\": \"text.wav\"}, \"dryC\": {\"path\": "
          "\"missing.wav\"}}}",
          "dryB import failed: Unsupported or unreadable audio file." },
        { "{\"sources\": {\"dryA\": {\"path\": \"" + folder.getFullPathName() + "\"}}}",
          "dryA import failed: The audio file is a folder, not a file." },
        { "{\"dry\": {\"path\": \"text.wav\"}}", "Dry import failed: Unsupported or unreadable audio file." },
        { "{\"dry\": {\"path\": \"\"}}", "Job needs dry.path or generateSignal." },
        { "{}", "Job needs dry.path or generateSignal." },
        { "{\"sources\": []}", "sources.dryA is required for schemaVersion 2 jobs." },
        { "{\"sources\": {\"dryA\": \"kick.wav\"}}", "sources.dryA is required for schemaVersion 2 jobs." },
        { "{\"sources\": {\"dryA\": {}, \"dryB\": {\"generateSignal\": {}}}}",
          "sources.dryA is required for schemaVersion 2 jobs." },
        { "{\"sources\": {\"dryA\": {\"generateSignal\": {\"seconds\": 0.2}, \"edits\": {\"start\": 5, \"end\": 6}}}}",
          "Dry edit failed: Edit produced empty asset for DRY A" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.job.toStdString());
        SourceStep step (folder, c.job);
        EXPECT_FALSE (step.ok);
        EXPECT_EQ (step.error(), c.error);
    }

    // The same through a whole run: response.json written, exit false, "error" last.
    const auto run =
        runJobText (folder, "{\"sessionId\": \"e\", \"sources\": {\"dryA\": {\"path\": \"missing.wav\"}}}");
    EXPECT_FALSE (run.ok);
    EXPECT_EQ (keysOf (run.response).strings.getLast(), "error");
    // The file must hold the very text the run returned. Its folder is read from the response's
    // own "outDir", so a failed run has to report that key too.
    EXPECT_EQ (run.outDir().getChildFile ("response.json").loadFileAsString(), run.text);
}

TEST (JobSources, RelativePathsResolveAgainstTheJobFolder)
{
    const auto folder = freshFolder ("source-relative");
    const auto jobs = folder.getChildFile ("jobs");
    writeRampWav (jobs.getChildFile ("audio/kick.wav"), 4800);
    // This file lies in the parent of the job folder, so it can be found only through the working
    // folder set below.
    writeRampWav (folder.getChildFile ("cwd-only.wav"), 2400);

    // The working folder belongs to the whole process, so it is saved here to be put back for the
    // other tests.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();

    // The value of dryB's path carries literal quote characters around the name, as a pasted path
    // may. The source path expected below has none, so they must be stripped before the lookup.
    SourceStep step (
        jobs,
        "{\"sources\": {\"dryA\": {\"path\": \"audio/kick.wav\"}, \"dryB\": {\"path\": \"\\\"cwd-only.wav\\\"\"}}}");
    // This comes before the first ASSERT, which would leave the test early on failure and keep the
    // changed working folder in place.
    previous.setAsCurrentWorkingDirectory();

    ASSERT_TRUE (step.ok) << step.error();
    EXPECT_EQ (step.asset (0)->name, "DRYA kick.wav");
    EXPECT_EQ (step.asset (0)->sourcePath, jobs.getChildFile ("audio/kick.wav").getFullPathName());
    // Only when the job folder holds nothing of that name does the working folder count.
    EXPECT_EQ (step.asset (1)->sourcePath, folder.getChildFile ("cwd-only.wav").getFullPathName());
}

TEST (JobSources, SelectionKeepsExactlyTheSelectedSamples)
{
    const auto folder = freshFolder ("source-selection");
    // At 48 kHz, 96000 samples are exactly 2 s, the length against which the selections below are
    // measured.
    writeRampWav (folder.getChildFile ("ramp.wav"), 96000);

    SourceStep step (
        folder, "{\"sources\": {\"dryA\": {\"path\": \"ramp.wav\", \"selection\": {\"start\": 0.5, \"end\": 1.25}}}}");
    ASSERT_TRUE (step.ok) << step.error();
    const auto* a = step.asset (0);
    // The range from 0.5 s to 1.25 s is 0.75 s, and 0.75 * 48000 = 36000 samples.
    EXPECT_EQ (a->buffer.getNumSamples(), 36000);
    EXPECT_EQ (a->name, "DRYA ramp.wav selection");
    EXPECT_TRUE (a->editMetadata.valid);
    EXPECT_DOUBLE_EQ (a->editMetadata.trimStartSeconds, 0.5);
    EXPECT_DOUBLE_EQ (a->editMetadata.trimEndSeconds, 1.25);

    // Against the file itself: sample 24000 of the original is the first kept sample.
    Asset original;
    juce::String error;
    // The comparison uses the file as loaded, not the buffer it was written from, so rounding in
    // the WAV format is the same on both sides and exact equality can be required.
    ASSERT_TRUE (loadAudioFileAsset (folder.getChildFile ("ramp.wav"), original, error));
    EXPECT_EQ (a->buffer.getSample (0, 0), original.buffer.getSample (0, 24000));
    // The end is exclusive: 1.25 s is sample 60000, so the last one kept is 59999, at index 59999
    // - 24000 = 35999 of the selection.
    EXPECT_EQ (a->buffer.getSample (1, 35999), original.buffer.getSample (1, 59999));

    struct Case
    {
        const char* selection;
        int samples;
        bool renamed;
    };
    // A start below zero is clamped to 0, so -2 to 0.5 keeps 0.5 s or 24000 samples, and a missing
    // end means the end of the file, so 1.5 onwards also keeps 24000. A reversed range, a range
    // wholly past the end, or a value that is not an object leaves the file whole. A range that
    // covers the whole file after clamping, even with an end of 1e300, does not count as a
    // selection and adds no suffix to the name.
    const Case cases[] = {
        { "{\"start\": 1, \"end\": 0.5}", 96000, false },
        { "{\"start\": -2, \"end\": 0.5}", 24000, true },
        { "{\"start\": 1.5}", 24000, true },
        { "{\"start\": 0, \"end\": 2}", 96000, false },
        { "{\"start\": 0, \"end\": 1e300}", 96000, false },
        { "{\"start\": 5, \"end\": 6}", 96000, false },
        { "[]", 96000, false },
        { "\"0.5\"", 96000, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selection);
        SourceStep s (folder, juce::String ("{\"sources\": {\"dryA\": {\"path\": \"ramp.wav\", \"selection\": ")
                                  + c.selection + "}}}");
        ASSERT_TRUE (s.ok);
        EXPECT_EQ (s.asset (0)->buffer.getNumSamples(), c.samples);
        EXPECT_EQ (s.asset (0)->name.endsWith (" selection"), c.renamed);
    }
}

TEST (JobSources, DerivedWavOfASelectionWithFadesHasExactlyTheSelectedFrames)
{
    const auto folder = freshFolder ("source-derived");
    writeRampWav (folder.getChildFile ("ramp.wav"), 96000);

    // dryB is written before dryA in the job text but is still read as asset 1 below, so the slot
    // name sets the index and not the order of the keys. dryA is there because a job with
    // "sources" is refused without it.
    SourceStep step (
        folder, "{\"sources\": {\"dryB\": {\"path\": \"ramp.wav\", \"selection\": {\"start\": 0.25, \"end\": 1.0}, "
                "\"edits\": {\"start\": 0.1, \"end\": 0.6, \"fadeInMs\": 20, \"fadeOutMs\": 50}}, "
                "\"dryA\": {\"generateSignal\": {\"seconds\": 0.2}}}}");
    ASSERT_TRUE (step.ok) << step.error();

    const auto* b = step.asset (1);
    ASSERT_NE (b, nullptr);
    // The suffixes follow the order of the work: the selection is cut first, and the edit's times
    // count from the start of that cut.
    EXPECT_EQ (b->name, "DRYB ramp.wav selection edit");
    // Selection: 36000 frames (0.25 s .. 1.0 s); edit: 0.1 s .. 0.6 s of those = 24000 frames.
    EXPECT_EQ (b->buffer.getNumSamples(), 24000);

    // After an edit the asset's source path is the newly written file and no longer ramp.wav.
    const juce::File derived (b->sourcePath);
    EXPECT_EQ (derived.getParentDirectory(), folder.getChildFile ("out/derived_audio"));
    EXPECT_TRUE (derived.getFileName().startsWith ("dry_b_derived_")) << derived.getFileName();
    // An outside tool reads the header, so an error shared by the engine's own writer and reader
    // cannot hide. The sample count is per channel, hence 24000 for a stereo file.
    EXPECT_EQ (soxi ("-s", derived), "24000");
    EXPECT_EQ (soxi ("-r", derived), "48000");
    EXPECT_EQ (soxi ("-c", derived), "2");
    EXPECT_EQ (soxi ("-b", derived), "24");

    // No edit object: no derived_audio folder.
    const auto plain = freshFolder ("source-derived-none");
    SourceStep none (plain, "{\"generateSignal\": {\"seconds\": 0.2}}");
    ASSERT_TRUE (none.ok);
    // This must be checked before the next step, which runs an edit in the same folder.
    EXPECT_FALSE (plain.getChildFile ("out/derived_audio").exists());

    // An "edits" array is an edit without keys: marked as edited, nothing trimmed.
    SourceStep arrayEdit (plain, "{\"sources\": {\"dryA\": {\"generateSignal\": {\"seconds\": 0.2}, \"edits\": []}}}");
    ASSERT_TRUE (arrayEdit.ok) << arrayEdit.error();
    EXPECT_TRUE (arrayEdit.asset (0)->name.endsWith (" edit"));
    // The whole signal is kept: 0.2 s * 48000 = 9600 samples.
    EXPECT_EQ (arrayEdit.asset (0)->buffer.getNumSamples(), 9600);
}

TEST (JobSources, SignalSettingsPrecedence)
{
    struct Case
    {
        const char* signal;
        double levelDb;
        int harmonics;
        double seconds;
    };
    // The key "levelDb" is looked up before "level", and within "levelDb" the one in "params"
    // wins: a root levelDb of -3 beats params.level of -20 but loses to params.levelDb of -1.
    // "harmonicCount" wins over "harmonics". The type ignores case, and a sweep lasts 6 s by
    // default where the others here last 2 s. Seconds may be given as text. A harmonic count of
    // 1e300 ends at the largest int, 2147483647, instead of overflowing in the conversion.
    const Case cases[] = {
        { "{\"level\": -12, \"levelDb\": -3}", -3, 6, 2 },
        { "{\"params\": {\"level\": -20}, \"levelDb\": -3}", -3, 6, 2 },
        { "{\"params\": {\"levelDb\": -1}, \"levelDb\": -3, \"level\": -9}", -1, 6, 2 },
        { "{\"harmonics\": 5.5}", -6, 6, 2 },
        { "{\"harmonicCount\": 3, \"harmonics\": 10}", -6, 3, 2 },
        { "{\"type\": \"SWEEP\"}", -6, 6, 6 },
        { "{\"type\": \"sine\", \"seconds\": \"1.5\"}", -6, 6, 1.5 },
        { "{\"harmonicCount\": 1e300, \"seed\": -1e300, \"channels\": 1e20}", -6, 2147483647, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.signal);
        const auto spec = readJobSignalSpec (juce::JSON::parse (c.signal));
        EXPECT_DOUBLE_EQ (spec.levelDb, c.levelDb);
        EXPECT_EQ (spec.harmonicCount, c.harmonics);
        EXPECT_DOUBLE_EQ (spec.seconds, c.seconds);
    }

    // An array as the signal object generates the default impulse of 2 s.
    const auto folder = freshFolder ("source-signal");
    SourceStep step (folder, "{\"generateSignal\": []}");
    ASSERT_TRUE (step.ok);
    EXPECT_EQ (step.asset (0)->buffer.getNumSamples(), 96000);
    EXPECT_TRUE (step.asset (0)->generated);
    // A source given at the root of the job, outside "sources", gets no slot prefix in its name.
    EXPECT_FALSE (step.asset (0)->name.startsWith ("DRYA"));
}

TEST (JobSources, DisplaySlots)
{
    const auto folder = freshFolder ("source-display");
    struct Case
    {
        const char* slots;
        const char* a;
        const char* b;
        const char* c;
    };
    // The defaults are dryA, wetA, wetB, and a position keeps its default when no entry names it
    // or the entry is unknown. Plain names fill positions in order, a fourth is dropped and
    // repeats are kept. "slot" counts from 1 and is clamped to 1..3, so 1e300 puts dryB in the
    // third position and -5 puts dryC in the first. An object in place of the array changes
    // nothing.
    const Case cases[] = {
        { "[\"wet a\", \"DRY B\"]", "wetA", "dryB", "wetB" },
        { "[{\"slot\": 3, \"source\": \"dryC\"}]", "dryA", "wetA", "dryC" },
        { "[\"nothing\", \"plugin-c\"]", "dryA", "wetC", "wetB" },
        { "[\"dryA\", \"dryA\", \"dryA\", \"dryB\"]", "dryA", "dryA", "dryA" },
        { "[{\"slot\": 1e300, \"source\": \"dryB\"}, {\"slot\": -5, \"source\": \"dryC\"}]", "dryC", "wetA", "dryB" },
        { "{\"0\": \"dryB\"}", "dryA", "wetA", "wetB" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slots);
        // Only dryA has audio in these jobs, so the slots are settled by name alone, whether or
        // not the named source holds anything.
        SourceStep step (folder,
                         juce::String ("{\"generateSignal\": {\"seconds\": 0.1}, \"displaySlots\": ") + c.slots + "}");
        ASSERT_TRUE (step.ok);
        EXPECT_EQ (step.runner.getDisplaySlots()[0], c.a);
        EXPECT_EQ (step.runner.getDisplaySlots()[1], c.b);
        EXPECT_EQ (step.runner.getDisplaySlots()[2], c.c);
    }
}

TEST (JobSources, SelectionThenEditRecordsPositionsInTheNamedSource)
{
    const auto folder = freshFolder ("source-selection-edit");
    writeRampWav (folder.getChildFile ("ramp.wav"), 96000);

    // 0.1 .. 0.9 s of ramp.wav, then 0.05 .. 0.75 s of that: 0.15 .. 0.85 s of ramp.wav.
    SourceStep step (folder,
                     "{\"sources\": {\"dryA\": {\"path\": \"ramp.wav\", \"selection\": {\"start\": 0.1, \"end\": 0.9}, "
                     "\"edits\": {\"start\": 0.05, \"end\": 0.75, \"fadeInMs\": 5, \"fadeOutMs\": 5}}, "
                     "\"dryB\": {\"generateSignal\": {\"type\": \"sine\", \"seconds\": 2}, \"selection\": {\"start\": "
                     "0.25, \"end\": 1.75}, "
                     "\"edits\": {\"fadeInMs\": 10}}}}");
    ASSERT_TRUE (step.ok) << step.error();

    const auto& a = step.asset (0)->editMetadata;
    // The metadata names the file the user gave, although the asset now plays from a derived one.
    // The trim times are therefore positions in ramp.wav and not in the selection.
    EXPECT_EQ (a.originalSourcePath, folder.getChildFile ("ramp.wav").getFullPathName());
    // The recorded start is a sum, 0.1 + 0.05, which binary floating point does not hold exactly,
    // hence a tolerance here.
    EXPECT_NEAR (a.trimStartSeconds, 0.15, 1.0e-9);
    EXPECT_NEAR (a.trimEndSeconds, 0.85, 1.0e-9);

    // The generated source keeps the selection's offset in the signal it names.
    const auto& b = step.asset (1)->editMetadata;
    // A generated source has no file, so this text made from its type and preset stands in the
    // path's place. Its edit only fades, so the recorded times below are those of the selection.
    EXPECT_EQ (b.originalSourcePath, "generated:sine:thesis_default");
    EXPECT_NEAR (b.trimStartSeconds, 0.25, 1.0e-9);
    EXPECT_NEAR (b.trimEndSeconds, 1.75, 1.0e-9);

    // Independent check (numpy reading both files): the derived audio outside its fades is the
    // named file's audio from the recorded start on.
    const auto check = python (R"PY(
import sys, numpy as np
from scipy.io import wavfile
_, src = wavfile.read(sys.argv[1]); _, out = wavfile.read(sys.argv[2])
start, fade = int(round(float(sys.argv[3]) * 48000)), 240
n = out.shape[0]
print(n, int(np.sum(src[start + fade:start + n - fade] != out[fade:n - fade])))
)PY",
                               { folder.getChildFile ("ramp.wav").getFullPathName(), a.derivedSourcePath,
                                 juce::String (a.trimStartSeconds, 9) });
    // From 0.15 s to 0.85 s is 0.7 s, or 33600 frames. The script starts at frame 0.15 * 48000 =
    // 7200 of the source and skips 240 frames (5 ms) at each end, where the fades change the
    // audio. The second number counts differing samples, so 0 means that the rest is identical,
    // value for value.
    EXPECT_EQ (check, "33600 0");
}

TEST (JobSources, SourcesOfJobsShowingNoImageAreAnalysedWithoutThemAndWriteTheSameData)
{
    // A file with a crop and an edit, and a signal made on the job's workers: every way a source is analysed.
    const auto folder = freshFolder ("source-images");
    const auto ramp = writeRampWav (folder.getChildFile ("ramp.wav"), 96000);
    const juce::String sources = "\"sources\": {\"dryA\": {\"path\": \"ramp.wav\", \"selection\": {\"start\": 0.25}, "
                                 "\"edits\": {\"start\": 0.1, \"fadeInMs\": 20}}, "
                                 "\"dryB\": {\"generateSignal\": "
                                 + quickSignal ("cst_event", 1.5) + "}}";

    struct Case
    {
        const char* name;
        const char* figures;
        bool images;
    };
    // Images are expected only where a spectrogram view or a spatial heatmap figure will show
    // them. The last case names no view and no figure, and gets none either.
    const Case cases[] = {
        { "spectrogram", "\"views\": [\"reverb_space\", \"spectrogram\"]", true },
        { "curves", "\"views\": [\"reverb_space\", \"spectrum\", \"group_delay\", \"dynamics\", \"envelope\"]", false },
        { "thesis_terrain", "\"thesisFigures\": [\"spatial_heatmap\"]", true },
        { "thesis_curves", "\"views\": [\"harmonic_fusion\"], \"thesisFigures\": [\"layering_spectrum\"]", false },
        { "defaults", "\"sessionId\": \"d\"", false },
    };

    WorkPool pool (3);
    // The scope is declared after the pool and so ends before it, which keeps the pool alive for
    // as long as it is the active one.
    const WorkPool::ActiveScope activePool (&pool);

    // Files are matched by name alone, because each case writes into its own folder and the full
    // paths differ.
    std::map<juce::String, juce::String> firstData; // file name -> text
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto caseFolder = folder.getChildFile (c.name);
        caseFolder.createDirectory();
        // Each case has its own job folder, and the relative path "ramp.wav" is looked up there,
        // so the file has to be copied in before the step runs.
        ramp.copyFileTo (caseFolder.getChildFile ("ramp.wav"));
        SourceStep step (caseFolder, "{" + sources + ", " + c.figures + "}");
        ASSERT_TRUE (step.ok) << step.error();

        const auto data = caseFolder.getChildFile ("data");
        data.createDirectory();
        juce::Array<juce::var> dataFiles;
        for (int slot = 0; slot < 2; ++slot)
        {
            const auto* asset = step.asset (slot);
            ASSERT_NE (asset, nullptr);
            for (const auto& image : asset->spectrograms)
                EXPECT_EQ (image.isValid(), c.images);
            EXPECT_EQ (asset->spatialHeatmap.image.isValid(), c.images);
            // The heatmap's data must be valid even when its image was left out, since the CSV
            // files are written from the data.
            EXPECT_TRUE (asset->spatialHeatmap.valid);
            // Both slots add to the same list, so dataFiles ends up with the files of dryA and
            // dryB together.
            ASSERT_TRUE (writeAssetCurveCsvs (data, slot == 0 ? "dryA" : "dryB", asset, dataFiles));
        }

        // The same files with the same bytes whether the images were made or not.
        juce::StringArray names;
        for (const auto& file : dataFiles)
            names.add (juce::File (file.toString()).getFileName());
        // One file of each source is named outright, so the comparison below cannot pass on an
        // empty or half-filled list.
        EXPECT_TRUE (names.contains ("dryA_spectrogram_summary.csv")
                     && names.contains ("dryB_spatial_heatmap_cells.csv"))
            << names.joinIntoString (", ");
        // The first case, which makes the images, becomes the reference for the later ones and has
        // nothing to be compared with itself.
        if (firstData.empty())
        {
            for (const auto& file : dataFiles)
                firstData[juce::File (file.toString()).getFileName()] = juce::File (file.toString()).loadFileAsString();
            continue;
        }
        // Equal counts rule out a file that is missing from a later case. A file under a new name
        // is caught in the loop, because the map's operator[] gives an empty text for an unknown
        // key and any content then differs from it.
        ASSERT_EQ ((size_t) dataFiles.size(), firstData.size());
        for (const auto& file : dataFiles)
        {
            const juce::File written (file.toString());
            EXPECT_EQ (written.loadFileAsString(), firstData[written.getFileName()]) << written.getFileName();
        }
    }
}
