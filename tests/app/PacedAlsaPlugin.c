/* A sound-library device that keeps time as a sound card does: its input delivers frames (a 997 Hz tone) and its
   output takes them at the pace of its clock, told to the caller through a descriptor that wakes once per period.
   Arguments in the sound configuration:
     pace        the clock's speed against real time (default 1; 0.5: an output that takes audio at half its rate)
     pause_file  while a file of this name exists the clock stands still: the time it stands is audio the device
                 never delivers (as a device that stalls)
     period      the only block it takes, in frames (then only two channels of 32-bit float: a device whose block is
                 fixed, as some cards' and sound servers' are)
   An input read too late (more than its buffer behind the clock) is an overrun, told as the sound library tells it. */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <errno.h>
#include <math.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

typedef struct
{
    snd_pcm_ioplug_t io;
    int timer;
    double pace;
    char* pauseFile;
    int running;
    double lastAt;
    double clock; /* the frames the clock has reached since the start */
    double phase;
} Paced;

static double now (void)
{
    struct timespec t;
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/* Moves the clock on to now, but for the time it stands; an output's clock waits for what it is given. */
static snd_pcm_uframes_t advance (Paced* p)
{
    const double t = now();
    struct stat st;
    if (p->pauseFile == NULL || stat (p->pauseFile, &st) != 0)
        p->clock += (t - p->lastAt) * p->pace * (double) p->io.rate;
    p->lastAt = t;
    if (p->io.stream == SND_PCM_STREAM_PLAYBACK && p->clock > (double) p->io.appl_ptr)
        p->clock = (double) p->io.appl_ptr;
    return (snd_pcm_uframes_t) p->clock;
}

/* What the caller may read or write now. */
static snd_pcm_sframes_t available (Paced* p, snd_pcm_uframes_t hw)
{
    if (p->io.stream == SND_PCM_STREAM_CAPTURE)
        return (snd_pcm_sframes_t) (hw - p->io.appl_ptr);
    return (snd_pcm_sframes_t) (p->io.buffer_size - (p->io.appl_ptr - hw));
}

static int armTimer (Paced* p, int on)
{
    struct itimerspec spec;
    memset (&spec, 0, sizeof spec);
    if (on)
    {
        const double period = (double) p->io.period_size / ((double) p->io.rate * p->pace);
        spec.it_interval.tv_sec = (time_t) period;
        spec.it_interval.tv_nsec = (long) ((period - (double) (time_t) period) * 1.0e9);
        spec.it_value = spec.it_interval;
    }
    return timerfd_settime (p->timer, 0, &spec, NULL);
}

static int pacedStart (snd_pcm_ioplug_t* io)
{
    Paced* p = io->private_data;
    p->lastAt = now();
    p->clock = 0.0;
    p->running = 1;
    return armTimer (p, 1);
}

static int pacedStop (snd_pcm_ioplug_t* io)
{
    Paced* p = io->private_data;
    p->running = 0;
    return armTimer (p, 0);
}

static snd_pcm_sframes_t pacedPointer (snd_pcm_ioplug_t* io)
{
    Paced* p = io->private_data;
    if (! p->running)
        return 0;
    const snd_pcm_uframes_t hw = advance (p);
    if (io->stream == SND_PCM_STREAM_CAPTURE && available (p, hw) > (snd_pcm_sframes_t) io->buffer_size)
        return -EPIPE; /* the input was not read in time */
    return (snd_pcm_sframes_t) (hw % io->buffer_size);
}

static snd_pcm_sframes_t pacedTransfer (snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                        snd_pcm_uframes_t offset, snd_pcm_uframes_t size)
{
    Paced* p = io->private_data;
    if (io->stream == SND_PCM_STREAM_PLAYBACK)
        return (snd_pcm_sframes_t) size;

    for (snd_pcm_uframes_t i = 0; i < size; ++i)
    {
        const float v = (float) (0.1 * sin (p->phase));
        p->phase = fmod (p->phase + 2.0 * M_PI * 997.0 / (double) io->rate, 2.0 * M_PI);
        for (unsigned int c = 0; c < io->channels; ++c)
        {
            const snd_pcm_channel_area_t* a = &areas[c];
            char* at = (char*) a->addr + (a->first + (offset + i) * a->step) / 8;
            if (io->format == SND_PCM_FORMAT_FLOAT_LE)
                memcpy (at, &v, sizeof v);
            else
            {
                const short s = (short) (v * 32767.0f);
                memcpy (at, &s, sizeof s);
            }
        }
    }
    return (snd_pcm_sframes_t) size;
}

static int pacedPollRevents (snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds, unsigned short* revents)
{
    Paced* p = io->private_data;
    (void) pfd;
    (void) nfds;
    unsigned long long ticks;
    while (read (p->timer, &ticks, sizeof ticks) > 0)
    {
    }
    const snd_pcm_sframes_t avail = available (p, p->running ? advance (p) : (snd_pcm_uframes_t) p->clock);
    if (io->stream == SND_PCM_STREAM_CAPTURE && avail > (snd_pcm_sframes_t) io->buffer_size)
    {
        snd_pcm_ioplug_set_state (io, SND_PCM_STATE_XRUN); /* as a card tells an overrun */
        *revents = POLLERR;
    }
    else if (avail >= (snd_pcm_sframes_t) io->period_size)
        *revents = io->stream == SND_PCM_STREAM_CAPTURE ? POLLIN : POLLOUT;
    else
        *revents = 0;
    return 0;
}

static int pacedClose (snd_pcm_ioplug_t* io)
{
    Paced* p = io->private_data;
    close (p->timer);
    free (p->pauseFile);
    free (p);
    return 0;
}

static const snd_pcm_ioplug_callback_t callbacks = {
    .start = pacedStart,
    .stop = pacedStop,
    .pointer = pacedPointer,
    .transfer = pacedTransfer,
    .close = pacedClose,
    .poll_revents = pacedPollRevents,
};

SND_PCM_PLUGIN_DEFINE_FUNC (veldranix_paced)
{
    (void) root;
    double pace = 1.0;
    const char* pauseFile = NULL;
    long period = 0;
    snd_config_iterator_t i, next;
    snd_config_for_each (i, next, conf)
    {
        snd_config_t* n = snd_config_iterator_entry (i);
        const char* id;
        if (snd_config_get_id (n, &id) < 0)
            continue;
        if (strcmp (id, "comment") == 0 || strcmp (id, "type") == 0 || strcmp (id, "hint") == 0)
            continue;
        if (strcmp (id, "pace") == 0)
        {
            if (snd_config_get_ireal (n, &pace) < 0 || pace <= 0.0)
                return -EINVAL;
            continue;
        }
        if (strcmp (id, "period") == 0)
        {
            if (snd_config_get_integer (n, &period) < 0 || period < 16 || period > 8192)
                return -EINVAL;
            continue;
        }
        if (strcmp (id, "pause_file") == 0)
        {
            if (snd_config_get_string (n, &pauseFile) < 0)
                return -EINVAL;
            continue;
        }
        return -EINVAL;
    }

    Paced* p = calloc (1, sizeof (Paced));
    if (p == NULL)
        return -ENOMEM;
    p->pace = pace;
    p->pauseFile = pauseFile != NULL ? strdup (pauseFile) : NULL;
    p->timer = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (p->timer < 0)
    {
        free (p->pauseFile);
        free (p);
        return -errno;
    }

    p->io.version = SND_PCM_IOPLUG_VERSION;
    p->io.name = "Paced test device";
    p->io.callback = &callbacks;
    p->io.private_data = p;
    p->io.poll_fd = p->timer;
    p->io.poll_events = POLLIN;
    p->io.mmap_rw = 0;

    int err = snd_pcm_ioplug_create (&p->io, name, stream, mode);
    if (err < 0)
    {
        close (p->timer);
        free (p->pauseFile);
        free (p);
        return err;
    }

    static const unsigned int access[] = { SND_PCM_ACCESS_RW_INTERLEAVED };
    static const unsigned int formats[] = { SND_PCM_FORMAT_FLOAT_LE, SND_PCM_FORMAT_S16_LE };
    static const unsigned int rates[] = { 44100, 48000 };
    if ((err = snd_pcm_ioplug_set_param_list (&p->io, SND_PCM_IOPLUG_HW_ACCESS, 1, access)) < 0
        || (err = snd_pcm_ioplug_set_param_list (&p->io, SND_PCM_IOPLUG_HW_FORMAT, period > 0 ? 1 : 2, formats)) < 0
        || (err = snd_pcm_ioplug_set_param_minmax (&p->io, SND_PCM_IOPLUG_HW_CHANNELS, period > 0 ? 2 : 1, 2)) < 0
        || (err = snd_pcm_ioplug_set_param_list (&p->io, SND_PCM_IOPLUG_HW_RATE, 2, rates)) < 0
        || (err = snd_pcm_ioplug_set_param_minmax (&p->io, SND_PCM_IOPLUG_HW_PERIOD_BYTES,
                                                   period > 0 ? (unsigned int) period * 8 : 64,
                                                   period > 0 ? (unsigned int) period * 8 : 65536)) < 0
        || (err = snd_pcm_ioplug_set_param_minmax (&p->io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64)) < 0)
    {
        snd_pcm_ioplug_delete (&p->io);
        return err;
    }

    *pcmp = p->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL (veldranix_paced);
