/*
 * Reduces what a figure depends on to 64-bit keys and keeps the drawn images under them. The
 * sources are fingerprinted first, that value goes into the view state key, and find looks the key
 * up; on a miss drawingOf returns a job that draws the image, and store keeps it. A family key
 * leaves out playhead time and size, so findEarlier can offer a related picture meanwhile; for
 * that, describe has to come before store. The entries, descriptions and current Layer Fit cache
 * are members without a lock, so only the returned jobs may run on another thread.
 */
#include "audio_doctor/workspace/state/AnalysisFigureCache.h"

#include "audio_doctor/figures/FigureRenderer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

namespace veldranix::audio_doctor
{

namespace
{
    // Atomic because it may be set on one thread while a drawing reads it on another.
    std::atomic<AnalysisFigureCache::DrawingWatch> drawingWatch { nullptr };

    /** 64-bit FNV-1a over the values fed to it. */
    struct Hasher
    {
        juce::uint64 value = 0xcbf29ce484222325ull;

        void bytes (const void* data, size_t size) noexcept
        {
            const auto* p = static_cast<const unsigned char*> (data);
            for (size_t i = 0; i < size; ++i)
            {
                value ^= p[i];
                value *= 0x100000001b3ull;
            }
        }

        template <typename Type>
        Hasher& operator<< (const Type& v) noexcept
        {
            // Scalars only: a struct may hold padding bytes of no fixed value, and hashing those
            // would give equal structs different keys. This is why the callers below feed their
            // structs field by field.
            static_assert (std::is_arithmetic_v<Type> || std::is_pointer_v<Type> || std::is_enum_v<Type>);
            bytes (&v, sizeof (v));
            return *this;
        }

        Hasher& operator<< (const juce::String& s) noexcept
        {
            bytes (s.toRawUTF8(), s.getNumBytesAsUTF8());
            // The length closes each string, so that "ab" followed by "c" does not feed the same
            // bytes as "a" followed by "bc".
            return *this << (int) s.length();
        }

        Hasher& operator<< (const juce::Image& image) noexcept
        {
            // Analysis images are never drawn into once made: the pixel data identifies the picture.
            const auto* pixels = image.getPixelData();
            return *this << static_cast<const void*> (pixels) << image.getWidth() << image.getHeight();
        }

        /** Size, storage and a sparse sample of a curve (every point of short ones). */
        Hasher& operator<< (const std::vector<CurvePoint>& curve) noexcept
        {
            *this << curve.size() << static_cast<const void*> (curve.data());
            // A curve of 1000 points gives a step of 15 and 67 samples; below 128 points the step
            // is 1 and every point is read.
            const size_t step = juce::jmax ((size_t) 1, curve.size() / 64);
            for (size_t i = 0; i < curve.size(); i += step)
                *this << curve[i].x << curve[i].y;
            // The stride can step over the last point, so it is added on its own.
            if (! curve.empty())
                *this << curve.back().x << curve.back().y;
            return *this;
        }
    };
} // namespace

AnalysisFigureCache::AnalysisFigureCache() : layerFits (std::make_shared<LayerFitCache>()) {}

void AnalysisFigureCache::clear()
{
    // Drawings already handed out hold their own share of the old Layer Fit cache, so it is
    // replaced here and not emptied. Its count is added to the total first, since the new cache
    // starts at none. The render count and use counter run on.
    entries.clear();
    descriptions.clear();
    layerFitAnalyses += layerFits->getNumAnalyses();
    layerFits = std::make_shared<LayerFitCache>();
    layerFitSourcesFingerprint = 0;
}

juce::uint64 AnalysisFigureCache::assetFingerprint (const Asset* asset)
{
    Hasher h;
    // A null asset still yields a value, so an empty slot has its place in the sources'
    // fingerprint.
    h << static_cast<const void*> (asset);
    if (asset == nullptr)
        return h.value;

    const auto& a = *asset;
    h << a.name << a.sourcePath << a.sampleRate << a.generated;

    const auto& buffer = a.buffer;
    h << buffer.getNumChannels() << buffer.getNumSamples();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* samples = buffer.getReadPointer (c);
        h << static_cast<const void*> (samples);
        // Hashing stays cheap for long audio: 48000 samples give a step of 750, so 64 samples are
        // read per channel.
        const int step = juce::jmax (1, buffer.getNumSamples() / 64);
        for (int i = 0; i < buffer.getNumSamples(); i += step)
            h << samples[i];
    }

