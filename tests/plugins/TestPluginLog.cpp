#include "tests/plugins/TestPluginLog.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
std::mutex logMutex;
std::string logText;
} // namespace

namespace veldranix::testplugins
{

void logEvent (const char* event)
{
    const auto threadId = static_cast<unsigned long long> (pthread_self());
    const std::lock_guard<std::mutex> lock (logMutex);
    logText += event;
    logText += ' ';
    logText += std::to_string (threadId);
    logText += '\n';
}

} // namespace veldranix::testplugins

// Copies the log (lines "<event> <pthread id>") into out, NUL-terminated, and
// returns the full length; with clear set the log is emptied afterwards.
extern "C" __attribute__ ((visibility ("default"))) int veldranixTestPluginLog (char* out, int capacity, int clear)
{
    const std::lock_guard<std::mutex> lock (logMutex);
    const auto length = static_cast<int> (logText.size());

    if (out != nullptr && capacity > 0)
    {
        const auto n = std::min (length, capacity - 1);
        std::memcpy (out, logText.data(), static_cast<size_t> (n));
        out[n] = '\0';
    }

    if (clear != 0)
        logText.clear();

    return length;
}
