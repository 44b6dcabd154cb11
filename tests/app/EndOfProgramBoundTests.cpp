// The one bound of the program's end is counted from the quit request, whichever way it came, and not from the
// start of the end's own steps: every step between the two takes its time from the bound. A quit put off to finish a
// file the user asked to keep starts its bound when it is asked again.
#include <gtest/gtest.h>

#include "app/EndOfProgramBound.h"

#include <functional>

TEST (EndOfProgramBound, TheWaitsEndByTheBoundCountedFromTheQuitRequest)
{
    using std::chrono::milliseconds;
    using veldranix::EndOfProgramBound;
    const auto t0 = EndOfProgramBound::Clock::now();
    const auto waits = milliseconds (EndOfProgramBound::boundMs - EndOfProgramBound::exitMarginMs);

    // The README's promise, and a margin for the exit that leaves the waits most of it.
    EXPECT_EQ (EndOfProgramBound::boundMs, 1500);
    EXPECT_GT (EndOfProgramBound::exitMarginMs, 0);
    EXPECT_LE (EndOfProgramBound::exitMarginMs, EndOfProgramBound::boundMs / 5);

    struct Case
    {
        const char* what;
        std::function<void (EndOfProgramBound&)> requests;
        int endBeganMs;
        EndOfProgramBound::Clock::time_point endBy;
        const char* report;
    };
    const Case cases[] = {
        { "a signal the message thread came to late", [&] (EndOfProgramBound& b)
          {
              b.asked (t0, "SIGTERM");
              b.asked (t0 + milliseconds (700)); // the quit sequence's own request
          },
          900, t0 + waits, "from the quit asked by SIGTERM, 900 ms before the end began" },
        { "the menu's Quit, dialogs dismissed first", [&] (EndOfProgramBound& b)
          {
              b.asked (t0);
              b.asked (t0 + milliseconds (100));
              b.asked (t0 + milliseconds (200));
          },
          250, t0 + waits, "from the quit asked by the window, 250 ms before the end began" },
        { "a lost display, then a signal", [&] (EndOfProgramBound& b)
          {
              b.asked (t0, "the display's loss");
              b.asked (t0 + milliseconds (50), "SIGHUP");
          },
          60, t0 + waits, "from the quit asked by the display's loss, 60 ms before the end began" },
        { "a past bound: the end's waits are given nothing", [&] (EndOfProgramBound& b) { b.asked (t0, "SIGINT"); },
          2000, t0 + waits, "from the quit asked by SIGINT, 2000 ms before the end began" },
        { "put off for a rewind file, asked again once it is written", [&] (EndOfProgramBound& b)
          {
              b.asked (t0, "SIGTERM");
              b.putOff();
              b.asked (t0 + milliseconds (50));
              b.putOff();
              b.asked (t0 + milliseconds (3000));
          },
          3010, t0 + milliseconds (3000) + waits, "from the quit asked by SIGTERM, 10 ms before the end began" },
        { "called off by a failed save, asked again later", [&] (EndOfProgramBound& b)
          {
              b.asked (t0);
              b.putOff();
              b.asked (t0 + milliseconds (20000), "SIGINT");
          },
          20100, t0 + milliseconds (20000) + waits, "from the quit asked by SIGINT, 100 ms before the end began" },
        { "the program's own end (no quit asked)", [] (EndOfProgramBound&) {}, 0, t0 + waits,
          "from the quit asked by the program, 0 ms before the end began" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EndOfProgramBound bound;
        c.requests (bound);
        const auto endBegan = t0 + milliseconds (c.endBeganMs);
        EXPECT_EQ (bound.waitsEndBy (endBegan), c.endBy);
        EXPECT_EQ (bound.describe (endBegan), c.report);
    }
}
