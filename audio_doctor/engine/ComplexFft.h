#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace veldranix::audio_doctor
{

/** Forward complex FFT of a power-of-two size (radix-2, decimation in time, with a combined
    radix-4 first step), used by every spectral analysis of the engine. The tables are built once
    per object; perform() keeps no state, so one object may serve several threads. */
class ComplexFft
{
public:
    /** Size 2^order, order 2 .. 24. */
    explicit ComplexFft (int order);

    int getSize() const noexcept { return size; }

    /** out[k] = sum over i of in[i] * exp(-2 pi i k / N), unnormalised. in and out must not overlap. */
    void perform (const std::complex<float>* in, std::complex<float>* out) const noexcept;

private:
    int size;
    std::vector<int> reversed;                 // bit-reversed index of every input position
    std::vector<std::complex<float>> twiddles; // stage of half-size h uses [h, 2h): exp(-i pi j / h)
};

/** |z| without the overflow care of std::abs (hypot), which the spectral values never need. */
inline float magnitudeOf (std::complex<float> z) noexcept
{
    return std::sqrt (z.real() * z.real() + z.imag() * z.imag());
}

} // namespace veldranix::audio_doctor
