/*
 * Orvel audio library (core/liborvelaudio.so): decoding, mixing, sound output, effects, sample
 * data and add-ons, behind a plain C interface.
 *
 * Conventions
 * - Handles are 32-bit; 0 means failure. Every failing call sets the calling thread's error code
 *   (OA_ErrorGetCode); a successful call sets OA_OK.
 * - Sample data is interleaved: 16-bit signed native-endian, or 32-bit float when the channel was
 *   made with OA_SAMPLE_FLOAT. Positions and lengths are byte counts of that data at the channel's
 *   own sample rate (mode OA_POS_BYTE).
 * - Decode-only channels (OA_STREAM_DECODE) need no device: the caller pulls their data with
 *   OA_ChannelGetData. Every other channel plays on the device chosen with OA_Init.
 *
 * Threads
 * - The public functions may be called from any thread; they never wait for the user-interface
 *   thread. Creating a URL stream blocks its caller until the stream is ready or has failed; it
 *   never blocks other channels.
 * - Library threads that call user code:
 *     mixing thread  - the output's real-time thread: runs DSP hooks (OA_DSPPROC), effects and
 *                      mix-time syncs. It never allocates and holds no library lock while it
 *                      calls user code.
 *     update thread  - keeps playing channels decoded ahead; calls stream procedures
 *                      (OA_STREAMPROC) of playing user streams.
 *     sync thread    - calls OA_SYNCPROC for every sync without OA_SYNC_MIXTIME. A sync procedure
 *                      may call any library function, including freeing its own channel.
 *     network thread - one per URL stream; calls its OA_DOWNLOADPROC with data.
 *   Decode-only channels run their hooks, effects, stream procedures and syncs on the thread that
 *   calls OA_ChannelGetData.
 */
#ifndef ORVEL_AUDIO_H
#define ORVEL_AUDIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ORVEL_AUDIO_BUILDING)
#define OA_API __attribute__((visibility("default")))
#else
#define OA_API
#endif

typedef uint32_t OA_HANDLE;  /* any handle */
typedef uint32_t OA_CHANNEL; /* stream/channel */
typedef uint32_t OA_SYNC;
typedef uint32_t OA_DSP;
typedef uint32_t OA_FX;
typedef uint32_t OA_PLUGIN;
typedef int OA_BOOL;

/* ---- versions ---------------------------------------------------------------------------- */
/* High word 0x0204: the level of the contract this library keeps (what callers check). */
#define OA_VERSION 0x02040100u
#define OA_FX_VERSION 0x02040100u

/* ---- error codes (OA_ErrorGetCode) ------------------------------------------------------ */
#define OA_OK 0
#define OA_ERROR_MEM 1       /* out of memory */
#define OA_ERROR_FILEOPEN 2  /* the file or URL could not be opened */
#define OA_ERROR_DRIVER 3    /* the output device could not be opened */
#define OA_ERROR_HANDLE 5    /* invalid handle */
#define OA_ERROR_FORMAT 6    /* unsupported sample format */
#define OA_ERROR_POSITION 7  /* invalid position */
#define OA_ERROR_INIT 8      /* OA_Init has not been called successfully */
#define OA_ERROR_START 9     /* the output is not running */
#define OA_ERROR_ALREADY 14  /* already initialised / already in that state */
#define OA_ERROR_NOTAUDIO 17 /* the file holds no audio */
#define OA_ERROR_ILLTYPE 19  /* an illegal type was given */
#define OA_ERROR_ILLPARAM 20 /* an illegal parameter was given */
#define OA_ERROR_DEVICE 23   /* illegal device number */
#define OA_ERROR_NOPLAY 24   /* not playing */
#define OA_ERROR_FREQ 25     /* illegal sample rate */
#define OA_ERROR_NOTFILE 27  /* the stream is not a file stream */
#define OA_ERROR_NOHW 29     /* no free channel slot */
#define OA_ERROR_EMPTY 31    /* no data to give */
#define OA_ERROR_NONET 32    /* no internet connection could be opened */
#define OA_ERROR_NOTAVAIL 37 /* requested data or function is not available */
#define OA_ERROR_DECODE 38   /* the channel is / is not a decoding channel */
#define OA_ERROR_TIMEOUT 40  /* connection timed out */
#define OA_ERROR_FILEFORM 41 /* unsupported file format */
#define OA_ERROR_VERSION 43  /* add-on built for another version of this library */
#define OA_ERROR_CODEC 44    /* codec not available */
#define OA_ERROR_ENDED 45    /* the channel has ended */
#define OA_ERROR_BUSY 46     /* another thread is reading this decode channel */
#define OA_ERROR_UNKNOWN -1

