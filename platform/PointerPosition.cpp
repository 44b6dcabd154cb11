#include "platform/PointerPosition.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <optional>

namespace veldranix::platform
{

namespace
{
    juce::Point<float> lastPosition;
    double answeredAt = -1.0e9; // when the question of the last answer was asked
    int asked = 0, waited = 0;

    /** A connection to the display of the pointer's own, whose answers are read when they have come. */
    struct PointerConnection
    {
        PointerConnection()
        {
            int screenNumber = 0;
            connection = xcb_connect (nullptr, &screenNumber);
            if (xcb_connection_has_error (connection) != 0)
                return;
            auto screens = xcb_setup_roots_iterator (xcb_get_setup (connection));
            for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
                xcb_screen_next (&screens);
            if (screens.rem > 0)
                root = screens.data->root;
        }

        ~PointerConnection() { xcb_disconnect (connection); }

        bool usable() const { return root != 0 && xcb_connection_has_error (connection) == 0; }

        xcb_connection_t* connection = nullptr;
        xcb_window_t root = 0;
        std::optional<xcb_query_pointer_cookie_t> pending;
        double pendingSince = 0.0;
    };

    PointerConnection* pointerConnection()
    {
        static PointerConnection own;
        return own.usable() ? &own : nullptr;
    }

    /** The display's answer in logical pixels, as the framework reads the pointer. */
    juce::Point<float> logical (const xcb_query_pointer_reply_t& reply)
    {
        auto p = juce::Desktop::getInstance().getDisplays().physicalToLogical (
            juce::Point<float> ((float) reply.root_x, (float) reply.root_y));
        if (const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor(); scale != 1.0f)
            p /= scale;
        return p;
    }

    /** Takes the answer to the pending question: when it has come, or waiting for it. False when there is none. */
    bool takeAnswer (PointerConnection& c, bool wait)
    {
        if (! c.pending.has_value())
            return false;
        xcb_query_pointer_reply_t* reply = nullptr;
        if (wait)
        {
            reply = xcb_query_pointer_reply (c.connection, *c.pending, nullptr);
            ++waited;
        }
        else
        {
            void* answer = nullptr;
            if (xcb_poll_for_reply (c.connection, c.pending->sequence, &answer, nullptr) == 0)
                return false; // still on its way
            reply = static_cast<xcb_query_pointer_reply_t*> (answer);
        }
        c.pending.reset();
        if (reply == nullptr)
            return false; // (an error, or the connection was lost)
        lastPosition = logical (*reply);
        answeredAt = c.pendingSince;
        std::free (reply);
        return true;
    }

    void ask (PointerConnection& c, double now)
    {
        c.pending = xcb_query_pointer (c.connection, c.root);
        c.pendingSince = now;
        xcb_flush (c.connection);
        ++asked;
    }
} // namespace

juce::Point<float> PointerPosition::onScreen()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    auto* c = pointerConnection();
    if (c == nullptr)
    {
        // The framework's display, asked and waited for.
        if (now - answeredAt < freshForMs && now >= answeredAt)
            return lastPosition;
        lastPosition = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
        answeredAt = now;
        ++asked;
        ++waited;
        return lastPosition;
    }

    (void) takeAnswer (*c, false);
    if (now - answeredAt < freshForMs && now >= answeredAt)
        return lastPosition;
    if (now - answeredAt >= staleAfterMs || now < answeredAt)
    {
        // Too old to use: the display is asked now and its answer waited for (the answer to a question of a moment
        // ago serves as well; an older question's is too old too).
        if (c->pending.has_value() && now - c->pendingSince >= freshForMs)
            (void) takeAnswer (*c, true);
        if (! c->pending.has_value())
            ask (*c, now);
        (void) takeAnswer (*c, true);
        return lastPosition;
    }
    if (! c->pending.has_value())
        ask (*c, now); // read on the next tick
    return lastPosition;
}

int PointerPosition::queries() noexcept { return asked; }

int PointerPosition::waitedFor() noexcept { return waited; }

} // namespace veldranix::platform
