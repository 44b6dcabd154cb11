// Whole jobs run twice, normally and as a reference run (one thread, every analysis and hash
// computed where it is used): every file the two write must be the same, byte for byte for the
// data, reports and audio, pixel for pixel for the figures, time stamps and folders aside.

#include "JobPluginTestSupport.h"

#include "audio_doctor/engine/SourceHashScope.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <regex>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::job_plugin_test;

namespace
{
/** Writes a 24-bit WAV of the given channels, rate and length, filled by sample (channel, index). */
template <typename Fill>
juce::File writeWav (const juce::File& file, int channels, double rate, int length, Fill fill)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, fill (ch, i));

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) channels, 24, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
    return file;
}

/** Relative path with the time stamps of derived file names taken out. */
juce::String stampFree (const juce::String& text)
{
    static const std::regex stamp ("[0-9]{8}_[0-9]{6}(_[0-9]+)?");
    static const std::regex iso ("20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9:.]+Z");
    auto s = std::regex_replace (text.toStdString(), stamp, "STAMP");
    s = std::regex_replace (s, iso, "TIME");
    return juce::String (s);
}

std::map<juce::String, juce::File> filesUnder (const juce::File& root)
{
    std::map<juce::String, juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
        files[stampFree (entry.getFile().getRelativePathFrom (root))] = entry.getFile();
    return files;
}

/** Compares every file of two job output folders; adds a failure per differing file. */
void expectSameOutputs (const juce::File& a, const juce::File& b, const juce::String& folderA,
                        const juce::String& folderB)
{
    const auto filesA = filesUnder (a);
    const auto filesB = filesUnder (b);

    std::vector<juce::String> namesA, namesB;
    for (const auto& [name, file] : filesA)
        namesA.push_back (name);
    for (const auto& [name, file] : filesB)
        namesB.push_back (name);
    ASSERT_EQ (namesA, namesB);
    ASSERT_GT (namesA.size(), 5u);

    for (const auto& [name, fileA] : filesA)
    {
        SCOPED_TRACE (name.toStdString());
        const auto& fileB = filesB.at (name);

        if (name.endsWithIgnoreCase (".png"))
        {
            const auto imageA = juce::ImageFileFormat::loadFrom (fileA);
            const auto imageB = juce::ImageFileFormat::loadFrom (fileB);
            ASSERT_TRUE (imageA.isValid());
            ASSERT_EQ (imageA.getBounds(), imageB.getBounds());
            const juce::Image::BitmapData dataA (imageA, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData dataB (imageB, juce::Image::BitmapData::readOnly);
            ASSERT_EQ (dataA.pixelFormat, dataB.pixelFormat);
            bool same = true;
            for (int y = 0; y < imageA.getHeight() && same; ++y)
                same = std::memcmp (dataA.getLinePointer (y), dataB.getLinePointer (y),
                                    (size_t) (imageA.getWidth() * dataA.pixelStride))
                       == 0;
            EXPECT_TRUE (same) << "pixels differ";
        }
        else if (name.endsWithIgnoreCase (".wav"))
        {
            juce::MemoryBlock bytesA, bytesB;
            fileA.loadFileAsData (bytesA);
            fileB.loadFileAsData (bytesB);
            EXPECT_TRUE (bytesA == bytesB) << "audio differs";
        }
        else
        {
            const auto textA = stampFree (fileA.loadFileAsString().replace (folderA, "ROOT"));
            const auto textB = stampFree (fileB.loadFileAsString().replace (folderB, "ROOT"));
            EXPECT_TRUE (textA == textB) << "contents differ";
        }
    }
}

struct JobPair
{
    juce::File normalOut, referenceOut;
    juce::String normalFolder, referenceFolder;
    int filesHashedByNormalRun = 0;
};

/** Runs the job text normally and as a reference run, each in its own folder. */
JobPair runBoth (const juce::String& name, const juce::String& jobText)
{
    JobPair pair;
    for (const bool reference : { false, true })
    {
        JobFixture fixture (name + (reference ? "_reference" : "_normal"));
        AudioDoctorJobRunner runner;
        runner.setReferenceRun (reference);
        juce::var response;
        const auto hashedBefore = SourceHashScope::getNumFilesHashed();
        EXPECT_TRUE (fixture.run (jobText, runner, response)) << juce::JSON::toString (response);
        (reference ? pair.referenceOut : pair.normalOut) = juce::File (response["outDir"].toString());
        (reference ? pair.referenceFolder : pair.normalFolder) = fixture.folder.getFullPathName();
        if (! reference)
            pair.filesHashedByNormalRun = SourceHashScope::getNumFilesHashed() - hashedBefore;
    }
    return pair;
}
} // namespace

