/*
 * Turns JSON text into a juce::var by recursive descent. Every parse overload ends in
 * parseValidUtf8, which runs one Parser over the bytes: parseRoot reads one value through
 * parseAny, which picks a reader by the first character, and parseObject and parseArray call
 * parseAny again for what they hold. The readers share one read position, one set of member names
 * and the first error, so a Parser serves a single text. A reader that fails notes the message and
 * place with fail and returns false, which its callers hand up until parseRoot makes a Result of
 * it.
 */
#include "audio_doctor/export/JsonTextReader.h"

#include "audio_doctor/engine/TextNumbers.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace veldranix::audio_doctor
{

namespace
{
    /** JSON's four blanks (a form feed or vertical tab is not one). */
    bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    // The value of a hexadecimal digit in either case, or -1 for any other character, which
    // readHex4 takes as a broken escape.
    int hexValue (char c) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Writes a code point as one to four UTF-8 bytes, the lead byte first and six bits in each
    // byte after it. U+20AC takes the three-byte branch: 0xe0 | 0x2, 0x80 | 0x02 and 0x80 | 0x2c
    // give e2 82 ac. Surrogates are not filtered here; parseString replaces them beforehand.
    void appendUtf8 (std::string& out, std::uint32_t c)
    {
        if (c < 0x80)
            out += (char) c;
        else if (c < 0x800)
        {
            out += (char) (0xc0 | (c >> 6));
            out += (char) (0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            out += (char) (0xe0 | (c >> 12));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
        else
        {
            out += (char) (0xf0 | (c >> 18));
            out += (char) (0x80 | ((c >> 12) & 0x3f));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
    }

    // Reads one text. It keeps pointers into the caller's bytes and copies none of them up front,
    // so the bytes must outlive the Parser; the values it builds hold their own copies.
    class Parser
    {
    public:
        Parser (const char* text, size_t size, JsonTextReader::Limits l)
            : start (text), position (text), end (text + size), limits (l)
        {
            // One leading byte-order mark (which editors on Windows write) is not part of the text.
            if (size >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
                start = position = text + 3;

            // The text ends at its first NUL, as a C string would.
            for (auto p = start; p < end; ++p)
                if (*p == 0)
                {
                    end = p;
                    break;
                }
        }

        juce::Result parseRoot (juce::var& result)
        {
            skipBlanks();
            if (atEnd())
            {
                fail ("The text holds no JSON value", position);
                return failure();
            }

            if (! parseAny (result, 0))
                return failure();

            // Only blanks may follow the value (a second value, a comment or a stray bracket would
            // otherwise go unseen).
            skipBlanks();
            if (! atEnd())
            {
                // The value before the extra text was read whole, so it is dropped here to leave
                // the result void, as on other failures.
                result = juce::var();
                fail ("Text after the end of the JSON value", position);
                return failure();
            }

            return juce::Result::ok();
        }

    private:
        const char* start;
        const char* position;
        const char* end;
        JsonTextReader::Limits limits;

        juce::String errorMessage;
        const char* errorLocation = nullptr;

        // Distinct member names of the whole text, across all its objects and not per object,
        // since this is what maxDistinctNames limits.
        std::unordered_set<std::string> names;

        // Keeps only the first message and place. It always returns false, so that a reader can
        // end with "return fail (...)" and enter can use it after "||".
        bool fail (const char* message, const char* where)
        {
            if (errorMessage.isEmpty())
            {
                errorMessage = message;
                errorLocation = where;
            }
            return false;
        }

        juce::Result failure() const
        {
            int line = 1, column = 1;
            for (auto p = start; p < errorLocation && p < end; ++p)
            {
                // Columns count characters, not bytes.
                if ((static_cast<unsigned char> (*p) & 0xc0) == 0x80)
                    continue;
                ++column;
                if (*p == '\n')
                {
                    column = 1;
                    ++line;
                }
            }
            return juce::Result::fail (juce::String (line) + ":" + juce::String (column) + ": error: " + errorMessage);
        }

        // The 0 given at the end cannot be mistaken for a character of the text, because the
        // constructor puts the end at the first NUL.
        char peek() const noexcept { return position < end ? *position : 0; }
        bool atEnd() const noexcept { return position >= end; }

        bool matchIf (char c) noexcept
        {
            if (position < end && *position == c)
            {
                ++position;
                return true;
            }
            return false;
        }

        void skipBlanks() noexcept
        {
            while (position < end && isBlank (*position))
                ++position;
        }

        // The root value has depth 0 and its own bracket depth 1, so with maxDepth 200 the 201st
        // nested bracket is refused. The check comes before any recursion; position - 1 is the
        // bracket just read.
        bool enter (int depth) { return depth <= limits.maxDepth || fail ("Nesting too deep", position - 1); }

        // Reads on from behind the opening quote up to and including the same quote, appending to
        // out. The other kind of quote is plain text inside.
        bool parseString (char quote, std::string& out)
        {
            for (;;)
            {
                if (atEnd())
                    return fail ("Unexpected EOF in string constant", position);

                // Plain characters are copied in runs.
                auto run = position;
                // Comparing single bytes is enough: in UTF-8 every byte of a multi-byte character
                // is 0x80 or above, so none can look like a quote or a backslash.
                while (run < end && *run != quote && *run != '\\')
                    ++run;
                out.append (position, (size_t) (run - position));
                position = run;

                if (atEnd())
                    return fail ("Unexpected EOF in string constant", position);

                if (*position == quote)
                {
                    ++position;
                    return true;
                }

                // A backslash.
                const auto escapeLocation = ++position;
                if (atEnd())
                    return fail ("Unexpected EOF in string constant", position);

                // The cast keeps a byte from 0x80 up from being sign-extended into a huge value.
                // Cases that end in break share the append below the switch, while the others
                // append for themselves and continue.
                std::uint32_t c = static_cast<unsigned char> (*position++);
                switch (c)
                {
                    case 'a':
                        c = '\a';
                        break;
                    case 'b':
                        c = '\b';
                        break;
                    case 'f':
                        c = '\f';
                        break;
                    case 'n':
                        c = '\n';
                        break;
                    case 'r':
                        c = '\r';
                        break;
                    case 't':
                        c = '\t';
                        break;

                    case 'u':
                    {
                        if (! readHex4 (c))
                            return fail ("Syntax error in unicode escape sequence", escapeLocation);

                        // A pair of surrogate escapes is one character beyond the first 65536.
                        if (c >= 0xd800 && c < 0xdc00 && end - position >= 6 && position[0] == '\\'
                            && position[1] == 'u')
                        {
                            const auto afterFirst = position;
                            position += 2;
                            std::uint32_t low = 0;
                            if (readHex4 (low) && low >= 0xdc00 && low < 0xe000)
                                c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                            else
                                position = afterFirst;
                        }

                        // Text values cannot hold NUL, and a lone surrogate is no character: both stand
                        // as the replacement character rather than cut the text short or corrupt it.
                        if (c == 0 || (c >= 0xd800 && c < 0xe000))
                            c = 0xfffd;

                        appendUtf8 (out, c);
                        continue;
                    }

                    default:
                        // Any other escaped character (including the quotes, the backslash and
                        // "/") stands for itself; a multi-byte character is copied whole.
                        out += (char) c;
                        continue;
                }

                out += (char) c;
            }
        }

        // Needs exactly four digits; on failure position stays at the first character that is not
        // one, and value holds only a part.
        bool readHex4 (std::uint32_t& value)
        {
            value = 0;
            for (int i = 0; i < 4; ++i)
            {
                const auto digit = atEnd() ? -1 : hexValue (*position);
                if (digit < 0)
                    return false;
                ++position;
                value = (value << 4) + (std::uint32_t) digit;
            }
            return true;
        }

        // Starts at the first digit, the minus already being consumed. The digits are first summed
        // as an integer; a point, an exponent or a value too large makes the number be scanned
        // again from first as a real.
        bool parseNumber (bool negative, juce::var& result)
        {
            const auto first = position;

            if (atEnd() || ! isDigit (*position))
                return fail ("Syntax error in number", position);

            std::uint64_t magnitude = 0;
            bool overflow = false;
            while (! atEnd() && isDigit (*position))
            {
                const auto digit = (std::uint64_t) (*position - '0');
                // Tested before multiplying, since the product itself would wrap. Once overflow is
                // set it stays set, and magnitude is not used for the result any more.
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                    overflow = true;
                else
                    magnitude = magnitude * 10 + digit;
                ++position;
            }

            const auto next = peek();

            if (next == '.' || next == 'e' || next == 'E')
            {
                // Reading goes on from where the scan leaves position. What follows the real is
                // not checked here: the caller does so when it looks for a comma, a bracket or the
                // end.
                const auto value = scanUnsignedReal (first, end, &position);
                result = negative ? -value : value;
                return true;
            }

            // Refuses an integer that runs into other text, such as "12abc", at the offending
            // character.
            if (! (atEnd() || isBlank (next) || next == ',' || next == '}' || next == ']'))
                return fail ("Syntax error in number", position);

            // Integers beyond 64 bits are kept as reals instead of wrapping round.
            if (overflow || magnitude > (std::uint64_t) std::numeric_limits<std::int64_t>::max())
            {
                // The scan gets the end of the digits as its limit, and a stop of its own, because
                // position already stands behind the number.
                const char* stop = nullptr;
                const auto value = scanUnsignedReal (first, position, &stop);
                result = negative ? -value : value;
                return true;
            }

            // The magnitude is at most the largest int64 here, so neither the cast nor the
            // negation can overflow. The limit is the same for both signs, so -9223372036854775808
            // has already become a real above.
            const auto signedValue = negative ? -(std::int64_t) magnitude : (std::int64_t) magnitude;
            // The choice looks at the magnitude, not the sign: 2147483647 is an int, while
            // 2147483648 and -2147483648 are both int64.
            if ((magnitude >> 31) != 0)
                result = juce::var ((juce::int64) signedValue);
            else
                result = juce::var ((int) signedValue);
            return true;
        }

        // Matches the rest of a word whose first letter parseAny has consumed. A mismatch may
        // leave position inside the word, which does no harm as the parse then fails at the
        // location noted before it.
        bool matchWord (const char* rest)
        {
            for (auto p = rest; *p != 0; ++p)
                if (! matchIf (*p))
                    return false;
            return true;
        }

        // Reads one value of any kind, skipping blanks before it but not after it. depth is that
        // of the enclosing container, 0 for the root, and grows by one only for an object or an
        // array.
        bool parseAny (juce::var& result, int depth)
        {
            skipBlanks();
            const auto location = position;

            if (atEnd())
                return fail ("Syntax error", location);

            const auto c = *position++;
            switch (c)
            {
                case '{':
                    return parseObject (result, depth + 1);
                case '[':
                    return parseArray (result, depth + 1);

                case '"':
                case '\'':
                {
                    std::string text;
                    if (! parseString (c, text))
                        return false;
                    result = juce::String::fromUTF8 (text.data(), (int) text.size());
                    return true;
                }

                case '-':
                    skipBlanks();
                    return parseNumber (true, result);

                case 't':
                    if (matchWord ("rue"))
                    {
                        result = true;
                        return true;
                    }
                    break;

                case 'f':
                    if (matchWord ("alse"))
                    {
                        result = false;
                        return true;
                    }
                    break;

                case 'n':
                    if (matchWord ("ull"))
                    {
                        result = juce::var();
                        return true;
                    }
                    break;

                default:
                    if (isDigit (c))
                    {
                        // Steps back so that parseNumber sees the first digit too.
                        position = location;
                        return parseNumber (false, result);
                    }
                    break;
            }

            return fail ("Syntax error", location);
        }

        /** Called after the "{". */
        bool parseObject (juce::var& result, int depth)
        {
            if (! enter (depth))
                return false;

            // Kept for the error of an object that is never closed: it points to where the object
            // began, which is more use than the end of the text.
            const auto startOfObject = position;

            // Members in first-set order; a repeated name replaces its value in place.
            std::vector<std::pair<juce::Identifier, juce::var>> members;
            // Maps a name to its place in members. The key is the address of the identifier's
            // characters: juce::Identifier pools its text, so equal names share one address, and
            // no text needs comparing.
            std::unordered_map<const void*, size_t> indexOfName;

            for (;;)
            {
                skipBlanks();
                const auto location = position;

                if (atEnd())
                    return fail ("Unexpected EOF in object declaration", startOfObject);

                const auto c = *position++;
                if (c == '}')
                    break;

                if (c != '"')
                    return fail ("Expected a property name in double-quotes", location);

                const auto nameLocation = position;
                std::string name;
                if (! parseString ('"', name))
                    return false;

                // Comes before the juce::Identifier is made, so a refused name never enters the
                // pool. With a limit of 10000 the 10001st distinct name fails, while names already
                // seen still pass.
                if (names.count (name) == 0)
                {
                    if ((int) names.size() >= limits.maxDistinctNames)
                        return fail ("Too many distinct property names", nameLocation);
                    names.insert (name);
                }

                skipBlanks();
                const auto colonLocation = position;
                if (! matchIf (':'))
                    return fail ("Expected ':'", colonLocation);

                juce::var value;
                if (! parseAny (value, depth))
                    return false;

                // Made only after the value was read, so a member whose value is invalid adds no
                // identifier.
                juce::Identifier id (juce::String::fromUTF8 (name.data(), (int) name.size()));
                const auto key = id.getCharPointer().getAddress();
                const auto found = indexOfName.find (key);
                // For {"a":1,"b":2,"a":3} the third member finds "a" at index 0 and overwrites it
                // there, giving a = 3, then b = 2.
                if (found != indexOfName.end())
                    members[found->second].second = std::move (value);
                else
                {
                    indexOfName.emplace (key, members.size());
                    members.emplace_back (std::move (id), std::move (value));
                }

                skipBlanks();
                // The next round accepts a "}" straight away, which is what lets a comma stand
                // after the last member. A comma with no member before it fails there, as it is
                // not a double quote.
                if (matchIf (','))
                    continue;
                if (matchIf ('}'))
                    break;

                return fail ("Expected ',' or '}'", position);
            }

            auto* object = new juce::DynamicObject();
            // The var takes shared ownership of the new object, so nothing has to delete it; the
            // members are then filled in through the reference.
            result = juce::var (object);
            auto& properties = object->getProperties();
            for (auto& member : members)
                properties.set (member.first, std::move (member.second));
            return true;
        }

        /** Called after the "[". */
        bool parseArray (juce::var& result, int depth)
        {
            if (! enter (depth))
                return false;

            const auto startOfArray = position;
            juce::Array<juce::var> elements;

            for (;;)
            {
                skipBlanks();

                // Tested at the start of every round, so both "[]" and "[1,]" end here. "[,]" and
                // "[1,,2]" go on to parseAny, which refuses the comma as a value.
                if (matchIf (']'))
                    break;

                if (atEnd())
                    return fail ("Unexpected EOF in array declaration", startOfArray);

                juce::var value;
                if (! parseAny (value, depth))
                    return false;
                elements.add (std::move (value));

                skipBlanks();
                if (matchIf (','))
                    continue;
                if (matchIf (']'))
                    break;

                return fail ("Expected ',' or ']'", position);
            }

            result = juce::var (std::move (elements));
            return true;
        }
    };
} // namespace

namespace
{
    // Parses into a local value, so that the caller's result only receives a complete one and is
    // void after a failure.
    juce::Result parseValidUtf8 (const char* utf8, size_t numBytes, juce::var& result, JsonTextReader::Limits limits)
    {
        juce::var parsed;
        Parser parser (utf8, numBytes, limits);
        const auto outcome = parser.parseRoot (parsed);
        result = outcome.wasOk() ? std::move (parsed) : juce::var();
        return outcome;
    }
} // namespace

juce::Result JsonTextReader::parse (const char* utf8, size_t numBytes, juce::var& result, Limits limits)
{
    result = juce::var();

    // A null pointer is read as empty text whatever numBytes says, and so fails at 1:1 for holding
    // no value.
    if (utf8 == nullptr)
    {
        utf8 = "";
        numBytes = 0;
    }

    // Text that is not valid UTF-8 is read as the framework reads it into a juce::String.
    const auto checked = (int) juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max());
    if (! juce::CharPointer_UTF8::isValidString (utf8, checked))
        return parse (juce::String::fromUTF8 (utf8, checked), result, limits);

    return parseValidUtf8 (utf8, numBytes, result, limits);
}

juce::Result JsonTextReader::parse (const char* utf8, size_t numBytes, juce::var& result)
{
    return parse (utf8, numBytes, result, Limits());
}

juce::Result JsonTextReader::parse (const juce::String& text, juce::var& result, Limits limits)
{
    // No check is needed here, unlike for raw bytes: the UTF-8 comes from the juce::String itself,
    // and its byte count leaves out the closing NUL.
    return parseValidUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8(), result, limits);
}

juce::Result JsonTextReader::parse (const juce::String& text, juce::var& result)
{
    return parse (text, result, Limits());
}

} // namespace veldranix::audio_doctor