    const auto& s = a.stats;
    h << s.sampleRate << s.channels << s.samples << s.durationSeconds << s.peakDb << s.rmsDb << s.crestDb;

    const auto& r = a.reverbSpace;
    h << r.valid << r.onsetSeconds << r.tailEndSeconds << r.drrDb << r.earlyLateDb << r.rt20Seconds << r.rt30Seconds
      << r.rt60Seconds << r.stereoCorrelation << r.sideToMidDb;

    const auto& d = a.dynamics;
    h << d.valid << d.rmsP10Db << d.rmsP50Db << d.rmsP90Db << d.rmsRangeDb << d.transientToSustainDb;

    h << a.spectrum << a.peakEnvelope << a.energyDecay << a.rmsEnvelope << a.groupDelay;
    h << a.spectrumPeaks.size() << a.harmonicPeaks.size() << a.stageMarkers.size();
    for (const auto& peak : a.harmonicPeaks)
        h << peak.frequencyHz << peak.dB << peak.harmonicNumber;

    for (const auto& image : a.spectrograms)
        h << image;

    const auto& m = a.spatialHeatmap;
    h << m.valid << m.durationSeconds << m.timeBins << m.frequencyBins << m.image << m.cells.size()
      << static_cast<const void*> (m.cells.data());

    return h.value;
}

juce::uint64 AnalysisFigureCache::viewStateKey (const FigureSnapshot& s, juce::uint64 sourcesFingerprint, int width,
                                                int height, WorkspaceTheme theme)
{
    return keyOf (s, sourcesFingerprint, width, height, theme, true);
}

juce::uint64 AnalysisFigureCache::figureFamilyKey (const FigureSnapshot& s, juce::uint64 sourcesFingerprint, int width,
                                                   int height, WorkspaceTheme theme)
{
    return keyOf (s, sourcesFingerprint, width, height, theme, false);
}

juce::uint64 AnalysisFigureCache::keyOf (const FigureSnapshot& s, juce::uint64 sourcesFingerprint, int width,
                                         int height, WorkspaceTheme theme, bool withTime)
{
    // A family is the figure at any playhead time and any size (an earlier one is shown stretched meanwhile).
    Hasher h;
    // Hashing withTime itself keeps the two kinds of key apart, even where the remaining fields
    // agree.
    h << sourcesFingerprint << theme << withTime;
    if (withTime)
        h << width << height;

    // Addresses are enough here: they say which asset stands at which position, while the contents
    // of the sources come in through the fingerprint above.
    for (auto* a : s.displayAssets)
        h << static_cast<const void*> (a);
    for (const auto& label : s.displayLabels)
        h << label;
    for (auto slot : s.displaySlots)
        h << slot;

    for (const auto& p : s.pluginInfo)
    {
        // The parameter count goes in before the parameters, which marks where one plugin's list
        // ends and the next one's fields begin.
        h << p.loaded << p.name << p.format << p.latencySamples << p.tailSeconds << p.parameters.size();
        for (const auto& parameter : p.parameters)
            h << parameter.name << parameter.valueText << parameter.normalisedValue;
    }

    // A family key takes a constant 0 in place of the playhead time, so figures that differ only
    // in that time share it. A new snapshot field that alters the picture has to be added to this
    // method, or an old image would be returned for it.
    h << s.kind << s.title << s.processingNote << s.terrainCamera << s.terrainTimeReversed << s.yaw << s.pitch
      << s.timeWindow << (withTime ? s.timePositionSeconds : 0.0f) << s.windowStartSeconds << s.windowEndSeconds
      << s.sharedScale;

    const auto& b = s.bandHighlight;
    h << b.enabled << b.dimInactiveBands << b.inactiveAlpha << b.overlayAlpha << b.bands.size();
    for (const auto& band : b.bands)
        h << band.band << band.label << band.minHz << band.maxHz << band.colour << band.active;

    // What only the Layer Fit figures read: another figure is the same whichever Layer Fit choices were made.
    if (s.kind != FigureKind::layerFitFusion)
        return h.value;

    const auto& f = s.layerFit;
    h << f.criticalBandScale << f.criticalBandMode << f.figureType << f.maskingModel << f.criticalBandCount
      << f.integrationTimeMs << f.dominanceThresholdDb << f.gateDbBelowPeak << f.upwardSpread << f.upwardSpreadWeight
      << f.upwardSlopeDbPerBark << f.downwardSlopeDbPerBark << f.maskingRiskRangeDb << f.interauralCoherenceWeight
      << f.estimatedMaskedThreshold << f.showPairwiseRisk << f.showDominantSource << f.showFusionTendency;

    for (auto* a : s.stemAssets)
        h << static_cast<const void*> (a);
    for (const auto& label : s.stemLabels)
        h << label;
    h << static_cast<const void*> (s.bounceAsset) << s.bounceLabel << s.autoBounce << s.layerFitFigure;

    return h.value;
}

