#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** Writes figure images as PNG: the pixels and chunks the framework's PNG writer gives (8-bit
    RGB, or RGBA un-premultiplied for images with alpha, with an sBIT chunk), compressed at
    zlib's fastest level without row filters, which encodes the large flat areas of the
    figures several times faster for files of about the same size. */
class FigurePngEncoder
{
public:
    /** Writes the image to the stream; false when the image is empty or encoding or writing failed. */
    static bool write (const juce::Image& image, juce::OutputStream& out);

    /** The zlib level the figures are written with. */
    static constexpr int compressionLevel = 1;
};

} // namespace veldranix::audio_doctor
