// Entry point of every test executable: JUCE's message manager and the
// framework's singletons exist for the whole run, as they do in the program.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/common/ChildWork.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>

namespace veldranix::test
{
namespace
{
    std::map<std::string, ChildWork>& childWorks()
    {
        static std::map<std::string, ChildWork> works;
        return works;
    }
} // namespace

ChildWorkRegistration::ChildWorkRegistration (const char* name, ChildWork work) { childWorks()[name] = work; }

int runChildWorkIfAsked()
{
    const auto* name = std::getenv (childWorkVariable);
    if (name == nullptr)
        return -1;

    const auto found = childWorks().find (name);
    if (found == childWorks().end())
    {
        std::cerr << "no child work named " << name << std::endl;
        return 2;
    }
    return found->second();
}

namespace
{
    /** The tests of this run that were skipped, with the reason each gave. */
    std::string skippedTests()
    {
        std::string text;
        const auto& unit = *testing::UnitTest::GetInstance();
        for (int i = 0; i < unit.total_test_suite_count(); ++i)
        {
            const auto& suite = *unit.GetTestSuite (i);
            for (int j = 0; j < suite.total_test_count(); ++j)
            {
                const auto& info = *suite.GetTestInfo (j);
                if (! info.should_run() || ! info.result()->Skipped())
                    continue;
                text += std::string ("  ") + suite.name() + "." + info.name();
                for (int k = 0; k < info.result()->total_part_count(); ++k)
                    if (const auto* message = info.result()->GetTestPartResult (k).message();
                        message != nullptr && *message != 0)
                        text += std::string (": ") + message;
                text += "\n";
            }
        }
        return text;
    }
} // namespace
} // namespace veldranix::test

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (const auto code = veldranix::test::runChildWorkIfAsked(); code >= 0)
        return code;

    const auto result = RUN_ALL_TESTS();

    // A run that ctest counts as one entry (a window test executable) would show a skipped test as passed: such a
    // run fails instead, naming the test, which then gets a ctest entry of its own where its skip shows.
    if (const auto* shared = std::getenv ("VELDRANIX_SKIPS_FAIL_THE_RUN");
        shared != nullptr && std::strcmp (shared, "1") == 0)
        if (const auto skipped = veldranix::test::skippedTests(); ! skipped.empty())
        {
            std::cout << "Skipped inside a run that ctest counts as one test (give each its own entry, see "
                         "veldranix_add_window_test):\n"
                      << skipped << std::flush;
            return 1;
        }

    return result;
}