juce::uint64 AnalysisFigureCache::sourcesFingerprint (const std::array<const Asset*, numSourceSlots>& sources)
{
    // The order of the slots counts: the same assets in swapped slots give another fingerprint.
    Hasher sourcesHash;
    for (auto* a : sources)
        sourcesHash << assetFingerprint (a);
    return sourcesHash.value;
}

juce::Image AnalysisFigureCache::find (juce::uint64 key)
{
    for (auto& entry : entries)
        if (entry.key == key)
        {
            // Looking an image up marks it as used, which keeps it from being the next one dropped
            // in store.
            entry.lastUse = ++useCounter;
            return entry.image;
        }
    return {};
}

AnalysisFigureCache::Earlier AnalysisFigureCache::findEarlier (juce::uint64 familyKey)
{
    // The first match is the only one, because store removes the family's previous entry before it
    // adds a new one.
    for (auto& entry : entries)
        if (entry.familyKey == familyKey)
        {
            entry.lastUse = ++useCounter;
            return { entry.image, entry.timeSeconds };
        }
    return {};
}

void AnalysisFigureCache::describe (juce::uint64 key, juce::uint64 familyKey, float timeSeconds)
{
    // A key asked for again moves to the end with its new family and time, so each key has one
    // description and the front one is the oldest.
    descriptions.erase (std::remove_if (descriptions.begin(), descriptions.end(),
                                        [key] (const Description& d) { return d.key == key; }),
                        descriptions.end());
    // (a playhead asks for a new time every 250 ms while one drawing may take many seconds)
    if (descriptions.size() >= 512)
        descriptions.erase (descriptions.begin());
    // A drawing whose description was pushed out can still be stored, but then counts as a family
    // of its own.
    descriptions.push_back ({ key, familyKey, timeSeconds });
}

size_t AnalysisFigureCache::getKeptBytes() const noexcept
{
    size_t bytes = 0;
    // Counts 4 bytes for each pixel, whatever the image's format: 1920 by 1080 comes to 8294400
    // bytes.
    for (const auto& entry : entries)
        bytes += (size_t) entry.image.getWidth() * (size_t) entry.image.getHeight() * 4;
    return bytes;
}

