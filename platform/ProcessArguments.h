#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace veldranix::platform
{

/** A program's arguments in the form that posix_spawn and exec take: a null-terminated array of
    C strings, owned here. Each argument reaches the program as it stands (no shell). */
class ProcessArguments
{
public:
    explicit ProcessArguments (const juce::StringArray& arguments)
    {
        for (const auto& a : arguments)
            texts.push_back (a.toStdString());
        for (auto& t : texts)
            pointers.push_back (t.data());
        pointers.push_back (nullptr);
    }

    bool isEmpty() const noexcept { return texts.empty(); }
    const char* program() const noexcept { return texts.empty() ? nullptr : texts.front().c_str(); }
    char* const* argv() noexcept { return pointers.data(); }

private:
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

} // namespace veldranix::platform
