#include "audio_doctor/engine/InternedText.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace veldranix::audio_doctor
{

namespace
{
    /** Every text interned so far; entries are never removed, so the pointers stay valid. */
    class InternedTexts
    {
    public:
        static InternedTexts& get()
        {
            // Never destroyed: cells held by other statics may still refer to these at exit.
            static auto* texts = new InternedTexts();
            return *texts;
        }

        const juce::String* intern (const juce::String& text)
        {
            const std::lock_guard<std::mutex> guard (lock);
            auto& slot = texts[text.toStdString()];
            if (slot == nullptr)
                slot = std::make_unique<const juce::String> (text.getCharPointer());  // its own copy, shared with no caller
            return slot.get();
        }

    private:
        std::mutex lock;
        std::unordered_map<std::string, std::unique_ptr<const juce::String>> texts;
    };
} // namespace

InternedText::InternedText()
{
    static const juce::String* const empty = InternedTexts::get().intern ({});
    held = empty;
}

InternedText::InternedText (const juce::String& text) : held (InternedTexts::get().intern (text))
{
}

} // namespace veldranix::audio_doctor