std::function<juce::Image (ProgressSpan)> AnalysisFigureCache::drawingOf (FigureSnapshot snapshot,
                                                                          juce::uint64 sourcesFingerprint, int width,
                                                                          int height, WorkspaceTheme theme,
                                                                          std::shared_ptr<const void> keepAlive)
{
    // The Layer Fit cache knows its assets by address only: it starts afresh whenever a source changes, and
    // is kept from growing without bound while the settings change.
    if (sourcesFingerprint != layerFitSourcesFingerprint || layerFits->getNumAnalyses() >= 8)
    {
        // The count so far is carried over before the cache is replaced, so the total does not
        // start again.
        layerFitAnalyses += layerFits->getNumAnalyses();
        layerFits = std::make_shared<LayerFitCache>();
        layerFitSourcesFingerprint = sourcesFingerprint;
    }
    // A plain pointer that owns nothing. It is set after the possible replacement above, so that
    // it points into the current cache.
    snapshot.layerFitCache = layerFits.get();

    // the dark theme's figures are drawn UI dark, the light theme's plain light (never academic)
    const auto style = theme == WorkspaceTheme::dark ? FigureStyle::uiDark : FigureStyle::light;
    // The captured analyses share is what keeps the snapshot's plain cache pointer valid: a later
    // drawingOf or clear may replace layerFits while this job waits or runs. The snapshot is the
    // job's own copy, so later changes to the caller's do not reach it.
    return [snapshot = std::move (snapshot), analyses = layerFits, keepAlive = std::move (keepAlive), style, width,
            height] (ProgressSpan progress)
    {
        // Read once, so the start and the end are reported to the same function even if the watch
        // is changed during the drawing.
        auto* watch = drawingWatch.load();
        if (watch != nullptr)
            watch (false, false);
        juce::Image image;
        renderFigureImage (image, snapshot, style, width, height, progress);
        if (watch != nullptr)
            watch (true, ! progress.isCancelled());
        return image;
        };
}

void AnalysisFigureCache::setDrawingWatch (DrawingWatch watch) noexcept { drawingWatch.store (watch); }

void AnalysisFigureCache::store (juce::uint64 key, const juce::Image& image)
{
    // Counted before the check, so a drawing that gave no valid image counts too. Such an image
    // leaves the kept figures and its description as they were.
    ++renders;
    if (! image.isValid())
        return;

    // A figure not described stands for itself alone.
    Entry entry;
    entry.key = entry.familyKey = key;
    for (auto d = descriptions.begin(); d != descriptions.end(); ++d)
        if (d->key == key)
        {
            entry.familyKey = d->familyKey;
            entry.timeSeconds = d->timeSeconds;
            // The description has served its purpose. The erase invalidates the iterator, so the
            // loop has to stop here.
            descriptions.erase (d);
            break;
        }
    entry.image = image;
    // The highest use number so far, so the new figure is the last candidate in the removal below.
    entry.lastUse = ++useCounter;

    // one figure per family: a playhead that runs on keeps the last time it was drawn at
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [&entry] (const Entry& e)
                                   { return e.key == entry.key || e.familyKey == entry.familyKey; }),
                   entries.end());
    entries.push_back (std::move (entry));

    // Drops the least recently used figures first. At 1920 by 1080, 24 figures fit within maxBytes
    // and a 25th pushes one out. The size check keeps a single figure even when it alone is over
    // the limit.
    while (entries.size() > 1 && getKeptBytes() > maxBytes)
    {
        const auto oldest = std::min_element (entries.begin(), entries.end(),
                                              [] (const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        entries.erase (oldest);
    }
}

juce::Image AnalysisFigureCache::get (FigureSnapshot& snapshot, const std::array<const Asset*, numSourceSlots>& sources,
                                      int width, int height, WorkspaceTheme theme)
{
    const auto fingerprint = sourcesFingerprint (sources);
    const auto key = viewStateKey (snapshot, fingerprint, width, height, theme);
    if (auto kept = find (key); kept.isValid())
        return kept;

    // Runs the job at once on the calling thread. No keepAlive is needed, as the caller's sources
    // only have to last until this call returns.
    const auto image = drawingOf (snapshot, fingerprint, width, height, theme, nullptr) (ProgressSpan());
    // drawingOf worked on a copy, so the caller's snapshot gets the pointer here, after the cache
    // may have been replaced.
    snapshot.layerFitCache = layerFits.get();
    store (key, image);
    return image;
}

} // namespace veldranix::audio_doctor
