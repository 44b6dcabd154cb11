/*
 * Checks exported text with a reader other than the exporter's own, by running Python as a child
 * process and returning its findings as juce::var. Both readers take the same path: arguments go
 * to the interpreter, its printed JSON comes back as text, and JUCE parses that, so a failed run
 * ends as a void value. The other helpers list names from JUCE values or build stereo input.
 */
#include "ExportTestSupport.h"

namespace export_test
{

namespace
{
    // Removing each CR LF pair must leave no CR or LF, so "a\nb\r\n" is not "crlf" even when its
    // lone LF is inside quotes. Latin-1 maps every byte, so rows are still returned for invalid
    // UTF-8. The empty newline argument keeps line ends inside quoted fields unchanged.
    const char* csvReaderScript = R"PY(
import csv, io, json, os, sys
result = {}
for path in sys.argv[1:]:
    raw = open(path, 'rb').read()
    entry = {}
    entry['bom'] = raw.startswith(b'\xef\xbb\xbf')
    stripped = raw.replace(b'\r\n', b'')
    entry['crlf'] = raw.endswith(b'\r\n') and b'\r' not in stripped and b'\n' not in stripped
    try:
        text = raw.decode('utf-8')
        entry['utf8'] = True
    except UnicodeDecodeError:
        text = raw.decode('latin-1')
        entry['utf8'] = False
    rows = [row for row in csv.reader(io.StringIO(text, newline=''))]
    entry['rowCount'] = len(rows)
    entry['fieldCounts'] = sorted(set(len(row) for row in rows[1:]))
    entry['rows'] = rows[:5000]
    result[os.path.basename(path)] = entry
print(json.dumps(result))
)PY";

    juce::String runPython (juce::StringArray args)
    {
        // The system interpreter starts fastest; any python3 on the path will do otherwise.
        const juce::File systemPython ("/usr/bin/python3");
        args.insert (0, systemPython.existsAsFile() ? systemPython.getFullPathName() : juce::String ("python3"));
        juce::ChildProcess python;
        if (! python.start (args))
            return {};
        // Read before waiting: a child with much to print would block on a full pipe and never
        // exit. The 20 seconds start only once the output has ended.
        auto output = python.readAllProcessOutput();
        python.waitForProcessToFinish (20000);
        return output;
    }
} // namespace

juce::var readCsvFilesWithPython (const juce::StringArray& paths)
{
    juce::StringArray args { "-c", csvReaderScript };
    args.addArray (paths);
    return juce::JSON::parse (runPython (args));
}

juce::var parseJsonWithPython (const juce::String& text)
{
    const auto file = juce::File::createTempFile (".json");
    file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // A JSON text "REJECTED" is printed with its quotes, so it can't be mistaken for the bare
    // marker.
    const auto output = runPython ({ "-c",
                                     "import json,sys\n"
                                     "try:\n"
                                     "    print(json.dumps(json.load(open(sys.argv[1], encoding='utf-8'))))\n"
                                     "except Exception as e:\n"
                                     "    print('REJECTED')\n",
                                     file.getFullPathName() });
    file.deleteFile();
    if (output.trim() == "REJECTED" || output.isEmpty())
        return {};
    return juce::JSON::parse (output);
}

juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& property : o->getProperties())
            keys.add (property.name.toString());
    return keys;
}

juce::StringArray fileNamesOf (const juce::Array<juce::var>& dataFiles)
{
    juce::StringArray names;
    for (const auto& path : dataFiles)
        names.add (juce::File (path.toString()).getFileName());
    return names;
}

veldranix::audio_doctor::Asset makeAsset (int numSamples, double sampleRate,
                                          const std::function<float (int, int)>& fill)
{
    veldranix::audio_doctor::Asset asset;
    asset.sampleRate = sampleRate;
    asset.buffer.setSize (2, numSamples);
    // Channel 0 is filled completely before channel 1, which matters to a fill that keeps state
    // between calls.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            asset.buffer.setSample (channel, i, fill (channel, i));
    return asset;
}

} // namespace export_test
