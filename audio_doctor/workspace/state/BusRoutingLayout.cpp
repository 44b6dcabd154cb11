/*
 * Turns a dialog size into rectangles by spending pixel budgets from the top down and from left to
 * right. The entry point cuts margins and a header band off the size, splits the rest into two
 * columns, and stores these in the result, where the two column passes read them. Each cut lowers
 * a running remainder, so the order of cuts is also the priority: when space runs short, later
 * items shrink first.
 */
#include "audio_doctor/workspace/state/BusRoutingLayout.h"

namespace veldranix::audio_doctor
{

namespace
{
    /** Takes up to amount from what is left and returns what was taken. */
    int take (int& left, int amount)
    {
        // A negative amount takes nothing and an exhausted budget yields 0, so left never falls
        // below zero through a cut.
        const auto taken = juce::jlimit (0, juce::jmax (0, left), amount);
        left -= taken;
        return taken;
    }

    // Only the size is clamped. Callers may therefore subtract insets larger than the space, such
    // as k - 8 with k = 0, and get an empty rectangle.
    juce::Rectangle<int> rect (int x, int y, int w, int h) { return { x, y, juce::jmax (0, w), juce::jmax (0, h) }; }

    /** Left column: routing mode, then the three display positions. */
    void layOutLeftColumn (BusRoutingLayout& l)
    {
        const auto y0 = l.leftColumn.getY();
        const auto lw = l.leftColumn.getWidth();
        const auto hl = l.leftColumn.getHeight();

        const auto c = juce::jmax (0, juce::jmin (hl - 68, 22));
        auto q = juce::jmax (0, hl - 68 - c);
        // The x of 34 repeats the left edge of the body set in compute, so the two must change
        // together.
        l.modeCaption = rect (34, y0 + 34, lw, c);

        const auto k = take (q, 40);
        l.modeBox = rect (38, y0 + 34 + c + 4, lw - 8, k - 8);
        auto y = y0 + 34 + c + k + take (q, 16);

        const auto labelWidth = juce::jmin (lw, 92);
        for (size_t i = 0; i < 3; ++i)
        {
            const auto r = take (q, 54);
            l.displayLabels[i] = rect (34, y, labelWidth, r);
            l.displayBoxes[i] = rect (labelWidth + 38, y + 7, lw - labelWidth - 8, r - 14);
            y += r;
            if (i < 2)
                y += take (q, 10);
        }
    }

    /** Right column: the DRY nodes on top, one row of toggles and a WET node per plug-in slot. */
    void layOutRightColumn (BusRoutingLayout& l)
    {
        const auto xr = l.rightColumn.getX() + 8;
        const auto yr = l.rightColumn.getY() + 34;
        const auto uw = juce::jmax (0, l.rightColumn.getWidth() - 16);
        auto uh = juce::jmax (0, l.rightColumn.getHeight() - 68);

        const auto hr = take (uh, 62);
        const auto lh = juce::jmin (hr, 24);
        // With uw = 508 each DRY column gets (508 - 170) / 3 = 112. With uw = 200 the minimum of
        // 76 applies and the cuts give 76, 76 and 48.
        const auto cw = juce::jmax (76, (uw - 170) / 3);

        std::array<int, 3> xs {}, ws {};
        auto columnsLeft = uw;
        auto x = xr;
        for (size_t k = 0; k < 3; ++k)
        {
            ws[k] = take (columnsLeft, cw);
            xs[k] = x;
            x += ws[k];

            l.dryLabels[k] = rect (xs[k], yr, ws[k], lh);
            // Nodes and toggles bypass rect: they keep their fixed size and are only centred in
            // the cell.
            l.dryNodes[k] = { xs[k] + (ws[k] - 28) / 2, yr + lh + (hr - lh - 28) / 2, 28, 28 };
        }

        const auto xw = xs[2] + ws[2] + 8;
        const auto ww = juce::jmax (0, uw - ws[0] - ws[1] - ws[2] - 16);
        const auto n = juce::jmin (ww, 30);

        auto y = yr + hr + take (uh, 6);
        for (size_t row = 0; row < 3; ++row)
        {
            const auto rr = take (uh, 78);
            for (size_t k = 0; k < 3; ++k)
                l.toggles[row][k] = { xs[k] + (ws[k] - 30) / 2, y + (rr - 30) / 2, 30, 30 };

            l.wetNodes[row] = { xw + (n - 28) / 2, y + (rr - 28) / 2, 28, 28 };
            l.wetLabels[row] = rect (xw + n, y, ww - n, rr);
            y += rr + take (uh, 12);
        }
    }
} // namespace

BusRoutingLayout BusRoutingLayout::compute (int width, int height)
{
    BusRoutingLayout l;

    // The content box, its header band and the two columns of the body.
    const auto w = juce::jmax (0, width - 68);
    auto h = juce::jmax (0, height - 60);
    const auto header = take (h, 58);
    const juce::Rectangle<int> body (34, 30 + header, w, h);

    auto widthLeft = body.getWidth();
    // A width of 400 leaves 332, split into 280, 28 and 24 for the right column.
    const auto leftWidth = take (widthLeft, 280);
    const auto gap = take (widthLeft, 28);
    l.leftColumn = { body.getX(), body.getY(), leftWidth, body.getHeight() };
    l.rightColumn = { body.getX() + leftWidth + gap, body.getY(), widthLeft, body.getHeight() };

    layOutLeftColumn (l);
    layOutRightColumn (l);

    return l;
}

} // namespace veldranix::audio_doctor
