/*
 * Starts xdg-open, or another given program looked up through PATH, as a child process and returns
 * without waiting for it to end.
 */
#include "platform/FileRevealer.h"

#include "platform/ProcessArguments.h"

#include <spawn.h>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace veldranix::platform
{

juce::File FileRevealer::folderToOpen (const juce::File& target)
{
    return target.isDirectory() ? target : target.getParentDirectory();
}

bool FileRevealer::reveal (const juce::File& target)
{
    if (! target.exists())
        return false;
    return launchDetached ({ "xdg-open", folderToOpen (target).getFullPathName() });
}

bool FileRevealer::launchDetached (const juce::StringArray& arguments)
{
    // Has to outlive the spawn call, which reads the argument pointers from it.
    ProcessArguments argv (arguments);
    if (argv.isEmpty())
        return false;

    pid_t pid = 0;
    if (posix_spawnp (&pid, argv.program(), nullptr, nullptr, argv.argv(), environ) != 0)
        return false;

    // Reap the child in the background so that it never lingers as a zombie.
    std::thread (
        [pid]
        {
        int status = 0;
        ::waitpid (pid, &status, 0);
    }).detach();
    // True means that the program was started; its exit status is collected by the thread above
    // but not looked at.
    return true;
}

} // namespace veldranix::platform