/* ---- devices ------------------------------------------------------------------------------ */
/* Device numbers for OA_Init: -1 the system's default output, 0 "No sound" (keeps real time, no
 * sound card needed), n >= 1 the output devices listed by OA_GetDeviceInfo. */
#define OA_DEVICE_DEFAULT_OUTPUT -1
#define OA_DEVICE_NOSOUND 0

/* OA_Init flags. */
#define OA_DEVICE_MANUAL                                                                           \
    0x01000000u /* "No sound" only: no clock; time advances by OA_DeviceRender */

/* OA_DEVICEINFO.flags */
#define OA_DEVICE_ENABLED 1u
#define OA_DEVICE_DEFAULT 2u /* the system's default output */
#define OA_DEVICE_INIT 4u    /* the device in use */

typedef struct OA_DEVICEINFO {
    const char* name;   /* description; valid until the library is unloaded */
    const char* driver; /* "nosound", "sdl:<audio driver>" */
    uint32_t flags;
} OA_DEVICEINFO;

/* OA_INFO.flags */
#define OA_INFO_EMULATED 32u /* mixing is done in software (always so here) */

typedef struct OA_INFO {
    uint32_t flags;
    uint32_t minrate;     /* lowest channel sample rate accepted, Hz */
    uint32_t maxrate;     /* highest channel sample rate accepted, Hz */
    uint32_t freestreams; /* channel handles still available */
    uint32_t latency;     /* output latency in ms */
    uint32_t initflags;
    uint32_t speakers; /* output channels */
    uint32_t freq;     /* output sample rate, Hz */
    uint32_t minbuf;   /* smallest useful OA_CONFIG_BUFFER, ms */
} OA_INFO;

/* ---- config (OA_SetConfig / OA_GetConfig); values apply to streams created later ----------- */
#define OA_CONFIG_BUFFER 0 /* playback buffer, ms (10..5000, default 500) */
#define OA_CONFIG_UPDATEPERIOD                                                                     \
    1 /* how often playing channels are topped up, ms (5..500, default 100) */
#define OA_CONFIG_NET_TIMEOUT 11 /* connect/read timeout of URL streams, ms (default 5000) */
#define OA_CONFIG_NET_BUFFER 12  /* network buffer, ms of audio (default 5000) */
#define OA_CONFIG_NET_PREBUF                                                                       \
    15 /* percent of the network buffer filled before playing (default 75) */

/* ---- pointer config (OA_SetConfigPtr / OA_GetConfigPtr) ------------------------------------ */
/* Certificate authorities that https streams trust: the UTF-8 path of a PEM file of CA
 * certificates, trusted instead of the system's store (NULL or "" = the system's store, the
 * default). The server's certificate must chain to one of them and name the URL's host (its DNS
 * name or IP address); otherwise OA_StreamCreateURL gives 0 with OA_ERROR_FILEOPEN. The file must
 * be readable when set (else OA_ERROR_FILEOPEN); it is read by each later connection. The option
 * starts as the environment variable ORVEL_AUDIO_CA_FILE when that is set. */
#define OA_CONFIG_NET_CAFILE 0x10000

/* ---- stream / sample flags ---------------------------------------------------------------- */
#define OA_SAMPLE_FLOAT 0x100u      /* 32-bit float samples */
#define OA_STREAM_AUTOFREE 0x40000u /* free the channel when it stops or ends */
#define OA_STREAM_DECODE 0x200000u  /* decode only: no device, pulled with OA_ChannelGetData */
#define OA_STREAM_STATUS 0x800000u  /* URL streams: header lines reach the download callback */

