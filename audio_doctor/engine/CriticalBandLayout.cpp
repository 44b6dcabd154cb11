/*
 * Divides the range from 20 Hz to the top of the analysed spectrum into adjoining bands, equally
 * spaced in Bark, ERB rate or log frequency, and can export the layout as JSON. Free-text names
 * from the settings are first reduced to one of three scale names, which decides both the band
 * count and the edge formula. The edges and the export resolve it through the same function, so
 * label and bands agree. Nothing is cached: each call computes the layout again.
 */
#include "audio_doctor/engine/CriticalBandLayout.h"

#include <algorithm>
#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    juce::String normaliseToken (const juce::String& text)
    {
        // Trimming comes first so that outer spaces do not turn into underscores: " Bark-24 " and
        // "bark 24" both become "bark_24".
        return text.trim().toLowerCase().replaceCharacter ('-', '_').replaceCharacter (' ', '_');
    }

    /** Frequency whose Bark value is the target, by 48 halvings of 0..24000 Hz. */
    double frequencyOfBark (double targetBark) noexcept
    {
        // Halving works because the Bark value rises steadily with frequency. The start interval
        // reaches beyond the highest possible top of 20000 Hz, and 48 halvings shrink it to under
        // a billionth of a hertz.
        double lo = 0.0, hi = 24000.0;
        for (int i = 0; i < 48; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            if (barkOfFrequency (mid) < targetBark)
                lo = mid;
            else
                hi = mid;
        }
        return 0.5 * (lo + hi);
    }

    /** Top of the analysed range: the Nyquist frequency limited to 200 .. 20000 Hz. */
    float layoutTop (double sampleRate) noexcept
    {
        // A rate of 44100 gives 20000 and 16000 gives 8000. Rates under 400, zero included, give
        // 200, which keeps the top above the lower edge of 20 Hz.
        return static_cast<float> (juce::jlimit (200.0, 20000.0, sampleRate * 0.5));
    }
} // namespace

double barkOfFrequency (double hz) noexcept
{
    // Negative input counts as 0; otherwise the squared term would treat it like a positive
    // frequency.
    const double f = std::max (hz, 0.0);
    const double r = f / 7500.0;
    return 13.0 * std::atan (0.00076 * f) + 3.5 * std::atan (r * r);
}

double erbRateOfFrequency (double hz) noexcept { return 21.4 * std::log10 (1.0 + 0.00437 * hz); }

juce::String resolveBandScale (const juce::String& scaleName, const juce::String& figureType)
{
    const auto scale = normaliseToken (scaleName);
    const auto figure = normaliseToken (figureType);

    // The figure outranks the scale: a crystal or dodecahedron gets Bark bands even when the scale
    // says "log", and so the 24 bands that the export pairs into 12 faces.
    if (figure.contains ("crystal") || figure.contains ("dodecahedron") || scale == "bark" || scale == "bark_24"
        || scale == "critical_bands" || scale == "critical_band" || scale == "critical")
        return "bark_24";

    if (scale == "log" || scale == "log_like")
        return "log_like";

    // An empty or unknown scale name ends up here too, making ERB the default.
    return "erb_like";
}

int resolveBandCount (const LayerFitSettings& settings)
{
    // The requested count is ignored for Bark, whose layout below is written for exactly 24 bands.
    if (resolveBandScale (settings.criticalBandScale, settings.figureType) == "bark_24")
        return 24;

    const int c = settings.criticalBandCount;
    // Zero or less means "not set" and gives 40; other requests are held to 12..72, so 5 becomes
    // 12 and 100 becomes 72.
    if (c <= 0)
        return 40;
    if (c < 12)
        return 12;
    return std::min (c, 72);
}

