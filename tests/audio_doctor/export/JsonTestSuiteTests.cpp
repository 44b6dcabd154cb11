// The public JSONTestSuite's parsing cases against the JSON reader for outside text: every valid text
// (y_) is read, every invalid one (n_) refused except the leniencies kept on purpose for job files
// written for the framework's reader, and the implementation-defined ones (i_) end cleanly either way.
// The cases are read where they are kept, outside the tree.

#include "audio_doctor/export/JsonTextReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

using namespace veldranix::audio_doctor;

namespace
{
juce::File suiteFolder()
{
    const juce::String folder (VELDRANIX_JSON_TEST_SUITE);
    return folder.isEmpty() ? juce::File() : juce::File (folder).getChildFile ("test_parsing");
}

/** The invalid texts the reader still takes, each a leniency of the framework's reader that a
        hand-written job file may rely on (also listed in docs/files-from-outside.md). */
const std::map<std::string, const char*>& keptLeniencies()
{
    static const std::map<std::string, const char*> kept {
        // Trailing commas, which hand-edited job files often hold.
        { "n_array_extra_comma.json", "trailing comma" },
        { "n_array_number_and_comma.json", "trailing comma" },
        { "n_object_trailing_comma.json", "trailing comma" },
        { "n_object_lone_continuation_byte_in_key_and_trailing_comma.json", "trailing comma" },
        // Text in single quotes (as a value; a member name is always in double quotes).
        { "n_string_single_quote.json", "single-quoted text" },
        // Any character may be escaped and stands for itself ("\a" is a bell), so a Windows path
        // typed with single backslashes reads as it did.
        { "n_string_escaped_emoji.json", "any character may be escaped" },
        { "n_string_escape_x.json", "any character may be escaped" },
        { "n_string_invalid_backslash_esc.json", "any character may be escaped" },
        { "n_string_escaped_ctrl_char_tab.json", "any character may be escaped" },
        { "n_string_invalid_utf8_after_escape.json", "any character may be escaped" },
        { "n_string_unicode_CapitalU.json", "any character may be escaped" },
        { "n_string_incomplete_surrogate_escape_invalid.json", "any character may be escaped" },
        // Control characters (a tab, a line break) written into text as they are.
        { "n_string_unescaped_newline.json", "raw control characters in text" },
        { "n_string_unescaped_tab.json", "raw control characters in text" },
        // Numbers with leading zeros, a point without digits after it, or blanks after the minus.
        { "n_number_-01.json", "loose number" },
        { "n_number_neg_int_starting_with_zero.json", "loose number" },
        { "n_number_with_leading_zero.json", "loose number" },
        { "n_number_2.e3.json", "loose number" },
        { "n_number_2.e+3.json", "loose number" },
        { "n_number_2.e-3.json", "loose number" },
        { "n_number_real_without_fractional_part.json", "loose number" },
        { "n_number_-2..json", "loose number" },
        { "n_number_0.e1.json", "loose number" },
        { "n_number_minus_space_1.json", "loose number" },
        // A NUL character ends the text, as it ends the framework's text.
        { "n_multidigit_number_then_00.json", "a NUL ends the text" },
    };
    return kept;
}

struct Case
{
    juce::String name;
    juce::MemoryBlock bytes;
};

std::vector<Case> casesStartingWith (char kind)
{
    std::vector<Case> cases;
    for (const auto& file :
         suiteFolder().findChildFiles (juce::File::findFiles, false, juce::String::charToString (kind) + "_*.json"))
    {
        Case c;
        c.name = file.getFileName();
        file.loadFileAsData (c.bytes);
        cases.push_back (std::move (c));
    }
    std::sort (cases.begin(), cases.end(), [] (const Case& a, const Case& b) { return a.name < b.name; });
    return cases;
}

juce::Result read (const Case& c, juce::var& value)
{
    return JsonTextReader::parse (static_cast<const char*> (c.bytes.getData()), c.bytes.getSize(), value);
}
} // namespace

class JsonTestSuite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! suiteFolder().isDirectory())
            GTEST_SKIP() << "The public JSONTestSuite's test_parsing cases were not found"
                         << (suiteFolder() == juce::File() ? juce::String() : " at " + suiteFolder().getFullPathName())
                         << ": they are read from ../shared/data/json-test-suite beside the clone, or from the folder"
                            " given to CMake as -DVELDRANIX_JSON_TEST_SUITE=<folder>";
    }
};

TEST_F (JsonTestSuite, EveryValidTextIsRead)
{
    const auto cases = casesStartingWith ('y');
    ASSERT_EQ (cases.size(), 95u);

    for (const auto& c : cases)
    {
        juce::var value;
        const auto result = read (c, value);
        EXPECT_TRUE (result.wasOk()) << c.name << ": " << result.getErrorMessage();
    }
}

TEST_F (JsonTestSuite, EveryInvalidTextIsRefusedButTheKeptLeniencies)
{
    const auto cases = casesStartingWith ('n');
    ASSERT_EQ (cases.size(), 188u);

    std::set<std::string> seen;
    for (const auto& c : cases)
    {
        juce::var value;
        const auto result = read (c, value);
        const auto kept = keptLeniencies().find (c.name.toStdString());
        if (kept != keptLeniencies().end())
        {
            seen.insert (kept->first);
            EXPECT_TRUE (result.wasOk()) << c.name << " is listed as kept (" << kept->second
                                         << ") but refused: " << result.getErrorMessage();
        }
        else
        {
            EXPECT_TRUE (result.failed()) << c.name << " is read";
            EXPECT_TRUE (value.isVoid()) << c.name;
        }
    }
    EXPECT_EQ (seen.size(), keptLeniencies().size());
}

TEST_F (JsonTestSuite, ImplementationDefinedTextsEndCleanly)
{
    const auto cases = casesStartingWith ('i');
    ASSERT_EQ (cases.size(), 35u);

    for (const auto& c : cases)
    {
        juce::var value;
        const auto result = read (c, value);
        if (result.failed())
        {
            EXPECT_TRUE (value.isVoid()) << c.name;
        }
    }
}
