#pragma once

#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/FigureStyle.h"
#include "audio_doctor/engine/TaskProgress.h"

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** Draws the figure that the snapshot describes, in the style, into an RGB image of at least 640 x 420
    (and at most 8192 x 8192) pixels held by `image`, and returns it: `image` is cleared and drawn
    again when it has that size and no other image shares its pixels, else replaced by a new one.
    Never fails; missing data leaves parts empty. The drawing reports how far it has come through the progress span
    and, asked to stop through it, ends early with the image unfinished (see FigureProgress). */
juce::Image& renderFigureImage (juce::Image& image, const FigureSnapshot& snapshot, FigureStyle style, int width,
                                int height, ProgressSpan progress = {});

/** Renders the figure in the style and writes it as a PNG file through platform::CheckedFileOutput:
    the PNG goes to a temporary file beside the target that replaces the target only once every
    byte is checked on disk, so a failed write leaves an existing file untouched and no partial
    file behind. Returns true only when the file was written; otherwise the system's reason
    ("No space left on device"; empty when none is known) goes to *failureReason when given. */
bool saveFigurePng (const juce::File& file, const FigureSnapshot& snapshot, FigureStyle style, int width, int height,
                    juce::String* failureReason = nullptr);

/** The same, drawn into `canvas` (see renderFigureImage), so that figures saved one after another
    can share one image of their size. */
bool saveFigurePng (const juce::File& file, const FigureSnapshot& snapshot, FigureStyle style, int width, int height,
                    juce::Image& canvas, juce::String* failureReason = nullptr);

/** The smallest image that holds the snapshot's figure legibly: 1280 x 720 for every kind. The job
    runner raises smaller sizes to it and says so in its response's notes. */
juce::Point<int> figureMinimumSize (const FigureSnapshot& snapshot) noexcept;

/** The title text after "VELDRANIX Audio Doctor - ": view tokens made readable. */
juce::String figureDisplayTitle (const juce::String& title);

/** True for the kinds whose layout holds print-size text (see figureLayoutScale): every kind, the single charts
    (spectrum, envelope, group delay, dynamics, reverb decay), the combined figures (spectrograms and combos, drawn
    with their views side by side) and the 2.5-D kinds (terrain, spatial impression, Layer Fit). False only for a
    kind value outside FigureKind, which is drawn as the Spectrum Overlay with the screen layout. */
bool figureHasPrintLayout (const FigureSnapshot& snapshot) noexcept;

/** False for the kinds that draw no spectrogram or heatmap image of their sources (the single charts): they
    are drawn alike from sources analysed without images (see Asset::ImagelessScope). */
bool figureShowsAnalysisImages (int kind) noexcept;

/** True when the figure is drawn for print: the academic style (light) and every snapshot marked forPrint,
    of a kind that has a print layout. */
bool figureIsForPrint (const FigureSnapshot& snapshot, FigureStyle style) noexcept;

/** Image pixels per layout unit for an image of the given size. On screen the figures are laid out
    for 1800 x 900 and scaled with the image (by the smaller of the two ratios), never below 0.75.
    For print they are laid out printLayoutWidth units wide whatever the image's size, so that the
    text keeps its share of the width: printed 16 cm wide, every line is at least 8 pt and titles
    at least 10 pt (see figurePrintTextHeight). Images wider than 2:1 are laid out 500 units high
    instead, so that the chart keeps its height; their text prints smaller. */
float figureLayoutScale (int imageWidth, int imageHeight, bool forPrint = false) noexcept;

/** The layout size (in layout units) of an image of the given size. */
juce::Point<int> figureLayoutSize (int imageWidth, int imageHeight, bool forPrint = false) noexcept;

/** The figure area below the title row of an image of the given size. */
juce::Rectangle<float> figureContentArea (int imageWidth, int imageHeight, bool forPrint = false) noexcept;

/** The width, in layout units, of every figure drawn for print. */
constexpr int printLayoutWidth = 1000;

/** The font height (ascent plus descent, as the figure text is set) of type of the given size in points on
    a figure printed `printWidthCm` wide, in layout units of a print layout. */
float figurePrintTextHeight (float points, float printWidthCm = 16.0f) noexcept;

} // namespace veldranix::audio_doctor
