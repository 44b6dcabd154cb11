#include "audio_doctor/engine/InternedText.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr size_t capacity = 1 << 16;

    /** The texts by number, published once each and never removed or moved. Zero-initialised
        static storage: the pages of numbers never used are never touched. */
    std::atomic<const juce::String*> textsByNumber[capacity];

    class TextNumbers
    {
    public:
        static TextNumbers& get()
        {
            // Never destroyed: texts may still be read while other statics go at exit.
            static auto* numbers = new TextNumbers();
            return *numbers;
        }

        std::uint16_t numberOf (const juce::String& text)
        {
            if (text.isEmpty())
                return 0;

            const std::lock_guard<std::mutex> guard (lock);
            const auto key = text.toStdString();
            if (const auto found = numbers.find (key); found != numbers.end())
                return found->second;

            if (next >= capacity)
                throw std::length_error ("InternedText: more than 65,535 distinct texts");

            const auto number = static_cast<std::uint16_t> (next++);
            textsByNumber[number].store (new juce::String (text.getCharPointer()),
                                         std::memory_order_release); // a copy shared with no caller
            numbers.emplace (key, number);
            return number;
        }

    private:
        std::mutex lock;
        std::unordered_map<std::string, std::uint16_t> numbers;
        size_t next = 1;
    };
} // namespace

InternedText::InternedText (const juce::String& text) : index (TextNumbers::get().numberOf (text)) {}

const juce::String& InternedText::textAt (std::uint16_t number) noexcept
{
    static const juce::String empty;
    const auto* text = textsByNumber[number].load (std::memory_order_acquire);
    return text != nullptr ? *text : empty;
}

} // namespace veldranix::audio_doctor
