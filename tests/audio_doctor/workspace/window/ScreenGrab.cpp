// Kept apart from every framework header: Xlib's macros (None, Status, ...) clash with them.

#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace veldranix::test
{
bool grabScreenArea (int x, int y, int width, int height, std::vector<std::uint32_t>& pixels)
{
    // Emptied first, so that an early return never leaves the pixels of an earlier grab.
    pixels.clear();
    if (width <= 0 || height <= 0)
        return false;

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    XSync (display, False);
    auto* image =
        XGetImage (display, DefaultRootWindow (display), x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    if (image != nullptr)
    {
        // Both sizes are widened before multiplying, so the product is not computed in int.
        pixels.resize ((size_t) width * (size_t) height);
        // Row 2, column 3 of an area 4 wide lands at 2 * 4 + 3 = 11. The top byte is forced to FF,
        // making each pixel opaque.
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels[(size_t) row * (size_t) width + (size_t) column] =
                    0xFF000000u | (std::uint32_t) (XGetPixel (image, column, row) & 0xFFFFFFu);
        XDestroyImage (image);
    }
    XCloseDisplay (display);
    return ! pixels.empty();
}
} // namespace veldranix::test
