#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>

/** The one reader of the settings files (the program's own and the framework's file of the audio set-up).

    A settings file is read at every start and must never keep the program from starting. The framework's XML
    parser recurses once per nesting level, expands entities of a document type declaration (also external ones,
    and itself) and reads whatever the path opens, so the text reaches it only after a bounded, non-recursive
    check: a regular file (no device or named pipe), at most maxBytes, elements nested at most maxDepth deep, no
    document type declaration and no entity reference beyond the five predefined ones and character references.
    A file that fails the check, or does not parse, is set aside: renamed beside itself with a time stamp
    ("VELDRANIX.settings.unreadable-20261214-221500"), so that nothing of it is lost and the defaults are used.
    Each set-aside file is told once through the notice handler.

    Message thread only. */
class SettingsFile
{
public:
    /** Largest settings file that is read. */
    static constexpr std::int64_t maxBytes = 256 * 1024;

    /** Deepest nesting of elements. */
    static constexpr int maxDepth = 16;

    /** The file's root element; null when there is no file, it is empty, or it was set aside. */
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file);

    /** Checks the file as read does and sets it aside when it cannot be read safely, so that another reader (the
        framework's properties file) finds either a safe file or none. Values that are themselves XML text (which
        the framework parses again) are checked as well. */
    static void setAsideIfUnsafe (const juce::File& file);

    /** Empty when the text may be handed to the framework's XML parser, else what is wrong with it. Linear in the
        text's length. */
    static juce::String checkText (const char* text, size_t size);

    /** Where each notice of a set-aside file goes; notices given before a handler is set are kept for it. */
    static void setNoticeHandler (std::function<void (const juce::String&)> handler);
};
