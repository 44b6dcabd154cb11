#pragma once

namespace veldranix::test
{
/** Work that a test runs in a child process of its own test executable (a save to be killed midway, say).
    The child is the same executable started with VELDRANIX_TEST_CHILD=<name> in its environment: it runs the
    work registered under that name instead of the tests and ends with the work's exit code. Register with a
    static ChildWorkRegistration beside the test that starts the child. */
using ChildWork = int (*)();

struct ChildWorkRegistration
{
    ChildWorkRegistration (const char* name, ChildWork work);
};

/** The environment variable that names the work. */
constexpr const char* childWorkVariable = "VELDRANIX_TEST_CHILD";

/** For the test entry point: runs the work the environment names and gives its exit code, or -1 when no
    work is named (a normal run). An unknown name gives 2. */
int runChildWorkIfAsked();
} // namespace veldranix::test
