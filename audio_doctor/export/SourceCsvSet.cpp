#include "audio_doctor/export/SourceCsvSet.h"

#include "audio_doctor/export/SourceDataFiles.h"

namespace veldranix::audio_doctor
{

bool writeSourceCsvSet (const juce::File& dataFolder, const SourceCsvSetInput& input,
                        juce::Array<juce::var>& dataFiles, juce::String* error)
{
    juce::String failure;
    const auto note = [&failure] (const juce::String& message)
    {
        if (failure.isEmpty())
            failure = message;
    };
    juce::String message;

    // DRY A twice: as "dry" and as "dryA".
    if (! writeAssetCurveCsvs (dataFolder, "dry", input.sources[dryA], dataFiles, &message))
        note (message);
    for (int slot = 0; slot < numSourceSlots; ++slot)
        if (! writeAssetCurveCsvs (dataFolder, sourceSlotKey (slot), input.sources[(size_t) slot], dataFiles, &message))
            note (message);

    for (size_t i = 0; i < 3; ++i)
        if (! writeAssetCurveCsvs (dataFolder, "display" + juce::String ((int) i + 1), input.displayAssets[i], dataFiles, &message))
            note (message);

    const auto* display1 = input.displayAssets[0];
    for (size_t i = 1; i < 3; ++i)
        if (! writeApparentAttenuationCsv (dataFolder, "display" + juce::String ((int) i + 1) + "_vs_display1", display1,
                                           input.displayAssets[i], dataFiles, &message))
            note (message);

    for (int letter = 0; letter < numPluginSlots; ++letter)
        if (! writeApparentAttenuationCsv (dataFolder, sourceSlotKey (wetA + letter) + "_vs_render_reference",
                                           input.wetReferences[(size_t) letter], input.sources[(size_t) (wetA + letter)],
                                           dataFiles, &message))
            note (message);

    if (error != nullptr && failure.isNotEmpty())
        *error = failure;
    return failure.isEmpty();
}

} // namespace veldranix::audio_doctor
