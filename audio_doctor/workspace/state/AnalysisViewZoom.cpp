/*
 * Keeps a frequency view and a time window that stay valid whatever zoom or pan asks of them.
 * Frequency steps are worked out on log10 values, and both zooming and panning end in
 * setFrequencyView, the one place that enforces the range and the narrowest span. The time window
 * is stored in seconds without a chart length, so zoomTimeAt fits it to the chart in hand and
 * getTimeZoomRange fits it again for whichever chart reads it.
 */
#include "audio_doctor/workspace/state/AnalysisViewZoom.h"

#include "audio_doctor/figures/FigureFormatting.h"

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    const float logLowest = std::log10 (AnalysisViewZoom::lowestHz);
    const float logHighest = std::log10 (AnalysisViewZoom::highestHz);
    const float logNarrowestSpan = std::log10 (AnalysisViewZoom::narrowestSpanFactor);

    float sanitisedHz (float hz, float fallback) noexcept
    {
        // NaN and both infinities take the fallback; an infinite value is not clamped to the
        // nearer end.
        return std::isfinite (hz) ? juce::jlimit (AnalysisViewZoom::lowestHz, AnalysisViewZoom::highestHz, hz)
                                  : fallback;
    }

    /** The window widened to the shortest span a chart of that length shows (max(1.5 % of it, 0.04 s)) around its
        middle, then moved inside [0, total]. */
    juce::Range<float> fitTimeWindow (float start, float end, float total) noexcept
    {
        // On a 10 s chart the minimum is 0.15 s, so 9.95..10.00 becomes 9.90..10.05 and is then
        // moved back to 9.85..10.00.
        const auto minimumSpan = juce::jmax (0.015f * total, 0.04f);
        if (end - start < minimumSpan)
        {
            const auto middle = 0.5f * (start + end);
            start = middle - 0.5f * minimumSpan;
            end = middle + 0.5f * minimumSpan;
        }
        if (start < 0.0f)
        {
            end -= start;
            start = 0.0f;
        }
        if (end > total)
        {
            start -= end - total;
            end = total;
        }

        // A chart shorter than the minimum span still overshoots after both shifts. With a total
        // of 0.02 s the window arrives here as -0.02..0.02 and the clamp turns it into the whole
        // chart.
        return { juce::jlimit (0.0f, total, start), juce::jlimit (0.0f, total, end) };
    }
} // namespace

FrequencyView AnalysisViewZoom::getFrequencyView() const
{
    return { minFrequencyHz, maxFrequencyHz,
             formatFrequencyLabel (minFrequencyHz) + "-" + formatFrequencyLabel (maxFrequencyHz) };
}

void AnalysisViewZoom::setFrequencyView (float loHz, float hiHz)
{
    auto lo = sanitisedHz (loHz, lowestHz);
    auto hi = sanitisedHz (hiHz, highestHz);
    if (hi < lo)
        std::swap (lo, hi);

    auto a = std::log10 (lo);
    auto b = std::log10 (hi);
    if (b - a >= logNarrowestSpan)
    {
        // wide enough and inside the range: kept exactly as asked
        minFrequencyHz = lo;
        maxFrequencyHz = hi;
        return;
    }

    if (b - a < logNarrowestSpan)
    {
        // Half the span goes to either side in log units: 1000..1000 Hz becomes about 830..1204
        // Hz, whose ratio is 1.45.
        const auto centre = 0.5f * (a + b);
        a = centre - 0.5f * logNarrowestSpan;
        b = centre + 0.5f * logNarrowestSpan;
    }
    // Moving the other end by the same amount keeps the span: a request for 20..20 Hz ends as
    // 20..29 Hz.
    if (a < logLowest)
    {
        b += logLowest - a;
        a = logLowest;
    }
    if (b > logHighest)
    {
        a -= b - logHighest;
        b = logHighest;
    }

    minFrequencyHz = juce::jlimit (lowestHz, highestHz, std::pow (10.0f, a));
    maxFrequencyHz = juce::jlimit (lowestHz, highestHz, std::pow (10.0f, b));
}

void AnalysisViewZoom::zoomFrequencyView (float factor) { zoomFrequencyViewAt (0.5f, factor); }