/* ---- channel info -------------------------------------------------------------------------- */
#define OA_CTYPE_STREAM 0x10000u      /* user, push and add-on streams */
#define OA_CTYPE_STREAM_FILE 0x10001u /* decoded by the library (FFmpeg) */
#define OA_CTYPE_STREAM_URL 0x10002u
#define OA_CTYPE_STREAM_CD 0x10200u /* a CD audio track (see OA_StreamCreateFile) */

typedef struct OA_CHANNELINFO {
    uint32_t freq;        /* sample rate, Hz */
    uint32_t chans;       /* channel count */
    uint32_t flags;       /* OA_SAMPLE_* / OA_STREAM_* flags of the channel */
    uint32_t ctype;       /* OA_CTYPE_* or an add-on's type */
    uint32_t origres;     /* bits per sample of the source, 0 when unknown */
    OA_PLUGIN plugin;     /* add-on that made it, 0 for the library's own */
    const char* filename; /* file or URL, NULL for others; valid while the channel lives */
} OA_CHANNELINFO;

/* ---- positions ----------------------------------------------------------------------------- */
#define OA_POS_BYTE 0u

/* OA_StreamGetFilePosition modes */
#define OA_FILEPOS_CURRENT 0u  /* bytes of the file/stream the decoder has read */
#define OA_FILEPOS_DOWNLOAD 1u /* bytes present (downloaded so far for URL streams) */
#define OA_FILEPOS_END 2u      /* total bytes; -1 when a server gives no length */

/* ---- play state (OA_ChannelIsActive) --------------------------------------------------------- */
#define OA_ACTIVE_STOPPED 0
#define OA_ACTIVE_PLAYING 1
#define OA_ACTIVE_STALLED 2 /* playing but out of data (network) */
#define OA_ACTIVE_PAUSED 3

/* ---- attributes ---------------------------------------------------------------------------- */
#define OA_ATTRIB_FREQ 1 /* playback sample rate, Hz; 0.5x..1.5x of the native rate and beyond */
#define OA_ATTRIB_VOL 2  /* 0..1 */
#define OA_ATTRIB_PAN 3  /* -1 (left) .. 1 (right) */
/* OA_ChannelSlideAttribute: a volume target of -1 fades to silence and then stops the channel. */
#define OA_SLIDE_STOP (-1.0f)

/* ---- tags (OA_ChannelGetTags) -------------------------------------------------------------- */
#define OA_TAG_HTTP 3 /* HTTP response lines: "line\0line\0...\0\0" */
#define OA_TAG_ICY 4  /* ICY lines ("icy-name:..."), same layout */
#define OA_TAG_META 5 /* the latest ICY metadata packet as sent: "StreamTitle='...';..." */

/* ---- data (OA_ChannelGetData length flags) ----------------------------------------------- */
#define OA_DATA_AVAILABLE 0u        /* query the bytes available (decode channels: buffered) */
#define OA_DATA_FFT256 0x80000000u  /* 256 samples -> 128 float magnitudes */
#define OA_DATA_FFT512 0x80000001u  /* 512 samples -> 256 float magnitudes */
#define OA_DATA_FFT1024 0x80000002u /* 1024 samples -> 512 float magnitudes */
#define OA_DATA_FLOAT 0x40000000u   /* with a byte count: give float samples */
/* FFT: the channels are averaged, a Hann window applied, magnitudes scaled so that a full-scale
 * sine at a bin centre gives 1.0 in that bin. For playing channels the data is what is being heard
 * now (output latency accounted for); for decode channels it is the next data, consumed. */

/* ---- syncs ----------------------------------------------------------------------------------- */
#define OA_SYNC_END 2     /* the last audible sample has played (decode channels: data ended) */
#define OA_SYNC_META 4    /* the ICY metadata changed; data 0 */
#define OA_SYNC_SLIDE 5   /* an attribute slide ended; data = the attribute */
#define OA_SYNC_ATTRIB 13 /* an attribute was set; param = attribute (0 any); data = attribute */
#define OA_SYNC_MIXTIME 0x40000000u /* OA_SYNC_ATTRIB: call at once on the setting thread */
#define OA_SYNC_ONETIME 0x80000000u /* remove the sync after its first call */

