// Preloaded into a program under test (LD_PRELOAD): counts every rename the process makes, in all
// its threads together, and kills the process with SIGKILL on entry to the rename whose number
// VELDRANIX_KILL_AT_RENAME gives (none when it is missing or 0), before that rename happens.

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>

namespace
{
std::atomic<int> renamesMade { 0 };

void countRename()
{
    static const int killAt = []
    {
        const auto* text = std::getenv ("VELDRANIX_KILL_AT_RENAME");
        return text != nullptr ? std::atoi (text) : 0;
    }();
    if (++renamesMade == killAt)
        std::raise (SIGKILL);
}

template <typename Function>
Function real (const char* name)
{
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}
} // namespace

extern "C" int rename (const char* from, const char* to)
{
    countRename();
    static const auto next = real<int (*) (const char*, const char*)> ("rename");
    return next (from, to);
}

extern "C" int renameat (int fromFolder, const char* from, int toFolder, const char* to)
{
    countRename();
    static const auto next = real<int (*) (int, const char*, int, const char*)> ("renameat");
    return next (fromFolder, from, toFolder, to);
}

extern "C" int renameat2 (int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    countRename();
    static const auto next = real<int (*) (int, const char*, int, const char*, unsigned int)> ("renameat2");
    return next (fromFolder, from, toFolder, to, flags);
}