TEST (JobOutputIdentity, ExampleJobWritesTheSameFilesAsAReferenceRun)
{
    const auto text =
        juce::File (VELDRANIX_SOURCE_DIR).getChildFile ("examples/audio_doctor_example_job.json").loadFileAsString();
    const auto pair = runBoth ("identity_example", text);
    expectSameOutputs (pair.normalOut, pair.referenceOut, pair.normalFolder, pair.referenceFolder);
}

TEST (JobOutputIdentity, ThreeSourcesPluginRenderEveryViewAndLayerFit)
{
    // Three files at two rates (one mono), the first rendered through the gain plug-in into WET A
    // (which keeps the DRY's path), every view and the Layer Fit variants and thesis figures. The
    // first is long enough to be read in ranges on the job's threads.
    const auto inputs = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("job_plugins/identity_inputs");
    inputs.deleteRecursively();
    inputs.createDirectory();
    juce::Random random (26);
    const auto a = writeWav (inputs.getChildFile ("a.wav"), 2, 48000.0, 140001,
                             [&] (int, int) { return 0.2f * (random.nextFloat() * 2.0f - 1.0f); });
    const auto b = writeWav (inputs.getChildFile ("b.wav"), 2, 48000.0, 72000,
                             [] (int ch, int i) {
        return 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (440.0 + 110.0 * ch) * i / 48000.0);
    });
    const auto c = writeWav (inputs.getChildFile ("c.wav"), 1, 44100.0, 88200,
                             [&] (int, int i)
                             {
        return 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 120.0 * i / 44100.0)
               + 0.05f * (random.nextFloat() - 0.5f);
    });

    const auto job = R"({"schemaVersion": 2, "sessionId": "identity",
        "sources": {"dryA": {"path": )"
                     + q (a.getFullPathName()) + R"(}, "dryB": {"path": )" + q (b.getFullPathName())
                     + R"(}, "dryC": {"path": )" + q (c.getFullPathName()) + R"(}},
        "renderRouting": {"wetA": {"inputs": ["dryA"]}},
        "render": {"tailSeconds": 0.5},
        "pluginA": {"path": )"
                     + q (gainBundle()) + R"(, "params": [{"name": "Gain", "value": 0.375}]},
        "displaySlots": ["dryA", "wetA", "dryC"],
        "views": ["reverb_space", "spectrum", "spatial_image", "layer_fit_fusion", "dodecahedron_crystal",
                  "critical_band_crystal", "critical_band_terrain", "time_frequency_terrain", "layer_fit_spatial_image",
                  "cst_spectrogram", "group_delay_combo", "dynamics_apparent_ducking", "spatial_heatmap",
                  "spatial_impression", "material_fire", "material_electric", "material_water", "material_signature",
                  "masking_fusion", "reverb_space_combo", "harmonic_fusion", "layering_spectrum", "overlap_fusion",
                  "transient_envelope", "waterfall"],
        "thesisFigures": ["cst", {"template": "spatial_heatmap", "cameras": ["diagonal", "front_high"]},
                          "layer_fit_fusion", "dodecahedron_crystal"],
        "layerFitFusion": {"sources": ["dryA", "dryB", "dryC"]},
        "export": {"preset": "ui_dark", "width": 1200, "height": 600}})";

    const auto pair = runBoth ("identity_three", job);
    expectSameOutputs (pair.normalOut, pair.referenceOut, pair.normalFolder, pair.referenceFolder);

    // WET A names DRY A's file: three files, each read once for its hash.
    EXPECT_EQ (pair.filesHashedByNormalRun, 3);
    EXPECT_TRUE (
        pair.normalOut
            .getChildFile ("data/layer_fit_fusion_dodecahedron_crystal_layer_fit_fusion_dodecahedron_crystal_faces.csv")
            .existsAsFile());
}
