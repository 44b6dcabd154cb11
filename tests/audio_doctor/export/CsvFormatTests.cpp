/*
 * Pins the exact text of audio CSV exports, from single numbers and fields through table rows to
 * the bytes on disk. Numbers are compared with hand-worked strings and with two standard
 * conversions, snprintf and to_chars, on seeded random input. The row builder is then held to the
 * single-value formatters, and the file writer to the whole-string line-end conversion, so each
 * layer is judged by a simpler one. Rows are built with bare LF; CRLF appears only in the line-end
 * conversion and in files. Tests that touch the disk each work in their own temporary folder.
 */
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "audio_doctor/export/CrLfFileWriter.h"
#include "audio_doctor/export/CsvFormat.h"
#include "audio_doctor/export/CsvTextBuilder.h"
#include "audio_doctor/export/TextFileOutput.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace veldranix::audio_doctor;

TEST (CsvFormat, RealsHaveExactlySixDecimals)
{
    // The widened single shows its own error: the float nearest 440.1 is 440.100006103515625,
    // which gives 440.100006, while the double 440.1 is close enough to give 440.100000. Infinity
    // and NaN get plain words with the sign kept and no decimals.
    const std::pair<double, const char*> cases[] = {
        { 48000.0, "48000.000000" },
        { (double) 440.1f, "440.100006" }, // single precision widened
        { 440.1, "440.100000" },
        { -0.0, "-0.000000" },
        { -1.0e-9, "-0.000000" }, // rounds to zero, keeps its minus
        { 1.0e-9, "0.000000" },
        { 0.0000015, "0.000002" },
        { -120.0, "-120.000000" },
        { (double) -6.0206f, "-6.020600" },
        { 1.0e20, "100000000000000000000.000000" }, // no exponent
        { 123456789.125, "123456789.125000" },      // no grouping
        { std::numeric_limits<double>::infinity(), "inf" },
        { -std::numeric_limits<double>::infinity(), "-inf" },
        { std::numeric_limits<double>::quiet_NaN(), "nan" },
        { -std::numeric_limits<double>::quiet_NaN(), "-nan" },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (formatCsvReal (value), juce::String (expected)) << value;
}

TEST (CsvFormat, RealsMatchTheCLibraryFixedPointConversion)
{
    // A fixed seed makes a failing value come up again on the next run with the same standard
    // library.
    std::mt19937 random (7);
    std::uniform_real_distribution<double> mantissa (-1.0, 1.0);
    // The range reaches from values far below half a millionth, which must print as signed zeros,
    // up to nearly 1e12.
    std::uniform_int_distribution<int> exponent (-12, 12);

    for (int i = 0; i < 20000; ++i)
    {
        const double value = mantissa (random) * std::pow (10.0, exponent (random));
        // Ample for any finite double: the longest has a sign, 309 integer digits, a point and six
        // decimals, 317 characters plus the terminating null.
        char expected[512];
        std::snprintf (expected, sizeof (expected), "%.6f", value);
        ASSERT_EQ (formatCsvReal (value), juce::String (expected)) << value;

        // Going through float drops the low mantissa bits, and widening back is exact, so this
        // checks the digits a single-precision measurement would show.
        const double widened = (double) (float) value;
        std::snprintf (expected, sizeof (expected), "%.6f", widened);
        ASSERT_EQ (formatCsvReal (widened), juce::String (expected)) << widened;
    }

    char largest[512];
    std::snprintf (largest, sizeof (largest), "%.6f", std::numeric_limits<double>::max());
    EXPECT_EQ (formatCsvReal (std::numeric_limits<double>::max()), juce::String (largest));
}

// The inputs are hexadecimal literals so that no decimal parsing can shift a bit. Half a millionth
// is 1 / (2^7 * 5^6), and a double's denominator is a power of two, so only odd multiples of 2^-7
// can be exact ties. For example 0x1.8p-6 is 3/128 = 0.0234375, midway between 0.023437 and
// 0.023438, and goes to the even 0.023438.
TEST (CsvFormat, RealsAreRoundedHalfToEvenOnTheExactBinaryValue)
{
    // Worked with exact decimal arithmetic on each double's binary value: exact ties (2^-7 is
    // 0.0078125) go to the even millionth, everything else to the nearer one; carries run into
    // the integer part; the sign stays on values that round to zero.
    const std::pair<double, const char*> cases[] = {
        { 0x0.0p+0, "0.000000" },
        { 0x0.0000000000001p-1022, "0.000000" }, // smallest subnormal
        { -0x0.0000000000001p-1022, "-0.000000" },
        { -0x1.0000000000000p-1022, "-0.000000" }, // smallest normal
        { -0x1.ad7f29abcaf48p-24, "-0.000000" },   // -1e-7
        { 0x1.0c6f7a0b5ed8dp-21, "0.000000" },     // 5e-7, just below half a millionth
        { 0x1.92a737110e454p-20, "0.000002" },     // 1.5e-6, just above
        { -0x1.4f8b588e368f1p-19, "-0.000003" },   // -2.5e-6
        { 0x1.0000000000000p-21, "0.000000" },
        { 0x1.0000000000000p-20, "0.000001" },
        { 0x1.0000000000000p-7, "0.007812" }, // tie, down to even
        { -0x1.0000000000000p-7, "-0.007812" },
        { 0x1.8000000000000p-6, "0.023438" },             // tie, up to even
        { 0x1.f401000000000p+9, "1000.007812" },          // tie
        { -0x1.f403000000000p+9, "-1000.023438" },        // tie
        { 0x1.0000000000040p+39, "549755813888.007812" }, // tie on a large integer part
        { 0x1.000008637bd06p+0, "1.000001" },
        { -0x1.ffffef39085f5p-1, "-1.000000" }, // carries into the integer part
        { 0x1.3fffffca501adp+3, "10.000000" },
        { 0x1.869ffffff94a0p+16, "100000.000000" },
        { 0x1.e2401f9ad85e0p+16, "123456.123457" },
        { 0x1.d1a94a1ffffffp+39, "999999999999.999878" }, // just below 1e12
        { -0x1.d1a94a2000000p+39, "-1000000000000.000000" },
        { 0x1.d1a94a2001000p+39, "1000000000000.500000" },
        { 0x1.0000000000001p+53, "9007199254740994.000000" },
        { -0x1.c6bf526340002p+49, "-1000000000000000.250000" },
        { 0x1.99999a0000000p-4, "0.100000" },     // 0.1f widened
        { -0x1.b8199a0000000p+8, "-440.100006" }, // -440.1f widened
        { 0x1.8151820000000p+2, "6.020600" },
        { -0x1.0c6f7a0000000p-20, "-0.000001" }, // -1e-6f widened
        { 0x1.76fff60000000p+14, "23999.990234" },
        { 0x1.5555555555555p-2, "0.333333" },
        { -0x1.5555555555555p-1, "-0.666667" },
    };

    for (const auto& [value, expected] : cases)
    {
        // Hexfloat output names the exact double on failure; the default six significant digits
        // would make neighbouring values look alike.
        EXPECT_EQ (formatCsvReal (value), juce::String (expected)) << std::hexfloat << value;

        // The same cases go through the raw-buffer form. What writeCsvReal returns bounds the
        // string, so the comparison does not depend on a terminating null in the buffer.
        char text[maxCsvRealChars];
        EXPECT_EQ (std::string (text, writeCsvReal (value, text)), expected) << std::hexfloat << value;
    }
}

namespace
{
/** The text reals had before numbers were formatted without the standard library's fixed
        conversion; kept as the oracle for the faster formatter. */
std::string formerCsvReal (double value)
{
    // Spelled out by hand so that a NaN's payload cannot reach the text. The sign comes from
    // signbit because comparing a NaN with zero is false either way.
    if (! std::isfinite (value))
        return std::string (std::signbit (value) ? "-" : "") + (std::isnan (value) ? "nan" : "inf");

    // Must exceed the 317 characters of the lowest double; with too little room to_chars would
    // report an error and the oracle would answer "nan" for a finite number.
    char buffer[400];
    // to_chars writes no terminating null, so result.ptr is the only mark of where the text ends.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string (buffer, result.ptr) : std::string ("nan");
}
} // namespace

// Collects all inputs first and compares them in one loop at the end. Each group covers what the
// others rarely hit: limits, raw bit patterns, everyday magnitudes, rounding boundaries and exact
// ties.
TEST (CsvFormat, RealsMatchTheFormerConversionAcrossEveryMagnitude)
{
    std::vector<double> values { std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::lowest(),
                                 std::numeric_limits<double>::denorm_min(),
                                 std::numeric_limits<double>::min(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(),
                                 -std::numeric_limits<double>::quiet_NaN(),
                                 0.0,
                                 -0.0,
                                 1.0e12,
                                 1.0e20 };

    std::mt19937_64 random (26);

    // Any bit pattern: every exponent, subnormals, NaNs with payloads.
    for (int i = 0; i < 100000; ++i)
    {
        // One 64-bit draw fills a whole double. Exponents come out uniform, so about half of these
        // values are too small to print as anything but zero and most others are huge, which is
        // why ordinary magnitudes get a loop of their own.
        const auto bits = random();
        double value = 0.0;
        // Copying the bytes is the defined way to reinterpret them; reading through a cast pointer
        // would break the aliasing rules.
        std::memcpy (&value, &bits, sizeof (value));
        values.push_back (value);
    }

    // The magnitudes tables hold, in double and in widened single precision.
    std::uniform_real_distribution<double> unit (-1.0, 1.0);
    std::uniform_int_distribution<int> decade (-9, 14);
    for (int i = 0; i < 100000; ++i)
    {
        const double value = unit (random) * std::pow (10.0, decade (random));
        values.push_back (value);
        values.push_back ((double) (float) value);
    }

    // Neighbours of the halfway points between millionths (up to past 1e12) and of the carries
    // into the next decade.
    std::uniform_int_distribution<int> digits (0, 18);
    for (int i = 0; i < 40000; ++i)
    {
        // With digits at 0 the modulus is 1 and whole is 0; at 18 it is 1e18, which still fits in
        // 64 bits. Drawing the digit count first keeps short numbers as frequent as long ones.
        const auto whole = (double) (random() % (std::uint64_t) std::pow (10.0, digits (random)));
        // With whole = 7 this is 0.0000075, midway between 0.000007 and 0.000008.
        const double halfway = (whole + 0.5) / 1.0e6;
        // With i = 1 this is about 9.9999995, where rounding up has to ripple through all the
        // nines and lengthen the integer part to give 10.000000.
        const double carry = std::pow (10.0, i % 14) - 0.0000005;
        for (const double start : { halfway, carry, -halfway, -carry })
        {
            double value = start;
            for (int step = 0; step < 3; ++step)
                value = std::nextafter (value, 0.0);
            for (int step = 0; step < 7;
                 ++step, value = std::nextafter (value, std::numeric_limits<double>::infinity()))
                values.push_back (value);
        }
    }

    // Multiples of 2^-7, among them every exact tie between millionths below 156.
    for (int k = -20000; k <= 20000; ++k)
        values.push_back (k * 0x1.0p-7);

    // One buffer serves all values, so characters of a longer earlier number may remain behind a
    // shorter one; only the returned end keeps them out.
    char text[maxCsvRealChars];
    for (const auto value : values)
        ASSERT_EQ (std::string (text, writeCsvReal (value, text)), formerCsvReal (value)) << std::hexfloat << value;
}

TEST (CsvFormat, IntegersAndFlags)
{
    EXPECT_EQ (formatCsvInt (0), "0");
    EXPECT_EQ (formatCsvInt (-1), "-1");
    EXPECT_EQ (formatCsvInt (1800), "1800");
    // The lowest 64-bit integer has no positive counterpart, so a formatter that negates first and
    // prints digits afterwards would overflow here.
    EXPECT_EQ (formatCsvInt (std::numeric_limits<juce::int64>::min()), "-9223372036854775808");
    EXPECT_EQ (formatCsvFlag (true), "1");
    EXPECT_EQ (formatCsvFlag (false), "0");
}

TEST (CsvFormat, FieldsAreQuotedOnlyWhenNeeded)
{
    // A comma, a double quote, LF or CR triggers quoting; spaces, semicolons and apostrophes do
    // not. Inner quotes are doubled, so a text ending in a quote ends in three: two for the
    // character and one that closes the field.
    const std::pair<const char*, const char*> cases[] = {
        { "", "" },
        { "Stem 1", "Stem 1" },
        { "kick.wav", "kick.wav" },
        { "a,b", "\"a,b\"" },
        { "say \"hi\"", "\"say \"\"hi\"\"\"" },
        { "line\nbreak", "\"line\nbreak\"" },
        { "cr\rhere", "\"cr\rhere\"" },
        { "semi;colon 'single'", "semi;colon 'single'" },
    };

    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ (csvField (juce::String::fromUTF8 (text)), juce::String::fromUTF8 (expected)) << text;

        // Writing the field twice shows that the separator stands between cells only. The row is
        // never ended, so no line feed follows.
        CsvTextBuilder row;
        row.field (juce::String::fromUTF8 (text)).field (juce::String::fromUTF8 (text));
        EXPECT_EQ (row.getText(), std::string (expected) + "," + expected) << text;
    }

    // Multi-byte characters are kept whole, quoted or not.
    const auto chinese = juce::String::fromUTF8 ("\xe7\x9e\xac\xe6\x80\x81 \"a\"");
    CsvTextBuilder row;
    row.field (chinese).field (juce::String::fromUTF8 ("\xe7\x9e\xac"));
    EXPECT_EQ (row.getText(), (csvField (chinese) + "," + juce::String::fromUTF8 ("\xe7\x9e\xac")).toStdString());

    // Unlike csvField, csvQuoted puts quotes around text that does not need them, the empty string
    // included.
    EXPECT_EQ (csvQuoted ("Shot"), "\"Shot\"");
    EXPECT_EQ (csvQuoted (""), "\"\"");
    EXPECT_EQ (csvQuoted ("a \"b\", c"), "\"a \"\"b\"\", c\"");
}

TEST (TextFileOutput, LineFeedsBecomeCrLfOnce)
{
    // An LF gains a CR only if none stands directly before it, so converting text that already has
    // CRLF changes nothing. In the last case the second LF follows another LF and therefore gets
    // its own CR.
    const std::pair<const char*, const char*> cases[] = {
        { "", "" },
        { "a\nb\n", "a\r\nb\r\n" },
        { "a\r\nb\r\n", "a\r\nb\r\n" },
        { "\n\n", "\r\n\r\n" },
        { "lone\rcr", "lone\rcr" },
        { "no end", "no end" },
        { "mixed\r\n\nend", "mixed\r\n\r\nend" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (toCrLfLineEnds (text), juce::String (expected)) << text;

    // Multi-byte characters pass through untouched.
    const auto chinese = juce::String::fromUTF8 ("\xe7\x9e\xac\xe6\x80\x81\n/ Transient\n");
    EXPECT_EQ (toCrLfLineEnds (chinese), juce::String::fromUTF8 ("\xe7\x9e\xac\xe6\x80\x81\r\n/ Transient\r\n"));
}

TEST (TextFileOutput, WritesUtf8WithoutBomAndReplacesTheTarget)
{
    export_test::TempFolder temp;
    const auto file = temp.folder.getChildFile ("summary.md");

    // The old text is 44 bytes and the new file 20, so writing over the start without truncating
    // would leave a visible tail.
    ASSERT_TRUE (file.replaceWithText ("old content that is longer than the new one\n"));

    juce::String error;
    const auto text = juce::String::fromUTF8 ("# \xe7\x9e\xac\xe6\x80\x81\nline two\n");
    ASSERT_TRUE (writeTextFileCrLf (file, text, &error));
    EXPECT_TRUE (error.isEmpty());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const juce::String expected = juce::String::fromUTF8 ("# \xe7\x9e\xac\xe6\x80\x81\r\nline two\r\n");
    EXPECT_EQ (bytes.toString(), expected);
    // The byte count backs up the decoded comparison, since decoding could hide surplus bytes.
    EXPECT_EQ (bytes.getSize(), expected.getNumBytesAsUTF8());
    // 0xef opens the UTF-8 byte order mark. The cast matters where char is signed: the byte would
    // then read as negative and could never equal 0xef.
    EXPECT_NE ((unsigned char) bytes[0], 0xef);

    // Only the target is left in the folder (no temporary file).
    EXPECT_EQ (
        temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
        1);
    // Counts hidden entries as well, which the check above leaves out, so a hidden temporary file
    // would show up here.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (TextFileOutput, FailuresAreReportedWithThePath)
{
    export_test::TempFolder temp;

    const auto missingFolder = temp.folder.getChildFile ("missing").getChildFile ("a.csv");
    const auto aFolder = temp.folder.getChildFile ("target_is_folder");
    ASSERT_TRUE (aFolder.createDirectory());
    const auto plainFile = temp.folder.getChildFile ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    const auto insideFile = plainFile.getChildFile ("b.csv");

    // Three ways to fail: the parent folder does not exist, the target itself is a folder, and the
    // parent is a plain file. The message must be the same in form for each, and the error pointer
    // may be omitted.
    for (const auto& target : { missingFolder, aFolder, insideFile })
    {
        juce::String error;
        EXPECT_FALSE (writeTextFileCrLf (target, "a\n", &error)) << target.getFullPathName();
        EXPECT_EQ (error, "Could not write file: " + target.getFullPathName());
        EXPECT_FALSE (writeTextFileCrLf (target, "a\n")); // no error text wanted
    }

    // A failed write must have no side effects: the folder is not replaced, the plain file keeps
    // its content and the missing parent is not created.
    EXPECT_TRUE (aFolder.isDirectory());
    EXPECT_EQ (plainFile.loadFileAsString(), "x");
    EXPECT_FALSE (missingFolder.getParentDirectory().exists());
}

TEST (CsvTextBuilder, RowsUseTheSameNumberFormsAsTheFormatters)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<double> mantissa (-1.0, 1.0);
    std::uniform_int_distribution<int> exponent (-9, 9);

    CsvTextBuilder table ("a,b,c,d,e");
    std::string expected = "a,b,c,d,e\n";
    for (int i = 0; i < 2000; ++i)
    {
        const double value = mantissa (random) * std::pow (10.0, exponent (random));
        // text() adds its argument verbatim, so the caller supplies the quotes; field() is the one
        // that quotes by itself. The integers run from -1000 to 999 and so cross zero.
        table.real (value).real ((float) value).integer (i - 1000).flag (i % 2 == 0).text ("\"x, y\"");
        table.endRow();
        expected += (formatCsvReal (value) + "," + formatCsvReal ((float) value) + "," + formatCsvInt (i - 1000) + ","
                     + formatCsvFlag (i % 2 == 0) + ",\"x, y\"\n")
                        .toStdString();
    }

    const double specials[] = { -0.0, std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max() };
    for (const auto value : specials)
    {
        // The row stays open across the loop, and the integer after it becomes the fifth cell, so
        // each expected value here is followed by a comma.
        table.real (value);
        expected += formatCsvReal (value).toStdString() + ",";
    }
    table.integer (std::numeric_limits<juce::int64>::min());
    table.endRow();
    expected += "-9223372036854775808\n";

    EXPECT_EQ (table.getText(), expected);
    // 2000 random rows plus the row of special values; the header line is not counted.
    EXPECT_EQ (table.getNumRows(), 2001);
}

TEST (TextFileOutput, PiecesGiveTheFileOfTheWholeTextWhereverTheyAreCut)
{
    export_test::TempFolder temp;
    // Mixes CRLF, bare LF, a lone CR, a line break inside quotes and CR CR LF, so the cuts fall
    // beside each kind of line end.
    const std::string text = "head\r\nrow one\nquoted \"a\r\nb\"\n\n\rlone\r\r\nlast";
    const auto expected = toCrLfLineEnds (juce::String (text));

    // Every cut into two pieces, among them the one between a CR and its LF.
    for (size_t cut = 0; cut <= text.size(); ++cut)
    {
        const auto file = temp.folder.getChildFile ("pieces.csv");
        CrLfFileWriter writer (file);
        ASSERT_TRUE (writer.isOk());
        writer.write (text.data(), cut);
        writer.write (text.data() + cut, text.size() - cut);
        ASSERT_TRUE (writer.commit());
        EXPECT_EQ (file.loadFileAsString(), expected) << cut;
    }

    // A writer that is not committed leaves the target as it was and no temporary file.
    const auto kept = temp.folder.getChildFile ("kept.csv");
    ASSERT_TRUE (kept.replaceWithText ("old"));
    {
        // The inner scope ends the writer's life before the checks below, since they are about
        // what remains after its destructor has run without a commit.
        CrLfFileWriter writer (kept);
        writer.write ("new\n", 4);
    }
    EXPECT_EQ (kept.loadFileAsString(), "old");
    // The two entries are pieces.csv, replaced by each commit above, and kept.csv.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST (CsvTextBuilder, AStreamedTableWritesTheTextOfAWholeOne)
{
    export_test::TempFolder temp;
    const auto file = temp.folder.getChildFile ("streamed.csv");

    CsvTextBuilder whole ("t,v,name");
    // Declared before the streaming builder, which is given its address, so that the writer is
    // destroyed after it.
    CrLfFileWriter writer (file);
    CsvTextBuilder streamed ("t,v,name", &writer);
    for (int i = 0; i < 20000; ++i) // several stream blocks
        for (auto* table : { &whole, &streamed })
        {
            // Every seventh row holds a line feed inside quotes, so blocks carry line breaks that
            // do not end a row.
            table->real (i * 0.001).integer (i).text (i % 7 == 0 ? "\"two\nlines\"" : "plain");
            table->endRow();
        }

    // Shows that text is handed on while rows are added: the builder may hold about one block,
    // with 200 bytes of slack for the row that crosses the limit.
    EXPECT_LT (streamed.getText().size(), CsvTextBuilder::streamBlockBytes + 200);
    // The last partial block is still in the builder at this point, so flush has to come before
    // commit or the file would lack its final rows.
    streamed.flush();
    EXPECT_TRUE (streamed.getText().empty());
    ASSERT_TRUE (writer.commit());
    // Handing text to the writer must not reset the row count.
    EXPECT_EQ (streamed.getNumRows(), whole.getNumRows());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(),
               toCrLfLineEnds (juce::String::fromUTF8 (whole.getText().data(), (int) whole.getText().size())));
}
