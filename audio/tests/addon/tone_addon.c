/* A test add-on written in plain C: opens "*.tone" files (text: a frequency in Hz) and, to check
 * that files with pictures reach add-ons first, "*.avi" files (as silence). Each stream is one
 * second of 16-bit stereo at 44100 Hz made by a stream procedure, with a function block for
 * length, position and seeking. */
#include "orvel/audio.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef TONE_ABI
/* Defining TONE_ABI when compiling puts a different ABI number into the add-on table below, while
   OA_AddonQuery still checks the host against OA_ADDON_ABI_VERSION. */
#define TONE_ABI OA_ADDON_ABI_VERSION
#endif

#define EXPORT __attribute__((visibility("default")))

/* Set by OA_AddonQuery; every callback calls through it, so the query must succeed before any of
   them runs. */
static const OA_ADDON_HOST* host;
/* Counts toneFree calls; tone_addon_frees reports the count. */
static int frees;

typedef struct {
    double hz;
    unsigned frame;
} Tone;

enum { kRate = 44100, kFrames = 44100 };

/* A frame is 4 bytes (two 16-bit channels), clamped to what is left of the second: a request of
   4099 bytes with 44100 frames left yields 1024 frames, 4096 bytes. hz 0 gives silence, and END is
   set once frame reaches 44100. */
static uint32_t toneProc(OA_CHANNEL handle, void* buffer, uint32_t length, void* user) {
    (void)handle;
    Tone* t = (Tone*)user;
    int16_t* s = (int16_t*)buffer;
    uint32_t n = length / 4;
    if (n > kFrames - t->frame)
        n = kFrames - t->frame;
    for (uint32_t i = 0; i < n; ++i) {
        const double v =
            t->hz > 0 ? 0.5 * sin(2 * 3.14159265358979 * t->hz * (t->frame + i) / kRate) : 0;
        s[2 * i] = s[2 * i + 1] = (int16_t)lrint(v * 32767);
    }
    t->frame += n;
    return n * 4 | (t->frame >= kFrames ? OA_STREAMPROC_END : 0u);
}

static void toneFree(void* inst) {
    free(inst);
    ++frees;
}
static int64_t toneLength(void* inst, uint32_t mode) {
    (void)inst;
    if (mode != OA_POS_BYTE) {
        host->setError(OA_ERROR_NOTAVAIL);
        return -1;
    }
    /* 44100 frames times 4 bytes: 176400. */
    return (int64_t)kFrames * 4;
}
static void toneInfo(void* inst, OA_CHANNELINFO* info) {
    (void)inst;
    info->ctype = 0x10666;
}
static OA_BOOL toneCanSeek(void* inst, int64_t pos, uint32_t mode) {
    (void)inst;
    if (mode != OA_POS_BYTE || pos < 0 || pos >= (int64_t)kFrames * 4) {
        host->setError(OA_ERROR_POSITION);
        return 0;
    }
    return 1;
}
/* Does no range check of its own; byte positions are tested in toneCanSeek, and position 10 rounds
   down to frame 2. */
static int64_t toneSeek(void* inst, int64_t pos, uint32_t mode) {
    (void)mode;
    ((Tone*)inst)->frame = (unsigned)(pos / 4);
    return pos;
}

static const OA_ADDON_FUNCTIONS functions = {
    sizeof(OA_ADDON_FUNCTIONS), toneFree, toneLength, NULL, toneInfo, toneCanSeek, toneSeek};

static int endsWith(const char* s, const char* tail) {
    const size_t a = strlen(s), b = strlen(tail);
    return a >= b && strcmp(s + a - b, tail) == 0;
}

static OA_CHANNEL create(OA_ADDON_FILE* file, uint32_t flags) {
    const char* name = host->fileName(file);
    if (!name)
        return 0;
    double hz = 0;
    if (endsWith(name, ".tone")) {
        FILE* f = fopen(name, "r");
        /* Only a positive first number is accepted; anything else reports a file-format error. */
        if (!f || fscanf(f, "%lf", &hz) != 1 || hz <= 0) {
            if (f)
                fclose(f);
            host->setError(OA_ERROR_FILEFORM);
            return 0;
        }
        fclose(f);
    } else if (!endsWith(name, ".avi")) {
        /* Other names return 0 without setting an error. */
        return 0;
    }
    Tone* t = (Tone*)calloc(1, sizeof(Tone));
    t->hz = hz;
    const OA_CHANNEL h = host->createStream(kRate, 2, flags, toneProc, t, &functions, t);
    if (!h) {
        free(t);
        return 0;
    }
    /* The file is closed only once the stream exists; on failure it stays with the host. */
    host->closeFile(file);
    return h;
}

/* The type value matches the one toneInfo writes. */
static const OA_PLUGINFORM formats[] = {{0x10666, "Test Tones", "*.tone;*.avi"}};
static const OA_ADDON addon = {TONE_ABI, {0x00010000, 1, formats}, create, NULL};

EXPORT const OA_ADDON* OA_AddonQuery(const OA_ADDON_HOST* h) {
    /* Only the upper 16 bits of the host's version must match. */
    if (!h || h->abiVersion >> 16 != OA_ADDON_ABI_VERSION >> 16)
        return NULL;
    host = h;
    return &addon;
}

EXPORT int tone_addon_frees(void) {
    return frees;
}

/* Lets the test reach the host's conversion entry. */
EXPORT void tone_addon_convert(const void* src, float* dst, uint32_t count, uint32_t bytes) {
    host->intToFloat(src, dst, count, bytes);
}