/* Sync callback.
 * Thread: the sync thread, as soon as the event has happened; for decode channels the thread
 * calling OA_ChannelGetData, after the data is handed out; OA_SYNC_ATTRIB with OA_SYNC_MIXTIME:
 * the thread setting the attribute, before OA_ChannelSetAttribute returns.
 * May block briefly; no library lock is held, so it may call any function of this library,
 * including OA_StreamFree(channel). Units: data as described at each OA_SYNC_ type. */
typedef void (*OA_SYNCPROC)(OA_SYNC handle, OA_CHANNEL channel, uint32_t data, void* user);

/* DSP hook: edits `length` bytes of sample data at `buffer` in place (16-bit interleaved for
 * ordinary channels, float for OA_SAMPLE_FLOAT ones), at the channel's own rate, after decoding
 * and before volume, pan and rate change.
 * Thread: the mixing thread (decode channels: the thread calling OA_ChannelGetData).
 * Must not block, wait for another thread or allocate for long; may call the query functions of
 * this library and OA_ChannelRemoveDSP (even of itself). */
typedef void (*OA_DSPPROC)(OA_DSP handle, OA_CHANNEL channel, void* buffer, uint32_t length,
                           void* user);

/* Stream procedure of a user stream: write up to `length` bytes of sample data into `buffer` and
 * return the count written, adding OA_STREAMPROC_END when the stream has ended.
 * Thread: the update thread (decode channels: the thread calling OA_ChannelGetData).
 * May block briefly (a few ms); may call functions of this library (freeing its own channel
 * takes effect after it returns). */
typedef uint32_t (*OA_STREAMPROC)(OA_CHANNEL handle, void* buffer, uint32_t length, void* user);
#define OA_STREAMPROC_END 0x80000000u
/* Give as the procedure of OA_StreamCreate for a push stream (data given by OA_StreamPutData). */
#define OA_STREAMPROC_PUSH ((OA_STREAMPROC)(intptr_t)-1)

/* Download callback of URL streams.
 * With OA_STREAM_STATUS: each response line (status line and each header) arrives as a
 * NUL-terminated text with length 0, on the thread calling OA_StreamCreateURL, before it returns.
 * Afterwards the audio data as downloaded (ICY metadata removed) arrives with its length, and the
 * end of the download as (NULL, 0), on the stream's network thread. May block briefly; must not
 * free the stream. OA_StreamFree waits for a call in progress; none comes after it returns. */
typedef void (*OA_DOWNLOADPROC)(const void* buffer, uint32_t length, void* user);

/* ---- effects ------------------------------------------------------------------------------- */
#define OA_FX_ECHO 3
#define OA_FX_REVERB 8
#define OA_FX_PEAKEQ 0x10004
#define OA_FX_COMPRESSOR 0x10011

#define OA_FX_CHANALL (-1)

typedef struct OA_FX_ECHO_PARAMS {
    float fWetDryMix;  /* 0..100 % wet */
    float fFeedback;   /* 0..100 % */
    float fLeftDelay;  /* 1..2000 ms */
    float fRightDelay; /* 1..2000 ms */
    int32_t lPanDelay; /* non-zero: swap the delays on each repeat */
} OA_FX_ECHO_PARAMS;   /* defaults: 50, 50, 500, 500, 0 */

typedef struct OA_FX_REVERB_PARAMS {
    float fInGain;          /* -96..0 dB */
    float fReverbMix;       /* -96..0 dB */
    float fReverbTime;      /* 0.001..3000 ms */
    float fHighFreqRTRatio; /* 0.001..0.999 */
} OA_FX_REVERB_PARAMS;      /* defaults: 0, 0, 1000, 0.001 */

/* One band of the peaking equalizer; one effect holds any number of bands (lBand 0..63). */
typedef struct OA_FX_PEAKEQ_PARAMS {
    int32_t lBand;     /* band index; bands are created on first write */
    float fBandwidth;  /* octaves, used when fQ is 0 */
    float fQ;          /* quality; 0 = use fBandwidth */
    float fCenter;     /* Hz */
    float fGain;       /* dB, -15..15 and beyond */
    int32_t lChannel;  /* channel index, OA_FX_CHANALL (-1) = all */
} OA_FX_PEAKEQ_PARAMS; /* OA_FXGetParameters reads the band named in lBand */

