#pragma once

#include <memory>
#include <vector>

namespace juce::dsp
{
class FFT;
} // namespace juce::dsp

namespace veldranix::audio_doctor
{

/** Magnitude spectrum of a real frame, |X[k]| for k = 0 .. N/2, that gives the same bits as
    juce::dsp::FFT::performFrequencyOnlyForwardTransform (data, true) does on Linux, where the
    framework runs its portable mixed-radix transform, at a fraction of its cost.

    It runs the same butterflies on the same twiddles in the same factorisation (radix 4, then
    one radix 2 for odd orders), every float operation of a butterfly in the same order, but
    iteratively on split real/imaginary arrays, with no lock and no allocation per call. Where it
    leaves an operation out, the operation could only have changed the sign of a zero: a
    multiplication by the twiddle 1 or by the zero imaginary part of the input. For finite values
    a zero's sign never changes any other value's bits and the magnitudes drop it, so the
    magnitudes are the same; when an infinity or a NaN shows up in them, the frame is transformed
    again by the framework itself, which then decides the bits.

    perform() keeps its work in the object: one object per thread. */
class MagnitudeFft
{
public:
    /** Size 2^order, order 0 .. 24. */
    explicit MagnitudeFft (int order);
    ~MagnitudeFft();

    MagnitudeFft (const MagnitudeFft&) = delete;
    MagnitudeFft& operator= (const MagnitudeFft&) = delete;

    int getSize() const noexcept { return size; }

    /** Reads getSize() samples from input and writes getSize() / 2 + 1 magnitudes (unnormalised,
        bin 0 to the Nyquist bin) into magnitudes; the two must not overlap. For size 1 the one
        sample is passed through as it is, as the framework does. */
    void perform (const float* input, float* magnitudes);

private:
    /** One butterfly pass: `blocks` interleaved sub-transforms of `length` points are combined
        radix by radix; twiddle c of point i is table entry c * i * blocks. */
    struct Pass
    {
        int radix = 4, blocks = 1, length = 1;
        std::vector<float> twiddleRe, twiddleIm; // radix - 1 rows of `length` values
    };

    void firstPass (const float* input);
    void middlePass (const Pass& pass, const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept;
    void lastPass (const Pass& pass, const float* inRe, const float* inIm) noexcept;
    bool writeMagnitudes (float* magnitudes) const noexcept;
    void performWithFramework (const float* input, float* magnitudes);

    int order, size;
    std::vector<Pass> passes; // outermost first: passes.back() is the first one run
    std::vector<float> bufferRe[2], bufferIm[2], binsRe, binsIm, frame;
    int resultBuffer = 0;
    std::unique_ptr<juce::dsp::FFT> framework; // made on the first frame that needs it
};

} // namespace veldranix::audio_doctor
