/* DSP plug-ins of the Winamp layout for the host's tests, one source built several ways:
 *   INVERT       a working plug-in whose module inverts the left channel and counts its calls
 *   INIT_FAILS   Init answers failure
 *   BAD_VERSION  the header carries another version
 *   NO_MODULE    getModule(0) gives nothing
 *   NO_EXPORT    the export is missing */
#include "orvel/dsp.h"

#include <stddef.h>

#define EXPORT __attribute__((visibility("default")))

/* What the test reads back through dlsym. */
EXPORT int dspTestInit, dspTestConfig, dspTestQuit, dspTestModify, dspTestAfterQuit;
EXPORT int dspTestBps, dspTestChans, dspTestRate, dspTestLargest;
EXPORT void* dspTestParent;
EXPORT void* dspTestInstance;
static int quitted;

EXPORT void dspTestReset(void) {
    dspTestInit = dspTestConfig = dspTestQuit = dspTestModify = dspTestAfterQuit = 0;
    dspTestBps = dspTestChans = dspTestRate = dspTestLargest = 0;
    dspTestParent = dspTestInstance = NULL;
    quitted = 0;
}

static void config(struct winampDSPModule* m) {
    (void)m;
    dspTestConfig++;
}

static int init(struct winampDSPModule* m) {
    dspTestInit++;
    dspTestParent = m->hwndParent;
    dspTestInstance = m->hDllInstance;
    quitted = 0;
#ifdef INIT_FAILS
    return 1;
#else
    return 0;
#endif
}

static int modify(struct winampDSPModule* m, short int* samples, int numsamples, int bps, int nch,
                  int srate) {
    (void)m;
    if (quitted)
        dspTestAfterQuit++;
    dspTestModify++;
    dspTestBps = bps;
    dspTestChans = nch;
    dspTestRate = srate;
    if (numsamples > dspTestLargest)
        dspTestLargest = numsamples;
    for (int i = 0; i < numsamples; ++i) {
        const int v = samples[i * nch];
        samples[i * nch] = (short)(v == -32768 ? 32767 : -v);
    }
    /* Modules of this family may use the room after the block (twice the frames). */
    samples[2 * numsamples * nch - 1] = 12345;
    return numsamples;
}

static void quit(struct winampDSPModule* m) {
    (void)m;
    dspTestQuit++;
    quitted = 1;
}

static winampDSPModule module = {"Invert left", NULL, NULL, config, init, modify, quit, NULL};

static winampDSPModule* getModule(int which) {
#ifdef NO_MODULE
    (void)which;
    (void)module;
    return NULL;
#else
    return which == 0 ? &module : NULL;
#endif
}

#if defined(BAD_VERSION)
static winampDSPHeader header = {0x10, "Orvel test: old version", getModule};
#elif defined(INIT_FAILS)
static winampDSPHeader header = {DSP_HDRVER, "Orvel test: init fails", getModule};
#else
static winampDSPHeader header = {DSP_HDRVER, "Orvel test: invert left", getModule};
#endif

#ifdef NO_EXPORT
EXPORT winampDSPHeader* someOtherFunction(void) {
    return &header;
}
#else
EXPORT winampDSPHeader* winampDSPGetHeader2(void) {
    return &header;
}
#endif
