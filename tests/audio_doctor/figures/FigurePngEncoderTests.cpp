// The figure PNG writer: what libpng reads back is what the framework's own writer gives, for
// drawn RGB figures and for images with alpha; failures are reported.
#include "audio_doctor/figures/FigurePngEncoder.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "FigureTestAssets.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using veldranix::audio_doctor::test::samePixels;

namespace
{
// EXPECT_TRUE rather than ASSERT_TRUE, since gtest's fatal assertions need a void function; after
// a failed write the bytes written so far are still returned.
juce::MemoryBlock encodeWithOurs (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (FigurePngEncoder::write (image, out));
    return out.getMemoryBlock();
}

juce::MemoryBlock encodeWithFramework (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

/** Decodes with libpng through the framework's reader. */
juce::Image decode (const juce::MemoryBlock& bytes)
{
    // The stream reads the block in place without copying it, so bytes must outlive the decoding.
    juce::MemoryInputStream in (bytes, false);
    juce::PNGImageFormat png;
    return png.decodeImage (in);
}

/** The chunk types of a PNG file in order. */
juce::StringArray chunkTypes (const juce::MemoryBlock& bytes)
{
    juce::StringArray types;
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    // Chunks start after the 8-byte signature; the condition keeps the length and type fields
    // inside the block.
    for (size_t pos = 8; pos + 8 <= bytes.getSize();)
    {
        // PNG lengths are big-endian; widening to size_t before shifting keeps a high first byte
        // out of the sign bit of an int.
        const auto length =
            ((size_t) data[pos] << 24) | ((size_t) data[pos + 1] << 16) | ((size_t) data[pos + 2] << 8) | data[pos + 3];
        const auto type = juce::String (reinterpret_cast<const char*> (data + pos + 4), 4);
        // A run of equal types counts once, so writers that split the image data into different
        // numbers of IDAT chunks still compare equal.
        if (types.isEmpty() || types[types.size() - 1] != type)
            types.add (type);
        // The 12 is length, type and CRC at 4 bytes each: a 13-byte IHDR at 8 puts the next chunk
        // at 33.
        pos += length + 12;
    }
    return types;
}

struct FailingStream : juce::MemoryOutputStream
{
    bool write (const void*, size_t) override { return false; }
};
} // namespace

TEST (FigurePngEncoder, DrawnFiguresReadBackAsTheFrameworkWriterGivesThem)
{
    for (const auto kind : { spectrumOverlay, spectrogramABC, spatialEnergyTerrain })
    {
        SCOPED_TRACE (kind);
        const auto snapshot = test::makeRichSnapshot (kind);
        juce::Image image;
        renderFigureImage (image, snapshot, FigureStyle::dark, 900, 450);

        const auto ours = encodeWithOurs (image);
        const auto theirs = encodeWithFramework (image);
        EXPECT_TRUE (samePixels (decode (ours), decode (theirs)));
        // Comparing with the source image too catches an error both writers might share.
        EXPECT_TRUE (samePixels (decode (ours), image));
        EXPECT_EQ (chunkTypes (ours), juce::StringArray ({ "IHDR", "sBIT", "IDAT", "IEND" }));
        EXPECT_EQ (chunkTypes (ours), chunkTypes (theirs));
    }
}

TEST (FigurePngEncoder, ImagesWithAlphaAreWrittenUnpremultiplied)
{
    juce::Image image (juce::Image::ARGB, 97, 31, true);
    // Alpha runs through the full range, from 0 at (0, 0) to 255 at (36, 3), where 36 * 7 + 3 =
    // 255.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) (x * 3), (juce::uint8) (y * 8), (juce::uint8) (x ^ y),
                                            (juce::uint8) ((x * 7 + y) & 255)));

    // The reference is the framework's decoded output, not the source, because premultiplied
    // pixels lose colour precision at low alpha.
    EXPECT_TRUE (samePixels (decode (encodeWithOurs (image)), decode (encodeWithFramework (image))));
}

TEST (FigurePngEncoder, FailuresAreReported)
{
    juce::MemoryOutputStream out;
    EXPECT_FALSE (FigurePngEncoder::write (juce::Image(), out));
    // A null image must be refused before a single byte reaches the stream.
    EXPECT_EQ (out.getDataSize(), 0u);

    FailingStream failing;
    // The image is valid here, so the failure can only come from the stream.
    EXPECT_FALSE (FigurePngEncoder::write (juce::Image (juce::Image::RGB, 64, 64, true), failing));
}
