/*
 * Keeps the time and name of the quit request that counts, and derives from them the deadline for
 * the end's waits and the wording of its report.
 */
#include "app/EndOfProgramBound.h"

namespace veldranix
{

void EndOfProgramBound::asked (Clock::time_point at, const juce::String& way)
{
    if (askedAt.has_value() && ! putOffForWriting)
        return;
    // A repeat without a name keeps the earlier one: SIGTERM, put off, then asked by the window
    // still reads SIGTERM.
    if (! askedAt.has_value() || way.isNotEmpty())
        askedBy = way;
    askedAt = at;
    putOffForWriting = false;
}

EndOfProgramBound::Clock::time_point EndOfProgramBound::waitsEndBy (Clock::time_point now)
{
    if (! askedAt.has_value())
        asked (now, "the program");
    // 1500 - 250 = 1250 ms after the request, which may already lie before now.
    return *askedAt + std::chrono::milliseconds (boundMs - exitMarginMs);
}

juce::String EndOfProgramBound::describe (Clock::time_point endBegan) const
{
    if (! askedAt.has_value())
        return "from the start of the end";
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds> (endBegan - *askedAt).count();
    return "from the quit asked by " + (askedBy.isNotEmpty() ? askedBy : juce::String ("the window")) + ", "
           + juce::String ((juce::int64) before) + " ms before the end began";
}

} // namespace veldranix