typedef struct OA_FX_COMPRESSOR_PARAMS {
    float fGain;           /* output gain, dB */
    float fThreshold;      /* dB */
    float fRatio;          /* >= 1; 1 = plain gain stage */
    float fAttack;         /* ms */
    float fRelease;        /* ms */
    int32_t lChannel;      /* OA_FX_CHANALL */
} OA_FX_COMPRESSOR_PARAMS; /* defaults: 0, 0, 1, 10, 200, -1 */

/* ---- add-ons ------------------------------------------------------------------------------- */
typedef struct OA_PLUGINFORM {
    uint32_t ctype;
    const char* name; /* e.g. "Video Files" */
    const char* exts; /* e.g. "*.avi;*.mp4" */
} OA_PLUGINFORM;

typedef struct OA_PLUGININFO {
    uint32_t version; /* the add-on's own version */
    uint32_t formatc;
    const OA_PLUGINFORM* formats;
} OA_PLUGININFO;

/* ---- library ------------------------------------------------------------------------------- */
OA_API uint32_t OA_GetVersion(void);
OA_API uint32_t OA_FXGetVersion(void);
OA_API int OA_ErrorGetCode(void);

/* Opens the output. freq: output rate (e.g. 44100). win/clsid are not used here. Returns false
 * with OA_ERROR_ALREADY when a device is open (call OA_Free first). */
OA_API OA_BOOL OA_Init(int device, uint32_t freq, uint32_t flags, void* win, const void* clsid);
/* Closes the output and frees every channel. */
OA_API OA_BOOL OA_Free(void);
/* index 0 "No sound", 1.. output devices; false past the end. */
OA_API OA_BOOL OA_GetDeviceInfo(uint32_t device, OA_DEVICEINFO* info);
OA_API OA_BOOL OA_GetInfo(OA_INFO* info);
OA_API OA_BOOL OA_SetConfig(uint32_t option, uint32_t value);
OA_API uint32_t OA_GetConfig(uint32_t option); /* (uint32_t)-1 with an error for unknown options */
/* Pointer options (OA_CONFIG_NET_CAFILE); the value is copied. OA_GetConfigPtr gives NULL when
 * unset; a text it gives stays valid as long as the library is loaded. */
OA_API OA_BOOL OA_SetConfigPtr(uint32_t option, const void* value);
OA_API const void* OA_GetConfigPtr(uint32_t option);

/* Manual "No sound" device only (OA_DEVICE_MANUAL): advances time by `frames` output frames on the
 * calling thread - tops up the playing channels, mixes, and waits until the syncs caused by it
 * have been called. `out` (may be NULL) receives frames x 2 floats of the stereo mix. */
OA_API OA_BOOL OA_DeviceRender(float* out, uint32_t frames);

/* ---- add-ons ------------------------------------------------------------------------------- */
OA_API OA_PLUGIN OA_PluginLoad(const char* file, uint32_t flags);
OA_API const OA_PLUGININFO* OA_PluginGetInfo(OA_PLUGIN handle);
OA_API OA_BOOL OA_PluginFree(OA_PLUGIN handle);

/* ---- streams ------------------------------------------------------------------------------- */
/* Any format FFmpeg reads (and add-ons); offset/length select part of the file (0, 0 = all).
 *
 * CD audio tracks are opened by a name of the form "<source>/TrackNN.cda", read through FFmpeg's
 * libcdio input device:
 *   <source>  a CD drive's device node ("/dev/sr0", "/dev/cdrom") or a disc image file: a CUE
 *             sheet (its BIN file beside it, named like the sheet: "album.cue", "album.bin"),
 *             an NRG image or a cdrdao TOC file;
 *   NN        the track number, 1 to 99, one or two digits; "Track" and ".cda" in any case.
 * For example "/dev/cdrom/Track03.cda" or "/home/me/album.cue/Track1.cda". The stream is 16-bit
 * stereo at 44100 Hz, of type OA_CTYPE_STREAM_CD; its length is the track's, positions count from
 * the track's start, seeks land on the exact frame and OA_StreamGetFilePosition counts the
 * track's bytes. A source that does not exist or is neither a block device nor a regular file
 * (a pipe, a terminal), a drive without a disc and a track the disc does not have give 0 with
 * OA_ERROR_FILEOPEN; a data track gives OA_ERROR_NOTAUDIO. Where <source> is a folder, the name
 * is an ordinary file name. offset and length are not used for tracks. */
