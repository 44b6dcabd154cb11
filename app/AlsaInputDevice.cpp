#include "app/AlsaInputDevice.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <thread>

namespace
{
snd_pcm_t* pcm (void* handle) { return static_cast<snd_pcm_t*> (handle); }

/** The sample formats read, best first, with their bytes per sample and bits. */
struct Format
{
    snd_pcm_format_t format;
    int bytes, bits;
};
constexpr Format formats[] = { { SND_PCM_FORMAT_FLOAT_LE, 4, 32 },
                               { SND_PCM_FORMAT_S32_LE, 4, 32 },
                               { SND_PCM_FORMAT_S24_3LE, 3, 24 },
                               { SND_PCM_FORMAT_S24_LE, 4, 24 },
                               { SND_PCM_FORMAT_S16_LE, 2, 16 } };

juce::String openError (const juce::String& id, int err)
{
    if (err == -EBUSY)
        return "The device \"" + id + "\" is busy (another application is using it).";
    if (err == -ENOENT)
        return "The device \"" + id + "\" is not available.";
    return "Could not open input device \"" + id + "\": " + snd_strerror (err) + " (" + juce::String (err) + ")";
}

/** The sample at p (little-endian) as a float in [-1, 1). */
float sampleAt (const unsigned char* p, snd_pcm_format_t format) noexcept
{
    switch (format)
    {
        case SND_PCM_FORMAT_FLOAT_LE:
        {
            float v;
            std::memcpy (&v, p, sizeof v);
            return v;
        }
        case SND_PCM_FORMAT_S32_LE:
            return (float) (std::int32_t) ((std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8)
                                           | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24))
                   * (1.0f / 2147483648.0f);
        case SND_PCM_FORMAT_S24_3LE:
        case SND_PCM_FORMAT_S24_LE:
            return (float) ((std::int32_t) (((std::uint32_t) p[0] << 8) | ((std::uint32_t) p[1] << 16)
                                            | ((std::uint32_t) p[2] << 24))
                            >> 8)
                   * (1.0f / 8388608.0f);
        case SND_PCM_FORMAT_S16_LE:
            return (float) (std::int16_t) ((std::uint16_t) p[0] | ((std::uint16_t) p[1] << 8)) * (1.0f / 32768.0f);
        default:
            return 0.0f;
    }
}
} // namespace

