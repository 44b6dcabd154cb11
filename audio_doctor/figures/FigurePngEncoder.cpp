/*
 * Encodes a JUCE image through libpng into an output stream. The public write owns the libpng
 * structs, the row buffer and the pixel access, and encode does the work that may fail by longjmp.
 * Rows are converted and written one at a time, so only one converted row is held. Stream errors
 * are noted in WriteTarget and turned into the result at the end.
 */
#include "audio_doctor/figures/FigurePngEncoder.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace veldranix::audio_doctor
{

namespace
{
    struct WriteTarget
    {
        juce::OutputStream* out;
        bool failed;
    };

    void writeData (png_structp png, png_bytep data, png_size_t size)
    {
        auto* target = static_cast<WriteTarget*> (png_get_io_ptr (png));
        // After one failed write the rest are skipped; libpng isn't told, so it runs on and encode
        // reports the failure at the end.
        if (! target->failed && ! target->out->write (data, size))
            target->failed = true;
    }

    // Given to libpng because a null flush callback would select its default, which treats the io
    // pointer as a FILE*.
    void flushData (png_structp) {}

    /** One image row as 8-bit RGB or RGBA bytes, the way the framework's writer lays them out. */
    void packRow (const juce::Image::BitmapData& source, int y, int width, bool alpha, png_byte* row)
    {
        const auto* src = source.getLinePointer (y);

        if (alpha)
        {
            for (int x = 0; x < width; ++x, src += source.pixelStride)
            {
                // A copy, because unpremultiply changes the pixel and the source is opened
                // read-only.
                juce::PixelARGB p (*reinterpret_cast<const juce::PixelARGB*> (src));
                p.unpremultiply();
                *row++ = p.getRed();
                *row++ = p.getGreen();
                *row++ = p.getBlue();
                *row++ = p.getAlpha();
            }
        }
        else
        {
            for (int x = 0; x < width; ++x, src += source.pixelStride)
            {
                const auto* p = reinterpret_cast<const juce::PixelRGB*> (src);
                *row++ = p->getRed();
                *row++ = p->getGreen();
                *row++ = p->getBlue();
            }
        }
    }

    /** The libpng part. Only plain data lives in this frame, since a libpng error returns here
        through longjmp. */
    bool encode (png_structp png, png_infop info, const juce::Image::BitmapData& source, int width, int height,
                 bool alpha, png_byte* row, WriteTarget* target)
    {
        // Must come before the other libpng calls here: an error in one of them jumps back to this
        // point and makes setjmp return non-zero.
        if (setjmp (png_jmpbuf (png)))
            return false;

        png_set_write_fn (png, target, writeData, flushData);
        png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, 8,
                      alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                      PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_set_compression_level (png, FigurePngEncoder::compressionLevel);
        png_set_filter (png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);

        png_color_8 significantBits {};
        // For RGB images libpng leaves the alpha entry out of the chunk.
        significantBits.red = significantBits.green = significantBits.blue = significantBits.alpha = 8;
        png_set_sBIT (png, info, &significantBits);
        png_write_info (png, info);

        for (int y = 0; y < height; ++y)
        {
            packRow (source, y, width, alpha, row);
            png_write_row (png, row);
        }

        png_write_end (png, info);
        return ! target->failed;
    }
} // namespace

bool FigurePngEncoder::write (const juce::Image& image, juce::OutputStream& out)
{
    const int width = image.getWidth();
    const int height = image.getHeight();
    if (! image.isValid() || width <= 0 || height <= 0)
        return false;

    auto png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;

    auto info = png_create_info_struct (png);
    if (info == nullptr)
    {
        png_destroy_write_struct (&png, nullptr);
        return false;
    }

    const bool alpha = image.hasAlphaChannel();
    // Four bytes per pixel fit RGBA; RGB uses three. The buffer lives here, not in encode, so that
    // a longjmp skips no destructor.
    std::vector<png_byte> row ((size_t) width * 4);
    WriteTarget target { &out, false };
    bool ok = false;
    {
        const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
        ok = encode (png, info, source, width, height, alpha, row.data(), &target);
    }

    // Reached after success and libpng errors alike.
    png_destroy_write_struct (&png, &info);
    return ok;
}

} // namespace veldranix::audio_doctor