OA_API OA_CHANNEL OA_StreamCreateFile(OA_BOOL mem, const void* file, uint64_t offset,
                                      uint64_t length, uint32_t flags);
/* http:// or https:// with ICY metadata. Blocks until the stream is ready or failed. */
OA_API OA_CHANNEL OA_StreamCreateURL(const char* url, uint32_t offset, uint32_t flags,
                                     OA_DOWNLOADPROC proc, void* user);
/* User stream (proc), or push stream (OA_STREAMPROC_PUSH). */
OA_API OA_CHANNEL OA_StreamCreate(uint32_t freq, uint32_t chans, uint32_t flags, OA_STREAMPROC proc,
                                  void* user);
/* Push stream data; `length` may carry OA_STREAMPROC_END. Returns the bytes queued, or -1. */
OA_API int32_t OA_StreamPutData(OA_CHANNEL handle, const void* buffer, uint32_t length);
OA_API OA_BOOL OA_StreamFree(OA_CHANNEL handle);
/* -1 with an error code on failure; OA_FILEPOS_END gives -1 with OA_OK when the length is unknown.
 */
OA_API int64_t OA_StreamGetFilePosition(OA_CHANNEL handle, uint32_t mode);

/* ---- channels ------------------------------------------------------------------------------ */
OA_API OA_BOOL OA_ChannelPlay(OA_CHANNEL handle, OA_BOOL restart);
OA_API OA_BOOL OA_ChannelPause(OA_CHANNEL handle);
OA_API OA_BOOL OA_ChannelStop(OA_CHANNEL handle);
OA_API uint32_t OA_ChannelIsActive(OA_CHANNEL handle);
OA_API OA_BOOL OA_ChannelGetInfo(OA_CHANNEL handle, OA_CHANNELINFO* info);
OA_API const char* OA_ChannelGetTags(OA_CHANNEL handle, uint32_t tags);
/* Flags: set `flags` within `mask` (OA_STREAM_AUTOFREE); returns the new flags,
 * (uint32_t)-1 on error. */
OA_API uint32_t OA_ChannelFlags(OA_CHANNEL handle, uint32_t flags, uint32_t mask);

OA_API int64_t OA_ChannelGetLength(OA_CHANNEL handle, uint32_t mode);
OA_API int64_t OA_ChannelGetPosition(OA_CHANNEL handle, uint32_t mode);
OA_API OA_BOOL OA_ChannelSetPosition(OA_CHANNEL handle, uint64_t pos, uint32_t mode);
OA_API double OA_ChannelBytes2Seconds(OA_CHANNEL handle, int64_t pos);
OA_API int64_t OA_ChannelSeconds2Bytes(OA_CHANNEL handle, double seconds);

OA_API OA_BOOL OA_ChannelSetAttribute(OA_CHANNEL handle, uint32_t attrib, float value);
OA_API OA_BOOL OA_ChannelGetAttribute(OA_CHANNEL handle, uint32_t attrib, float* value);
/* Slides linearly to `value` over `time` ms of playing time (device time for playing channels,
 * rendered time for decode channels); OA_SYNC_SLIDE fires at the end. */
OA_API OA_BOOL OA_ChannelSlideAttribute(OA_CHANNEL handle, uint32_t attrib, float value,
                                        uint32_t time);
OA_API OA_BOOL OA_ChannelIsSliding(OA_CHANNEL handle, uint32_t attrib);

OA_API OA_SYNC OA_ChannelSetSync(OA_CHANNEL handle, uint32_t type, uint64_t param, OA_SYNCPROC proc,
                                 void* user);
OA_API OA_BOOL OA_ChannelRemoveSync(OA_CHANNEL handle, OA_SYNC sync);

