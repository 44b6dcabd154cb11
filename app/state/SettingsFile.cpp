#include "app/state/SettingsFile.h"

#include "platform/FileAttributes.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace
{
using veldranix::platform::FileAttributes;

struct Notices
{
    std::function<void (const juce::String&)> handler;
    juce::StringArray pending;
    std::set<juce::String> toldPaths;
};

Notices& notices()
{
    static Notices instance;
    return instance;
}

/** Tells the text; a file that stays in place (it could not be set aside) is told about once. */
void tell (const juce::String& text, const juce::String& pathThatStays)
{
    auto& n = notices();
    if (pathThatStays.isNotEmpty() && ! n.toldPaths.insert (pathThatStays).second)
        return;
    if (n.handler != nullptr)
        n.handler (text);
    else
        n.pending.add (text);
}

bool startsWith (const char* p, const char* end, const char* word)
{
    const auto length = std::strlen (word);
    return (size_t) (end - p) >= length && std::memcmp (p, word, length) == 0;
}

/** The position just after the first occurrence of word at or after p, or null. */
const char* after (const char* p, const char* end, const char* word)
{
    const auto length = std::strlen (word);
    for (; (size_t) (end - p) >= length; ++p)
        if (std::memcmp (p, word, length) == 0)
            return p + length;
    return nullptr;
}

bool isDigit (char c) { return c >= '0' && c <= '9'; }
bool isHexDigit (char c) { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/** Length of the reference at p (which points at '&') when it is one the parser expands without a document type
    declaration: one of the five predefined entities or a character reference. 0 for anything else. */
size_t safeReferenceLength (const char* p, const char* end)
{
    for (const auto* name : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
        if ((size_t) (end - p) >= std::strlen (name) && juce::String (p, std::strlen (name)).equalsIgnoreCase (name))
            return std::strlen (name);

    if (! startsWith (p, end, "&#"))
        return 0;

    auto q = p + 2;
    const bool hex = q < end && (*q == 'x' || *q == 'X');
    if (hex)
        ++q;
    const auto digitsStart = q;
    while (q < end && q - digitsStart < 12 && (hex ? isHexDigit (*q) : isDigit (*q)))
        ++q;
    if (q == digitsStart || q >= end || *q != ';')
        return 0;
    return (size_t) (q + 1 - p);
}

juce::String timeStamp() { return juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S"); }

void setAside (const juce::File& file, const juce::String& problem)
{
    const auto folder = file.getParentDirectory();
    const auto base = file.getFileName() + ".unreadable-" + timeStamp();
    auto target = folder.getChildFile (base);
    for (int n = 2; FileAttributes::exists (target.getFullPathName()) || target.isSymbolicLink(); ++n)
        target = folder.getChildFile (base + "-" + juce::String (n));

    // The entry itself is renamed (a link stays a link, a named pipe is never opened).
    const bool moved = std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

    const auto start = "The settings file " + file.getFullPathName() + " could not be read safely: " + problem + ". ";
    if (moved)
        tell (start + "It was set aside as " + target.getFileName() + " and the default settings are used.", {});
    else
        tell (start + "It could not be set aside either; the default settings are used.", file.getFullPathName());
}

/** The checked, parsed file; null with problem empty when there is nothing to read. */
std::unique_ptr<juce::XmlElement> readChecked (const juce::File& file, bool checkXmlValues, juce::String& problem)
{
    const auto path = file.getFullPathName();
    if (! FileAttributes::exists (path))
        return {};

    const auto size = FileAttributes::fileSize (path);
    if (size < 0)
    {
        problem = "it is not a regular file";
        return {};
    }
    if (size > SettingsFile::maxBytes)
    {
        problem = "it is larger than " + juce::String (SettingsFile::maxBytes / 1024) + " KiB";
        return {};
    }

    juce::MemoryBlock bytes;
    if (! FileAttributes::readRegularFile (path, SettingsFile::maxBytes, bytes))
    {
        problem = "it could not be read";
        return {};
    }
    if (bytes.getSize() == 0)
        return {};

    const auto* text = static_cast<const char*> (bytes.getData());
    problem = SettingsFile::checkText (text, bytes.getSize());
    if (problem.isNotEmpty())
        return {};

    juce::XmlDocument document (juce::String::fromUTF8 (text, (int) bytes.getSize()));
    auto xml = document.getDocumentElement();
    if (xml == nullptr)
    {
        problem = "it is not XML";
        return {};
    }

    // The framework parses a value that is XML text once more when it is asked for (the audio set-up).
    if (checkXmlValues)
        for (auto* child : xml->getChildIterator())
        {
            const auto value = child->getStringAttribute ("val").trimStart();
            if (value.startsWithChar ('<'))
            {
                const auto valueProblem = SettingsFile::checkText (value.toRawUTF8(), value.getNumBytesAsUTF8());
                if (valueProblem.isNotEmpty())
                {
                    problem = "its value \"" + child->getStringAttribute ("name")
                              + "\" is XML text that fails the same check (" + valueProblem + ")";
                    return {};
                }
            }
        }

    return xml;
}

const char* const otherEntityProblem = "it holds an entity reference other than the predefined ones";

/** Where the part the parser skips to its end (a processing instruction, comment or CDATA section) that starts
    at p ends: p itself when none starts there; null, with the problem, when it is not closed. */
const char* afterSkippedPart (const char* p, const char* end, juce::String& problem)
{
    static const struct
    {
        const char* open;
        const char* close;
        const char* what;
    } skipped[] = {
        { "<?", "?>", "a processing instruction" },
        { "<!--", "-->", "a comment" },
        { "<![CDATA[", "]]>", "a CDATA section" },
    };
    for (const auto& part : skipped)
        if (startsWith (p, end, part.open))
        {
            const char* skippedTo = after (p + std::strlen (part.open), end, part.close);
            if (skippedTo == nullptr)
                problem = juce::String ("it ends inside ") + part.what;
            return skippedTo;
        }
    return p;
}

/** The '>' that ends the tag opened at p, or end when the text ends first; a '>' inside a quoted attribute
    value does not end it. Null, with the problem, at a reference in such a value that the parser must not expand. */
const char* tagEnd (const char* p, const char* end, juce::String& problem)
{
    char quote = 0;
    const char* q = p + 1;
    for (; q < end; ++q)
    {
        if (quote != 0)
        {
            if (*q == quote)
                quote = 0;
            else if (*q == '&')
            {
                const auto length = safeReferenceLength (q, end);
                if (length == 0)
                {
                    problem = otherEntityProblem;
                    return nullptr;
                }
                q += length - 1;
            }
        }
        else if (*q == '"' || *q == '\'')
            quote = *q;
        else if (*q == '>')
            break;
    }
    return q;
}
} // namespace

juce::String SettingsFile::checkText (const char* text, size_t size)
{
    const char* p = text;
    const char* const end = text + size;
    int depth = 0;
    juce::String problem;

    while (p < end)
    {
        if (*p == '&')
        {
            const auto length = safeReferenceLength (p, end);
            if (length == 0)
                return otherEntityProblem;
            p += length;
            continue;
        }

        if (*p != '<')
        {
            ++p;
            continue;
        }

        // Parts the parser skips to their end.
        const char* skippedTo = afterSkippedPart (p, end, problem);
        if (skippedTo == nullptr)
            return problem;
        if (skippedTo != p)
        {
            p = skippedTo;
            continue;
        }

        if (startsWith (p, end, "<!"))
            return "it holds a document type declaration";

        const bool closing = startsWith (p, end, "</");

        // To the end of the tag.
        const char* q = tagEnd (p, end, problem);
        if (q == nullptr)
            return problem;
        if (q >= end)
            return "it ends inside a tag";

        if (closing)
            depth = juce::jmax (0, depth - 1);
        else if (q[-1] != '/' && ++depth > maxDepth)
            return "its elements are nested more than " + juce::String (maxDepth) + " deep";

        p = q + 1;
    }

    return {};
}

std::unique_ptr<juce::XmlElement> SettingsFile::read (const juce::File& file)
{
    juce::String problem;
    auto xml = readChecked (file, false, problem);
    if (problem.isNotEmpty())
        setAside (file, problem);
    return xml;
}

void SettingsFile::setAsideIfUnsafe (const juce::File& file)
{
    juce::String problem;
    readChecked (file, true, problem);
    if (problem.isNotEmpty())
        setAside (file, problem);
}

void SettingsFile::setNoticeHandler (std::function<void (const juce::String&)> handler)
{
    auto& n = notices();
    n.handler = std::move (handler);
    if (n.handler == nullptr)
        return;
    const auto pending = n.pending;
    n.pending.clear();
    for (const auto& text : pending)
        n.handler (text);
}
