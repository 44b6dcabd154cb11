/*
 * Gives the tests an independent reader for what a job writes: JSON, CSV and PNG data go to a
 * python3 child process as file paths, and what it prints is turned back into JUCE values. One
 * function starts the process, and the three readers hand it a small script each. A script that
 * fails shows as a void var from the JSON and CSV readers and as 0, 0 pairs from the PNG reader.
 * The remaining helpers flatten a var into string lists for comparison and write job files.
 */
#include "JobReportsTestSupport.h"

namespace job_reports_test
{

juce::String runPython (const juce::String& script, const juce::StringArray& arguments, int* exitCode)
{
    const auto scriptFile = juce::File::createTempFile (".py");
    scriptFile.replaceWithText (script);

    // Arguments go in as separate items, so paths with spaces need no shell quoting.
    juce::StringArray command { "python3", scriptFile.getFullPathName() };
    command.addArray (arguments);

    juce::ChildProcess process;
    juce::String output;
    int code = -1;
    if (process.start (command, juce::ChildProcess::wantStdOut))
    {
        // The output is drained before the wait, because a child that fills the pipe would block
        // and not end. The exit code is final only once the child has ended.
        output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        code = (int) process.getExitCode();
    }

    scriptFile.deleteFile();
    if (exitCode != nullptr)
        *exitCode = code;
    return output;
}

juce::var parseJsonWithPython (const juce::String& text)
{
    const auto input = juce::File::createTempFile (".json");
    input.replaceWithText (text);
    int code = -1;
    // Decoding the bytes as strict UTF-8 makes a wrong encoding fail like wrong JSON. json.dumps
    // escapes non-ASCII characters, so the printed text does not depend on the child's locale.
    const auto output = runPython ("import json, sys\n"
                                   "data = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8'))\n"
                                   "sys.stdout.write(json.dumps(data))\n",
                                   { input.getFullPathName() }, &code);
    input.deleteFile();
    return code == 0 ? juce::JSON::parse (output) : juce::var();
}

juce::var readCsvWithPython (const juce::File& file)
{
    int code = -1;
    // newline='' leaves line ends to the csv module, so a line break inside a quoted field is kept
    // as written.
    const auto output = runPython ("import csv, json, sys\n"
                                   "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                   "    rows = list(csv.reader(f))\n"
                                   "sys.stdout.write(json.dumps(rows))\n",
                                   { file.getFullPathName() }, &code);
    return code == 0 ? juce::JSON::parse (output) : juce::var();
}

std::vector<std::pair<int, int>> pngSizes (const juce::Array<juce::File>& files)
{
    juce::StringArray paths;
    for (const auto& file : files)
        paths.add (file.getFullPathName());

    // The walk starts after the 8-byte signature and moves on by 12 + length: 4 bytes of length, 4
    // of kind, the body, 4 of CRC. A 13-byte IHDR at 8 thus puts the next chunk at 33. The IDAT
    // bodies are joined before inflating, as they form one stream. A missing IHDR leaves size at
    // None, so the formatting raises and the path still gets its one line.
    const auto output = runPython ("import struct, sys, zlib\n"
                                   "def size(path):\n"
                                   "    try:\n"
                                   "        data = open(path, 'rb').read()\n"
                                   "        assert data[:8] == b'\\x89PNG\\r\\n\\x1a\\n'\n"
                                   "        pos, size, idat = 8, None, []\n"
                                   "        while pos < len(data):\n"
                                   "            length, kind = struct.unpack('>I4s', data[pos:pos + 8])\n"
                                   "            body = data[pos + 8:pos + 8 + length]\n"
                                   "            crc, = struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])\n"
                                   "            assert zlib.crc32(kind + body) & 0xffffffff == crc\n"
                                   "            if kind == b'IHDR': size = struct.unpack('>II', body[:8])\n"
                                   "            if kind == b'IDAT': idat.append(body)\n"
                                   "            pos += 12 + length\n"
                                   "            if kind == b'IEND': break\n"
                                   "        zlib.decompress(b''.join(idat))\n"
                                   "        return '%d %d' % size\n"
                                   "    except Exception:\n"
                                   "        return '0 0'\n"
                                   "for path in sys.argv[1:]:\n"
                                   "    print(size(path))\n",
                                   paths);

    std::vector<std::pair<int, int>> sizes;
    auto lines = juce::StringArray::fromLines (output.trim());
    for (int i = 0; i < files.size(); ++i)
    {
        // Lines match files by position. If Python printed nothing, StringArray answers an index
        // out of range with an empty string, which reads as 0.
        const auto parts = juce::StringArray::fromTokens (lines[i], " ", {});
        sizes.emplace_back (parts[0].getIntValue(), parts[1].getIntValue());
    }
    return sizes;
}

juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    // Anything but an object gives an empty list.
    if (auto* o = object.getDynamicObject())
        for (const auto& property : o->getProperties())
            keys.add (property.name.toString());
    return keys;
}

juce::StringArray textsOf (const juce::var& array)
{
    juce::StringArray texts;
    if (auto* a = array.getArray())
        for (const auto& v : *a)
            texts.add (v.toString());
    return texts;
}

juce::File writeJobFile (const juce::File& folder, const juce::String& json, const juce::String& name)
{
    const auto file = folder.getChildFile (name);
    file.replaceWithText (json);
    return file;
}

} // namespace job_reports_test
