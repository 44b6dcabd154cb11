#pragma once

// A compositing manager (xcompmgr) on the test's display for the life of the object, ended by its process id.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace shelltest
{
/** xcompmgr on this display, ended by its id. */
struct Compositor
{
    Compositor()
    {
        char program[] = "xcompmgr";
        char* argv[] = { program, nullptr };
        started = posix_spawnp (&pid, program, nullptr, nullptr, argv, environ) == 0;
    }
    ~Compositor() { stop(); }

    void stop()
    {
        if (! started)
            return;
        ::kill (pid, SIGTERM);
        int status = 0;
        ::waitpid (pid, &status, 0);
        started = false;
    }

    pid_t pid = 0;
    bool started = false;
};
} // namespace shelltest
