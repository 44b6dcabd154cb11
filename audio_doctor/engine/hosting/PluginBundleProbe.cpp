/*
 * Runs both sides of a plug-in test load. In the parent, probePluginBundle starts the probe
 * program with the bundle's path and turns the way that process ended into true or false with a
 * message. In the child, runPluginProbe loads the bundle into a HostedPlugin, releases it and
 * prints the description. The two sides share nothing but the exit code and the text on standard
 * output, so the writer and the reader of that text must change together; descriptionFields gives
 * both of them the same list of keys.
 */
#include "audio_doctor/engine/hosting/PluginBundleProbe.h"

#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "platform/BoundedProcess.h"

#include <iostream>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace veldranix::audio_doctor
{

namespace
{
    const char* const probeProgramName = "veldranix-plugin-probe";
    const char* const descriptionStart = "veldranix-plugin-probe-description";
    // The start marker is a prefix of this one, so the reader compares whole lines and must not
    // search for a marker inside a line.
    const char* const descriptionEnd = "veldranix-plugin-probe-description-end";

    /** The description's fields as texts, in the order they are written. */
    std::vector<std::pair<juce::String, juce::String>> descriptionFields (const juce::PluginDescription& d)
    {
        auto flag = [] (bool value) { return juce::String (value ? "1" : "0"); };
        // Each key listed here is required by readProbeDescription, which copies the fields one by
        // one. A field added here must be copied there too, or it is demanded and then dropped.
        return { { "name", d.name },
                 { "descriptiveName", d.descriptiveName },
                 { "pluginFormatName", d.pluginFormatName },
                 { "category", d.category },
                 { "manufacturerName", d.manufacturerName },
                 { "version", d.version },
                 { "fileOrIdentifier", d.fileOrIdentifier },
                 { "lastFileModTime", juce::String (d.lastFileModTime.toMilliseconds()) },
                 { "lastInfoUpdateTime", juce::String (d.lastInfoUpdateTime.toMilliseconds()) },
                 { "deprecatedUid", juce::String (d.deprecatedUid) },
                 { "uniqueId", juce::String (d.uniqueId) },
                 { "isInstrument", flag (d.isInstrument) },
                 { "numInputChannels", juce::String (d.numInputChannels) },
                 { "numOutputChannels", juce::String (d.numOutputChannels) },
                 { "hasSharedContainer", flag (d.hasSharedContainer) },
                 { "hasARAExtension", flag (d.hasARAExtension) } };
    }

    /** A whole number of at most 18 digits with an optional minus sign, within [low, high]. */
    bool readWholeNumber (const juce::String& text, juce::int64 low, juce::int64 high, juce::int64& value)
    {
        // The sign is removed only for the digit check. A lone "-" leaves no digits and "--5"
        // leaves "-5", so both are refused.
        const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
        // The largest 18-digit number, 999999999999999999, is below the 64-bit limit of about
        // 9.22e18, so the conversion below cannot overflow.
        if (digits.isEmpty() || digits.length() > 18 || ! digits.containsOnly ("0123456789"))
            return false;
        value = text.getLargeIntValue();
        // The value is already written when the range test fails, so a caller may use it only
        // after true.
        return value >= low && value <= high;
    }
} // namespace

juce::File pluginProbeExecutable()
{
    const auto beside = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile (probeProgramName);
    if (beside.existsAsFile())
        return beside;

#ifdef VELDRANIX_PLUGIN_PROBE_BUILD_PATH
    const juce::File built (VELDRANIX_PLUGIN_PROBE_BUILD_PATH);
    if (built.existsAsFile())
        return built;
#endif

    // Neither file exists, so the expected place is returned and the caller's "missing" message
    // can name it.
    return beside;
}

juce::String probeDescriptionText (const juce::PluginDescription& description)
{
    juce::String text (descriptionStart);
    text << "\n";
    // Base64 keeps a line break inside a plug-in's name from splitting the line. Its padding may
    // hold "=" as well, which is why the reader cuts at the first "=" only.
    for (const auto& [key, value] : descriptionFields (description))
        text << key << "=" << juce::Base64::toBase64 (value) << "\n";
    text << descriptionEnd << "\n";
    return text;
}

bool readProbeDescription (const juce::String& output, juce::PluginDescription& description)
{
    const auto lines = juce::StringArray::fromLines (output);
    // The search runs backwards because the plug-in may print lines of its own first. Only the
    // last start marker counts: when its block is broken, no earlier block is tried.
    int start = lines.size() - 1;
    while (start >= 0 && lines[start] != descriptionStart)
        --start;
    if (start < 0)
        return false;

    std::map<juce::String, juce::String> values;
    int line = start + 1;
    for (; line < lines.size() && lines[line] != descriptionEnd; ++line)
    {
        const auto key = lines[line].upToFirstOccurrenceOf ("=", false, false);
        juce::MemoryOutputStream decoded;
        // One line without "=", one repeated key or one undecodable value refuses the whole block,
        // so text printed into the middle of it does not yield a half-read description. An unknown
        // key is stored and then ignored.
        if (! lines[line].containsChar ('=') || values.count (key) != 0
            || ! juce::Base64::convertFromBase64 (decoded, lines[line].fromFirstOccurrenceOf ("=", false, false)))
            return false;
        values[key] = decoded.toUTF8();
    }
    // The lines ran out before the end marker, so the output was cut off.
    if (line >= lines.size())
        return false;

    juce::PluginDescription read;
    // A blank description serves here just for its keys. Without this check, the map lookups below
    // would silently turn a missing text field into an empty one.
    for (const auto& [key, unused] : descriptionFields (read))
        if (values.count (key) == 0)
            return false;

    juce::int64 lastFileModTime = 0, lastInfoUpdateTime = 0, deprecatedUid = 0, uniqueId = 0, inputs = 0, outputs = 0;
    juce::int64 isInstrument = 0, hasSharedContainer = 0, hasARAExtension = 0;
    // The int limits let the casts further down keep their values. A number one above the int
    // maximum is refused instead of wrapping.
    const auto intLow = (juce::int64) std::numeric_limits<int>::min();
    const auto intHigh = (juce::int64) std::numeric_limits<int>::max();
    // 2 to the power 52 has 16 digits, so times up to this limit also pass the 18-digit check in
    // readWholeNumber.
    const auto timeLimit = (juce::int64) 1 << 52;
    if (! readWholeNumber (values["lastFileModTime"], -timeLimit, timeLimit, lastFileModTime)
        || ! readWholeNumber (values["lastInfoUpdateTime"], -timeLimit, timeLimit, lastInfoUpdateTime)
        || ! readWholeNumber (values["deprecatedUid"], intLow, intHigh, deprecatedUid)
        || ! readWholeNumber (values["uniqueId"], intLow, intHigh, uniqueId)
        || ! readWholeNumber (values["numInputChannels"], 0, intHigh, inputs)
        || ! readWholeNumber (values["numOutputChannels"], 0, intHigh, outputs)
        || ! readWholeNumber (values["isInstrument"], 0, 1, isInstrument)
        || ! readWholeNumber (values["hasSharedContainer"], 0, 1, hasSharedContainer)
        || ! readWholeNumber (values["hasARAExtension"], 0, 1, hasARAExtension))
        return false;

    read.name = values["name"];
    read.descriptiveName = values["descriptiveName"];
    read.pluginFormatName = values["pluginFormatName"];
    read.category = values["category"];
    read.manufacturerName = values["manufacturerName"];
    read.version = values["version"];
    read.fileOrIdentifier = values["fileOrIdentifier"];
    read.lastFileModTime = juce::Time (lastFileModTime);
    read.lastInfoUpdateTime = juce::Time (lastInfoUpdateTime);
    read.deprecatedUid = (int) deprecatedUid;
    read.uniqueId = (int) uniqueId;
    read.isInstrument = isInstrument != 0;
    read.numInputChannels = (int) inputs;
    read.numOutputChannels = (int) outputs;
    read.hasSharedContainer = hasSharedContainer != 0;
    read.hasARAExtension = hasARAExtension != 0;
    // The caller's description is assigned only here, after every check, so a false return leaves
    // it untouched.
    description = read;
    return true;
}

bool probePluginBundle (const juce::File& bundle, juce::String& error, int timeoutMs, const juce::File& probeProgram,
                        juce::PluginDescription* described)
{
    // Cleared before the first return, so that no failure leaves the description of an earlier
    // probe behind.
    if (described != nullptr)
        *described = {};

    const auto program = probeProgram == juce::File() ? pluginProbeExecutable() : probeProgram;
    const auto path = bundle.getFullPathName();

    if (! program.existsAsFile())
    {
        error = "The plug-in test loader is missing: " + program.getFullPathName();
        return false;
    }

    using platform::BoundedProcess;
    const auto outcome = BoundedProcess::run ({ program.getFullPathName(), path }, timeoutMs);

    switch (outcome.ending)
    {
        case BoundedProcess::Ending::exited:
            if (outcome.exitCode == 0)
            {
                // The probe's description is used only when it is whole and describes this bundle.
                juce::PluginDescription reported;
                // A missing, broken or foreign description does not fail the probe: the bundle did
                // load, so the result stays true and `described` stays empty. The path is compared
                // as text, in the full form that was passed to the probe.
                if (described != nullptr && readProbeDescription (outcome.output, reported)
                    && reported.fileOrIdentifier == path)
                    *described = reported;
                error = {};
                return true;
            }
            // Exit code 1 is the one runPluginProbe uses when it has printed its own message. With
            // another code, or with empty output, the text may be the plug-in's own printing, so a
            // general message with the code is built instead.
            error = outcome.exitCode == 1 && outcome.output.trim().isNotEmpty()
                        ? outcome.output.trim()
                        : "The plug-in failed to load in a test process (exit code " + juce::String (outcome.exitCode)
                              + "): " + path;
            return false;

        case BoundedProcess::Ending::signalled:
            error = "The plug-in crashed while loading in a test process ("
                    + BoundedProcess::signalName (outcome.signalNumber) + ", signal "
                    + juce::String (outcome.signalNumber) + "): " + path;
            return false;

        case BoundedProcess::Ending::timedOut:
            // The time is shown in seconds with one decimal: 60000 ms reads "60.0 s".
            error = "The plug-in did not finish loading within " + juce::String (timeoutMs / 1000.0, 1)
                    + " s in a test process: " + path;
            return false;

        case BoundedProcess::Ending::notStarted:
        default:
            error = "The plug-in test loader could not be started: " + program.getFullPathName();
            return false;
    }
}

int runPluginProbe (const juce::String& bundlePath)
{
    juce::String error;
    {
        // The inner scope ends the slot's life before the failure message is printed.
        HostedPlugin slot;
        if (slot.loadFromFile (bundlePath, error))
        {
            // The description is copied before the unload and printed after it. A plug-in that
            // crashes while it is released therefore ends the process by a signal, with no
            // description written, and whatever it prints during the unload comes ahead of the
            // block.
            const auto description = slot.getDescription();
            slot.unload();
            std::cout << probeDescriptionText (description).toStdString() << std::flush;
            return 0;
        }
    }

    std::cout << error.toStdString() << std::flush;
    return 1;
}

} // namespace veldranix::audio_doctor