/* Hooks and effects run in priority order, highest first; equal priorities in the order added.
 * Changes while a channel sounds are click-free: a hook or effect added fades in over 5 ms, one
 * removed fades out, and effect parameters that jump (a gain step, a new echo delay) move to
 * their new values over 5 ms. Before a channel has produced any sound, changes apply at once.
 * After OA_ChannelRemoveDSP returns, that hook is never called again: for a playing channel on a
 * real-time output the call waits (about one mixing period, at most 0.5 s) while the mixer fades
 * the hook out; elsewhere (decode channels, the manual device, paused channels, calls from a
 * hook) the hook is not called again at once and the change it made to the last frame fades
 * out instead. After OA_ChannelRemoveFX returns the effect's handle is no longer valid. */
OA_API OA_DSP OA_ChannelSetDSP(OA_CHANNEL handle, OA_DSPPROC proc, void* user, int priority);
OA_API OA_BOOL OA_ChannelRemoveDSP(OA_CHANNEL handle, OA_DSP dsp);
OA_API OA_FX OA_ChannelSetFX(OA_CHANNEL handle, uint32_t type, int priority);
OA_API OA_BOOL OA_ChannelRemoveFX(OA_CHANNEL handle, OA_FX fx);
OA_API OA_BOOL OA_FXSetParameters(OA_FX handle, const void* params);
OA_API OA_BOOL OA_FXGetParameters(OA_FX handle, void* params);
OA_API OA_BOOL OA_FXReset(OA_FX handle);

/* length: a byte count (optionally | OA_DATA_FLOAT), an OA_DATA_FFT* flag, or OA_DATA_AVAILABLE.
 * Returns the bytes written (FFT: bytes consumed), -1 (as uint32_t) with an error. */
OA_API uint32_t OA_ChannelGetData(OA_CHANNEL handle, void* buffer, uint32_t length);

/* Drops what a playing channel has decoded ahead and not yet played, so the next sound heard is
 * fresh data from its source (what the video add-on does where it silenced a sound buffer). The
 * position stays at what was heard. */
OA_API OA_BOOL OA_ChannelFlush(OA_CHANNEL handle);

/* Links: starting, pausing or stopping one channel does the same to the linked one. */
OA_API OA_BOOL OA_ChannelSetLink(OA_CHANNEL handle, OA_CHANNEL chan);
OA_API OA_BOOL OA_ChannelRemoveLink(OA_CHANNEL handle, OA_CHANNEL chan);

/* =============================================================================================
 * Add-on ABI, version OA_ADDON_ABI_VERSION.
 *
 * An add-on is a shared object exporting
 *     const OA_ADDON* OA_AddonQuery(const OA_ADDON_HOST* host);
 * OA_PluginLoad opens it, calls OA_AddonQuery once with the host's function table and refuses
 * the add-on (OA_ERROR_VERSION) unless the returned record's abiVersion has the major number
 * (high 16 bits) of OA_ADDON_ABI_VERSION and a minor number (low 16 bits) not above it. The host
 * table stays valid until the add-on is freed; new entries are only ever appended (minor bump).
 *
 * When a file is opened, add-ons are asked in load order: for files that FFmpeg cannot read
 * and, before the library's own decoder, for files holding a video stream. streamCreate returns
 * a channel made with host->createStream (or 0 to decline).
 * ============================================================================================ */
#define OA_ADDON_ABI_VERSION 0x00010000u /* 1.0 */
#define OA_ADDON_ENTRY "OA_AddonQuery"

typedef struct OA_ADDON_FILE OA_ADDON_FILE; /* the file being opened (opaque) */

/* The functions the host calls for a channel an add-on made (all optional, may be NULL).
 * Thread: any thread of the caller of the matching library function (and the update thread for
 * position), never concurrently with `free`. Units: bytes of the channel's sample data.
 * On failure they set the library error through host->setError. */
