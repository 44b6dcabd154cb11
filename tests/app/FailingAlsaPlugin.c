/* A sound-library plug-in that cannot start: its open starts a thread of its library and then fails, as a library
   that gives up half-way may (the JACK library, on a loaded machine, leaves its message thread running on a buffer
   it has freed). The thread runs on for as long as the process does. */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <errno.h>
#include <pthread.h>
#include <unistd.h>

static volatile long beats;

static void* leftRunning (void* unused)
{
    (void) unused;
    for (;;)
    {
        usleep (10000);
        ++beats;
    }
    return NULL;
}

SND_PCM_PLUGIN_DEFINE_FUNC (veldranix_failing)
{
    (void) pcmp;
    (void) name;
    (void) root;
    (void) conf;
    (void) stream;
    (void) mode;
    pthread_t thread;
    if (pthread_create (&thread, NULL, leftRunning, NULL) == 0)
        pthread_detach (thread);
    return -ENODEV;
}

SND_PCM_PLUGIN_SYMBOL (veldranix_failing);