AlsaInputDevice::AlsaInputDevice (const juce::String& deviceName, const juce::String& typeName, const juce::String& id)
    : juce::AudioIODevice (deviceName, typeName), pcmId (id)
{
    snd_pcm_t* probe = nullptr;
    const auto err = snd_pcm_open (&probe, pcmId.toRawUTF8(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0)
    {
        error = openError (pcmId, err);
        return;
    }
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca (&params);
    if (snd_pcm_hw_params_any (probe, params) >= 0)
    {
        snd_pcm_hw_params_get_channels_min (params, &minChannels);
        snd_pcm_hw_params_get_channels_max (params, &maxChannels);
        maxChannels = juce::jmin (maxChannels, 256u); // (virtual devices tell thousands)
        minChannels = juce::jmin (minChannels, maxChannels);
    }
    for (const auto r : { 8000.0, 11025.0, 12000.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0, 88200.0,
                          96000.0, 176400.0, 192000.0, 352800.0, 384000.0, 705600.0, 768000.0 })
        if (snd_pcm_hw_params_any (probe, params) >= 0
            && snd_pcm_hw_params_test_rate (probe, params, (unsigned int) r, 0) == 0)
            rates.addIfNotAlreadyThere (r);
    snd_pcm_close (probe);
    if (maxChannels == 0 || rates.isEmpty())
        error = "The device \"" + pcmId + "\" records nothing.";
}

AlsaInputDevice::~AlsaInputDevice() { close(); }

juce::StringArray AlsaInputDevice::getInputChannelNames()
{
    juce::StringArray names;
    for (unsigned int i = 0; i < maxChannels; ++i)
        names.add ("channel " + juce::String ((int) i + 1));
    return names;
}

juce::Array<int> AlsaInputDevice::getAvailableBufferSizes()
{
    // The framework's own sizes for these devices.
    juce::Array<int> sizes;
    for (int n = 16; sizes.size() < 50; n += n < 64 ? 16 : (n < 512 ? 32 : (n < 1024 ? 64 : (n < 2048 ? 128 : 256))))
        sizes.add (n);
    return sizes;
}

juce::String AlsaInputDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger&, double sampleRate,
                                    int bufferSizeSamples)
{
    close();
    error.clear();
    if (maxChannels == 0)
        return error = "The device \"" + pcmId + "\" records nothing.";

    if (sampleRate <= 0.0)
        for (const auto r : rates)
            if (r >= 44100.0)
            {
                sampleRate = r;
                break;
            }
    if (bufferSizeSamples <= 0)
        bufferSizeSamples = getDefaultBufferSize();

    snd_pcm_t* h = nullptr;
    // Never blocking: the thread waits in snd_pcm_wait, at most 100 ms at a time.
    if (const auto err = snd_pcm_open (&h, pcmId.toRawUTF8(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK); err < 0)
        return error = openError (pcmId, err);

    const auto fail = [&] (const juce::String& what, int err)
    {
        snd_pcm_close (h);
        return error = "The input device \"" + pcmId + "\" could not be set up (" + what + "): " + snd_strerror (err);
    };

    const auto wanted = (unsigned int) juce::jlimit ((int) minChannels, (int) maxChannels,
                                                     juce::jmax (1, inputChannels.getHighestBit() + 1));
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca (&hw);
    int err = snd_pcm_hw_params_any (h, hw);
    if (err < 0)
        return fail ("its settings", err);
    if ((err = snd_pcm_hw_params_set_access (h, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
        return fail ("interleaved access", err);
    const Format* chosen = nullptr;
    for (const auto& f : formats)
        if (snd_pcm_hw_params_test_format (h, hw, f.format) == 0)
        {
            chosen = &f;
            break;
        }
    if (chosen == nullptr)
        return fail ("no sample format it reads", -EINVAL);
    auto r = (unsigned int) sampleRate;
    auto period = (snd_pcm_uframes_t) bufferSizeSamples;
    int dir = 0;
    if ((err = snd_pcm_hw_params_set_format (h, hw, chosen->format)) < 0
        || (err = snd_pcm_hw_params_set_channels (h, hw, wanted)) < 0
        || (err = snd_pcm_hw_params_set_rate_near (h, hw, &r, nullptr)) < 0
        || (err = snd_pcm_hw_params_set_period_size_near (h, hw, &period, &dir)) < 0)
        return fail ("its rate, channels and block", err);
    // The device's buffer holds a quarter of a second (or four blocks): a thread that comes late, as on a busy
    // machine, loses nothing. (An input's delay is its block, however long the buffer.)
    auto buffer = juce::jmax ((snd_pcm_uframes_t) 4 * period, (snd_pcm_uframes_t) (r / 4));
    if ((err = snd_pcm_hw_params_set_buffer_size_near (h, hw, &buffer)) < 0 || (err = snd_pcm_hw_params (h, hw)) < 0)
        return fail ("its buffer", err);
    snd_pcm_hw_params_get_period_size (hw, &period, &dir);
    snd_pcm_hw_params_get_buffer_size (hw, &buffer);

    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca (&sw);
    if ((err = snd_pcm_sw_params_current (h, sw)) < 0 || (err = snd_pcm_sw_params_set_avail_min (h, sw, period)) < 0
        || (err = snd_pcm_sw_params (h, sw)) < 0)
        return fail ("its wake-up", err);
    if ((err = snd_pcm_prepare (h)) < 0)
        return fail ("its start", err);

    handle = h;
    rate = (double) r;
    periodFrames = (int) period;
    bufferFrames = (int) juce::jmax (buffer, period);
    latency = (int) period;
    bitDepth = chosen->bits;
    sampleBytes = chosen->bytes;
    format = (int) chosen->format;
    deviceChannels = (int) wanted;
    interleaved.assign ((size_t) periodFrames * (size_t) deviceChannels * (size_t) sampleBytes, 0);
    channels.setSize (deviceChannels, periodFrames);
    activeInputs.clear();
    callbackInputs.clear();
    for (int c = 0; c < deviceChannels; ++c)
        if (inputChannels[c])
        {
            activeInputs.setBit (c);
            callbackInputs.push_back (channels.getReadPointer (c));
        }
    pollFds.assign ((size_t) juce::jmax (0, snd_pcm_poll_descriptors_count (h)), pollfd {});
    if (pollFds.empty() || snd_pcm_poll_descriptors (h, pollFds.data(), (unsigned int) pollFds.size()) < 0)
    {
        snd_pcm_close (h);
        handle = nullptr;
        return error = "The input device \"" + pcmId + "\" cannot be waited for.";
    }
    overruns = 0;
    thread.startThread (juce::Thread::Priority::high);
    return {};
}

void AlsaInputDevice::close()
{
    stop();
    if (handle == nullptr)
        return;
    // The thread answers within one wait of the device (100 ms).
    thread.signalThreadShouldExit();
    thread.waitForThreadToExit (-1);
    snd_pcm_close (pcm (handle));
    handle = nullptr;
}

void AlsaInputDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (handle == nullptr)
        newCallback = nullptr;
    if (newCallback == callback.load())
        return;
    stop();
    if (newCallback == nullptr)
        return;
    newCallback->audioDeviceAboutToStart (this);
    callback = newCallback;
    started = true;
}

void AlsaInputDevice::stop()
{
    auto* old = callback.exchange (nullptr);
    started = false;
    if (old == nullptr)
        return;
    // A block still in the callback ends first (the thread marks it before it reads the callback).
    while (inCallback.load())
        juce::Thread::yield();
    old->audioDeviceStopped();
}

bool AlsaInputDevice::recover (int err)
{
    // A wait that failed tells no more than an error: the device's state tells an overrun or a suspend.
    if (const auto state = snd_pcm_state (pcm (handle)); state == SND_PCM_STATE_XRUN)
        err = -EPIPE;
    else if (state == SND_PCM_STATE_SUSPENDED)
        err = -ESTRPIPE;
    if (err == -EPIPE)
        ++overruns;
    if (err != -EPIPE && err != -ESTRPIPE && err != -EINTR)
        return false;
    if (snd_pcm_recover (pcm (handle), err, 1) < 0)
        return false;
    return snd_pcm_start (pcm (handle)) >= 0 || snd_pcm_state (pcm (handle)) == SND_PCM_STATE_RUNNING;
}

void AlsaInputDevice::deliver (int frames)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (interleaved.data());
    const auto f = (snd_pcm_format_t) format;
    for (int c = 0; c < deviceChannels; ++c)
    {
        auto* out = channels.getWritePointer (c);
        for (int i = 0; i < frames; ++i)
            out[i] = sampleAt (bytes + ((size_t) i * (size_t) deviceChannels + (size_t) c) * (size_t) sampleBytes, f);
    }

    inCallback = true;
    if (auto* cb = callback.load())
        cb->audioDeviceIOCallbackWithContext (callbackInputs.data(), (int) callbackInputs.size(), nullptr, 0, frames,
                                              {});
    inCallback = false;
}

void AlsaInputDevice::capture()
{
    auto* h = pcm (handle);
    if (snd_pcm_start (h) < 0 && ! recover (-EPIPE))
        return;
    if (pollFds.empty())
        return;

    // A device that has audio whenever it is asked (one with no clock of its own, as the sound library's null device)
    // is read no faster than its rate: the frames read may run ahead of the time gone by at the device's rate, a
    // fastest clock's, by its buffer's worth at most. A device with a clock has no more than that to read, however
    // late the thread comes, so it is never held back.
    const auto framesPerSecond = rate * fastestClock;
    auto allowance = (double) bufferFrames; // the frames that may be read now
    auto lastLook = std::chrono::steady_clock::now();
    const auto allow = [&]
    {
        const auto now = std::chrono::steady_clock::now();
        allowance = juce::jmin ((double) bufferFrames,
                                allowance + framesPerSecond * std::chrono::duration<double> (now - lastLook).count());
        lastLook = now;
    };

    for (int failedWaits = 0; ! thread.threadShouldExit();)
    {
        allow();
        if (allowance < periodFrames)
        {
            // Ahead of the time: the wait for it, at most 100 ms at a time, so that a close is answered.
            const auto seconds = juce::jmin (0.1, (periodFrames - allowance) / framesPerSecond);
            std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
            continue;
        }

        // One wait of at most 100 ms each time round (the sound library's own wait starts again after every wake that
        // brings no audio, as a device whose clock ticks but delivers nothing gives, and would never return).
        const auto woken = ::poll (pollFds.data(), (nfds_t) pollFds.size(), 100);
        if (thread.threadShouldExit())
            break;
        unsigned short revents = 0;
        if (woken > 0
            && snd_pcm_poll_descriptors_revents (h, pollFds.data(), (unsigned int) pollFds.size(), &revents) < 0)
            revents = POLLERR;
        if ((revents & POLLERR) != 0)
        {
            // A device that still runs is read (what it has tells an overrun); one that stopped is recovered, and one
            // that cannot be (unplugged) or only fails is left.
            if (const auto state = snd_pcm_state (h); state != SND_PCM_STATE_RUNNING || ++failedWaits > 100)
            {
                if (! recover (-EIO))
                    break;
                continue;
            }
        }
        else
        {
            failedWaits = 0;
        }
        if ((revents & (POLLIN | POLLERR)) == 0 && woken != 0)
            continue;

        auto avail = snd_pcm_avail_update (h);
        if (avail < 0)
        {
            if (! recover ((int) avail))
                break;
            continue;
        }
        allow();
        while (avail >= periodFrames && allowance >= periodFrames && ! thread.threadShouldExit())
        {
            const auto n = snd_pcm_readi (h, interleaved.data(), (snd_pcm_uframes_t) periodFrames);
            if (n == -EAGAIN)
                break;
            if (n < 0)
            {
                if (! recover ((int) n))
                    return;
                break;
            }
            if (n > 0)
                deliver ((int) n);
            avail -= n;
            allowance -= (double) n;
        }
    }
}