typedef struct OA_ADDON_FUNCTIONS {
    uint32_t size;            /* sizeof(OA_ADDON_FUNCTIONS) */
    void (*free)(void* inst); /* the channel is being freed; called once, on the freeing thread */
    int64_t (*getLength)(void* inst, uint32_t mode);                /* -1 when unknown */
    int64_t (*getPosition)(void* inst, int64_t pos, uint32_t mode); /* pos: library's count */
    void (*getInfo)(void* inst, OA_CHANNELINFO* info);              /* may change ctype etc. */
    OA_BOOL (*canSetPosition)(void* inst, int64_t pos, uint32_t mode);
    int64_t (*setPosition)(void* inst, int64_t pos, uint32_t mode); /* -1 on failure */
} OA_ADDON_FUNCTIONS;

typedef struct OA_ADDON_HOST {
    uint32_t abiVersion; /* OA_ADDON_ABI_VERSION of the host */
    uint32_t size;       /* sizeof(OA_ADDON_HOST) */
    /* Sets the calling thread's library error code. */
    void (*setError)(int code);
    /* Creates a channel: a user stream when proc is a procedure, a silent stream when proc is
     * NULL, with `funcs` answering for it (funcs and inst may be NULL). */
    OA_CHANNEL(*createStream)
    (uint32_t freq, uint32_t chans, uint32_t flags, OA_STREAMPROC proc, void* user,
     const OA_ADDON_FUNCTIONS* funcs, void* inst);
    /* Name (UTF-8 path) of the file being opened; valid during streamCreate. */
    const char* (*fileName)(OA_ADDON_FILE* file);
    /* The add-on does not read the file through the host: the host closes its own copy. */
    void (*closeFile)(OA_ADDON_FILE* file);
    /* Integer samples (1: unsigned 8-bit, 2: 16-bit, 3: 24-bit, 4: 32-bit, little-endian) to
     * floats -1..1. */
    void (*intToFloat)(const void* src, float* dst, uint32_t count, uint32_t bytesPerSample);
    /* The library's own functions, so an add-on needs no link-time dependency on it. */
    uint32_t (*getVersion)(void);
    OA_BOOL (*setConfig)(uint32_t option, uint32_t value);
    uint32_t (*getConfig)(uint32_t option);
    OA_CHANNEL(*streamCreate)
    (uint32_t freq, uint32_t chans, uint32_t flags, OA_STREAMPROC proc, void* user);
    int32_t (*streamPutData)(OA_CHANNEL handle, const void* buffer, uint32_t length);
    OA_BOOL (*streamFree)(OA_CHANNEL handle);
    uint32_t (*channelGetData)(OA_CHANNEL handle, void* buffer, uint32_t length);
    uint32_t (*channelFlags)(OA_CHANNEL handle, uint32_t flags, uint32_t mask);
    OA_BOOL (*channelSetLink)(OA_CHANNEL handle, OA_CHANNEL chan);
    uint32_t (*channelIsActive)(OA_CHANNEL handle);
    OA_BOOL (*channelGetAttribute)(OA_CHANNEL handle, uint32_t attrib, float* value);
    OA_SYNC(*channelSetSync)
    (OA_CHANNEL handle, uint32_t type, uint64_t param, OA_SYNCPROC proc, void* user);
    int64_t (*channelGetPosition)(OA_CHANNEL handle, uint32_t mode);
    OA_BOOL (*channelSetPosition)(OA_CHANNEL handle, uint64_t pos, uint32_t mode);
    double (*channelBytes2Seconds)(OA_CHANNEL handle, int64_t pos);
    int64_t (*channelSeconds2Bytes)(OA_CHANNEL handle, double seconds);
    OA_BOOL (*channelFlush)(OA_CHANNEL handle);
} OA_ADDON_HOST;

typedef struct OA_ADDON {
    uint32_t abiVersion; /* OA_ADDON_ABI_VERSION the add-on was built against */
    OA_PLUGININFO info;  /* formats it declares */
    /* Tries to open `file`; returns a channel made with host->createStream, or 0.
     * Thread: the thread calling OA_StreamCreateFile. May block while opening. */
    OA_CHANNEL (*streamCreate)(OA_ADDON_FILE* file, uint32_t flags);
    /* Called once before the add-on is unloaded (may be NULL). */
    void (*unload)(void);
} OA_ADDON;

typedef const OA_ADDON* (*OA_ADDON_QUERY)(const OA_ADDON_HOST* host);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_AUDIO_H */