void AnalysisViewZoom::zoomFrequencyViewAt (float fraction, float factor)
{
    // Written as a negated comparison so that zero and negative factors leave the view alone. A
    // factor of 0 would otherwise collapse the span.
    if (! std::isfinite (factor) || ! (factor > 0.0f))
        return;

    const auto a = std::log10 (minFrequencyHz);
    const auto b = std::log10 (maxFrequencyHz);
    const auto f = std::isfinite (fraction) ? juce::jlimit (0.0f, 1.0f, fraction) : 0.5f;
    // The anchor splits the new span in the same ratio as the old one. From the full range, a
    // fraction of 0.25 and a factor of 0.82 put the anchor near 112 Hz and give about 27..7870 Hz.
    const auto anchor = a + f * (b - a);
    const auto span = (b - a) * factor;
    setFrequencyView (std::pow (10.0f, anchor - f * span), std::pow (10.0f, anchor + (1.0f - f) * span));
}

bool AnalysisViewZoom::showsFullFrequencyRange() const noexcept
{
    // The tolerance absorbs rounding from the trips through log10 and pow.
    return std::abs (std::log10 (minFrequencyHz) - logLowest) <= 0.0001f
           && std::abs (std::log10 (maxFrequencyHz) - logHighest) <= 0.0001f;
}

void AnalysisViewZoom::panFrequencyView (bool towardsLow)
{
    if (showsFullFrequencyRange())
        return;

    const auto a = std::log10 (minFrequencyHz);
    const auto b = std::log10 (maxFrequencyHz);

    // The pan stops at either end of the range rather than narrowing the view there.
    auto step = panShare * (b - a);
    // Limiting the step before both ends move keeps the span. A 100..10000 Hz view pans low to
    // about 44..4365 Hz, then the next step is cut short to give 20..2000 Hz.
    step = towardsLow ? -juce::jmin (step, a - logLowest) : juce::jmin (step, logHighest - b);
    setFrequencyView (std::pow (10.0f, a + step), std::pow (10.0f, b + step));
}

//==============================================================================
juce::Range<float> AnalysisViewZoom::getTimeZoomRange (float totalSeconds) const
{
    const auto total = juce::jmax (std::isfinite (totalSeconds) ? totalSeconds : 0.0f, 0.001f);
    const juce::Range<float> whole (0.0f, total);

    if (! (timeZoomEnd > timeZoomStart + 0.001f))
        return whole;

    // The window may come from a longer chart: 5..8 s reads as 5..6 s on a 6 s chart, while 8..9 s
    // collapses there and shows the whole chart.
    auto start = juce::jlimit (0.0f, total, timeZoomStart);
    auto end = juce::jlimit (0.0f, total, timeZoomEnd);
    if (end <= start + 0.001f)
        return whole;

    return fitTimeWindow (start, end, total);
}

void AnalysisViewZoom::zoomTimeAt (float fraction, float factor, float totalSeconds)
{
    if (! std::isfinite (factor) || ! (factor > 0.0f))
        return;

    const auto total = juce::jmax (std::isfinite (totalSeconds) ? totalSeconds : 0.0f, 0.001f);
    const auto current = getTimeZoomRange (total);
    const auto span = current.getLength();

    const auto f = std::isfinite (fraction) ? juce::jlimit (0.0f, 1.0f, fraction) : 0.5f;
    const auto anchor = juce::jlimit (current.getStart(), current.getEnd(), current.getStart() + span * f);
    const auto anchorShare = span > 0.0f ? (anchor - current.getStart()) / span : 0.5f;

    auto start = anchor - anchorShare * span * factor;
    auto end = anchor + (1.0f - anchorShare) * span * factor;
    if (end < start)
        std::swap (start, end);

    // Zooming out of a full 10 s chart by 1.22 at 0.25 asks for -0.55..11.65 s, which is fitted
    // back to 0..10 s.
    const auto fitted = fitTimeWindow (start, end, total);
    timeZoomStart = fitted.getStart();
    timeZoomEnd = fitted.getEnd();
}

void AnalysisViewZoom::reset()
{
    minFrequencyHz = lowestHz;
    maxFrequencyHz = highestHz;
    // Equal bounds are the mark for the whole length, whatever chart reads them later.
    timeZoomStart = 0.0f;
    timeZoomEnd = 0.0f;
}

} // namespace veldranix::audio_doctor