std::vector<CriticalBand> computeBandEdges (double sampleRate, const LayerFitSettings& settings)
{
    const auto scale = resolveBandScale (settings.criticalBandScale, settings.figureType);
    const float top = layoutTop (sampleRate);
    const int N = resolveBandCount (settings);

    std::vector<CriticalBand> bands;
    bands.reserve ((size_t) N);

    if (scale == "bark_24")
    {
        // 24 equal Bark intervals from 20 Hz up to the top of the analysed range. The top is
        // min(20 kHz, Nyquist), which lies above Bark 24 at higher rates, so the edges are found
        // for the Bark values themselves (not limited to 24): the bands then meet edge to edge
        // and reach the top, leaving no energy of the analysed range outside every band.
        const double z0 = barkOfFrequency (20.0);
        const double zTop = barkOfFrequency (top);
        const double span = zTop - z0;

        for (int i = 0; i < 24; ++i)
        {
            // One band's upper value and the next one's lower value come from the same expression,
            // so neighbours share an identical edge with no gap or overlap.
            const double zl = z0 + i * span / 24.0;
            const double zh = z0 + (i + 1) * span / 24.0;

            CriticalBand band;
            // The outermost edges are set directly rather than searched for, so rounding in the
            // search cannot move them off 20 Hz and the top.
            band.lowHz =
                i == 0 ? 20.0f : std::max (20.0f, static_cast<float> (frequencyOfBark (juce::jlimit (0.0, zTop, zl))));
            band.highHz =
                i == 23 ? top : std::min (top, static_cast<float> (frequencyOfBark (juce::jlimit (0.0, zTop, zh))));
            band.barkLow = static_cast<float> (zl);
            band.barkHigh = static_cast<float> (zh);
            band.scale = scale;
            bands.push_back (band);
        }
    }
    else if (scale == "erb_like")
    {
        // The ERB rate of 20 Hz: 1.0874 is 1 + 0.00437 * 20.
        const double e0 = 21.4 * std::log10 (1.0874);
        const double span = erbRateOfFrequency (top) - e0;
        // Steps evenly in ERB rate and converts back to hertz by inverting the formula of
        // erbRateOfFrequency; the two must keep the same constants.
        auto edge = [&] (int i) { return (std::pow (10.0, (e0 + i * span / N) / 21.4) - 1.0) / 0.00437; };

        for (int i = 0; i < N; ++i)
        {
            CriticalBand band;
            // The trip through log and power can land a hair outside the range, so the edges are
            // limited to 20 Hz and the top.
            band.lowHz = std::max (static_cast<float> (edge (i)), 20.0f);
            band.highHz = std::min (static_cast<float> (edge (i + 1)), top);
            // Taken from the limited edges, so the Bark values describe the band as stored.
            band.barkLow = static_cast<float> (barkOfFrequency (band.lowHz));
            band.barkHigh = static_cast<float> (barkOfFrequency (band.highHz));
            band.scale = scale;
            bands.push_back (band);
        }
    }
    else
    {
        const float logLow = std::log (20.0f);
        const float logSpan = std::log (top) - logLow;

        for (int i = 0; i < N; ++i)
        {
            CriticalBand band;
            // Equal steps in the logarithm give each band the same ratio of high to low: with 40
            // bands up to 20000 Hz it is 1000^(1/40), about 1.19.
            band.lowHz = std::exp (logLow + static_cast<float> (i) * logSpan / static_cast<float> (N));
            band.highHz = std::exp (logLow + static_cast<float> (i + 1) * logSpan / static_cast<float> (N));
            band.barkLow = static_cast<float> (barkOfFrequency (band.lowHz));
            band.barkHigh = static_cast<float> (barkOfFrequency (band.highHz));
            band.scale = scale;
            bands.push_back (band);
        }
    }

    return bands;
}

juce::var bandLayoutToVar (double sampleRate, const LayerFitSettings& settings)
{
    // A rate that is zero, negative or NaN is replaced by 48000, which gives a top of 20000 Hz.
    const auto bands = computeBandEdges (sampleRate > 0.0 ? sampleRate : 48000.0, settings);
    const auto scale = resolveBandScale (settings.criticalBandScale, settings.figureType);

    // The object is reference counted; the var built from it on return takes hold of it, so it is
    // not deleted by hand.
    auto* root = new juce::DynamicObject();
    root->setProperty ("bandCount", static_cast<int> (bands.size()));
    root->setProperty ("bandScale", scale);
    root->setProperty ("criticalBandScale", scale);
    root->setProperty ("criticalBandMode", settings.criticalBandMode);

    // The log scale gets no formula property, so readers must treat it as optional.
    if (scale == "bark_24")
        root->setProperty ("formula", "z = 13 atan(0.00076 f_Hz) + 3.5 atan((f_Hz / 7500)^2); "
                                      "24 equal z-interval bands over the analysed Nyquist-limited range");
    else if (scale == "erb_like")
        root->setProperty ("formula", "ERB-rate-like proxy, not Bark; 21.4 log10(1 + 0.00437 f_Hz)");

    juce::Array<juce::var> bandArray;
    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& b = bands[i];
        auto* band = new juce::DynamicObject();
        // Numbered from 1, to match the band numbers listed in the faces below.
        band->setProperty ("index", static_cast<int> (i + 1));
        band->setProperty ("lowHz", static_cast<double> (b.lowHz));
        band->setProperty ("highHz", static_cast<double> (b.highHz));
        // The centre is the geometric mean: 100 and 400 Hz give 200.
        band->setProperty ("centerHz",
                           std::sqrt (std::max (static_cast<double> (b.lowHz) * static_cast<double> (b.highHz), 1.0)));
        band->setProperty ("barkLow", static_cast<double> (b.barkLow));
        band->setProperty ("barkHigh", static_cast<double> (b.barkHigh));
        band->setProperty ("scale", b.scale);
        bandArray.add (juce::var (band));
    }
    root->setProperty ("bands", bandArray);

    // The same word in the figure type forces the Bark scale, so 24 bands exist here and the pairs
    // fit: face 1 takes bands 1 and 2, face 12 takes 23 and 24. A figure that only says "crystal"
    // has the 24 bands but no faces.
    if (settings.figureType.trim().toLowerCase().contains ("dodecahedron"))
    {
        root->setProperty ("figureType", "dodecahedron_crystal");
        root->setProperty ("criticalBandGrouping", "pairwise_24_to_12");

        juce::Array<juce::var> faces;
        for (int k = 1; k <= 12; ++k)
        {
            auto* face = new juce::DynamicObject();
            face->setProperty ("face", k);
            juce::Array<juce::var> pair { juce::var (2 * k - 1), juce::var (2 * k) };
            face->setProperty ("bands", pair);
            faces.add (juce::var (face));
        }
        root->setProperty ("faces", faces);
    }

    return juce::var (root);
}

} // namespace veldranix::audio_doctor
