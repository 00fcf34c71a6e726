/*
 * The video add-on (core/libvexom.so): plays video files, video URLs and DVDs on FFmpeg and hands
 * their sound to the audio library (orvel/audio.h) as ordinary channels, so volume, effects,
 * visualization and end-of-track handling act on video sound as on any song.
 *
 * Two faces:
 * - an add-on of the audio library (OA_AddonQuery, and the older entry BASSplugin): once the
 *   player has loaded core/libvexom.so with OA_PluginLoad, OA_StreamCreateFile opens a file that
 *   holds a picture through this library and returns a channel whose sound comes from it;
 * - the VEXOM_ functions below, for what the audio library does not know: the picture's window,
 *   picture options, the pipeline's stages, DVD navigation, transcoding and capture.
 *
 * Handles
 * - A video stream's handle is an audio-library channel handle: the output channel its sound
 *   plays through. A source with a picture but no sound gets a silent 44100 Hz stereo channel
 *   that runs until the picture ends. Freeing the channel in the audio library (OA_StreamFree)
 *   frees the stream, and VEXOM_StreamFree frees the channel.
 * - At most VEXOM_MAX_STREAMS streams live at once (a table of 40 slots, the lowest free slot is
 *   taken); a 41st creation gives 0.
 * - A DVD stream is published the same way: its sound plays through an output channel of its
 *   own, and that channel's handle is the DVD stream's handle for every export (the DVD calls
 *   only accept handles of DVD streams).
 * - Encoders and recordings have their own table of VEXOM_MAX_ENCODERS slots; their handles
 *   are 1..21.
 *
 * Errors: a process-wide last-error code read with VEXOM_ErrorGetCode (VEXOM_OK when the last
 * graph operation that reports success succeeded; VEXOM_ERROR_* otherwise). Nothing resets it.
 *
 * Windows: a "window" is a QWidget* passed as an opaque pointer. The picture is drawn by a child
 * widget created inside it, which follows VEXOM_ChannelResizeWindow. Calls that take a window
 * must come on that window's thread (the Qt GUI thread).
 *
 * Threads
 * - Every VEXOM_ function is meant for the application's GUI thread, which creates the streams;
 *   none of them waits for that thread, so a worker thread may call the ones that take no window
 *   (they serialise on the stream table). VEXOM_ChannelSetPosition waits (at most 5 s) until the
 *   source has found its landing frame.
 * - Inside a stream run a demultiplexing thread, one decoding thread per elementary stream and
 *   a presenting thread that shows each picture when the output channel's position reaches it.
 *   Callbacks of this interface run on the thread that called the function taking them.
 *
 * Text is UTF-8 unless VEXOM_UNICODE says otherwise.
 */
#ifndef ORVEL_VEXOM_H
#define ORVEL_VEXOM_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ORVEL_VEXOM_BUILDING)
#define VEXOM_API __attribute__((visibility("default")))
#else
#define VEXOM_API
#endif

typedef uint32_t VEXOM_HANDLE; /* an audio-library channel handle */
typedef int VEXOM_BOOL;

#define VEXOM_MAX_STREAMS 40
#define VEXOM_MAX_PLUGINS 20
#define VEXOM_MAX_ENCODERS 21

/* ---- error codes (VEXOM_ErrorGetCode) ---------------------------------------------------- */
#define VEXOM_OK 104
#define VEXOM_ERROR_OPEN 106          /* opening a file or URL failed */
#define VEXOM_ERROR_DVD_ROOTMENU 107  /* showing the DVD root menu failed */
#define VEXOM_ERROR_DVD_NEXT 108      /* moving to the next chapter failed */
#define VEXOM_ERROR_DVD_PREV 109      /* moving to the previous chapter failed */
#define VEXOM_ERROR_DVD_TITLEMENU 110 /* showing the DVD title menu failed */
#define VEXOM_ERROR_GRAPH 111         /* building the pipeline (or the DVD pipeline) failed */
#define VEXOM_ERROR_DVD_BUILDER 112   /* the DVD could not be opened at all */
/* No stream has the given handle. VEXOM_ChannelSetPosition, VEXOM_ChannelSetWindow,
 * VEXOM_ChannelResizeWindow, VEXOM_ChannelSetFullscreen, VEXOM_ChannelGetInfo,
 * VEXOM_ChannelGetConnectedFilters and VEXOM_ShowFilterPropertyPage also leave this code after
 * a successful run (callers test their results, not the code). */
#define VEXOM_ERROR_HANDLE 113
#define VEXOM_ERROR_DVD_REGION 115 /* the disc refused to play (region or copy protection) */

/* ---- stream flags (VEXOM_StreamCreateFile and friends) ----------------------------------- */
/* The audio library's OA_SAMPLE_FLOAT, OA_STREAM_DECODE and OA_STREAM_AUTOFREE apply to the
 * output channel; VEXOM_UNICODE says the name is a wchar_t text. Sound with more than 16 bits
 * per sample always gives a float channel. */
#define VEXOM_UNICODE 0x80000000u

/* ---- the audio library's add-on face ------------------------------------------------------ */
#define VEXOM_CTYPE 0x10666u /* OA_CHANNELINFO.ctype of video channels */
#define VEXOM_FORMAT_NAME "Video Files"
#define VEXOM_FORMAT_EXTS "*.avi;*.mpg;*.mpeg;*.divx;*.wmv;*.xvid;*.mp4;*.mkv"

/* The older add-on entry: face 0 gives the OA_PLUGININFO describing the one format above,
 * face 1 the stream-creation function (OA_CHANNEL (*)(OA_ADDON_FILE* file, uint32_t flags)),
 * any other face NULL. The audio library itself loads add-ons through OA_AddonQuery. */
VEXOM_API const void* BASSplugin(uint32_t face);

/* ---- life cycle ----------------------------------------------------------------------------- */
/* Opens the audio library's default output at 44100 Hz (OA_Init(-1, 44100, 0, window, NULL)) and
 * returns its result. The player opens the output itself and does not call this. */
VEXOM_API VEXOM_BOOL VEXOM_Init(void* window);
/* Frees every stream (their channels, threads and windows) and empties the table; returns 1. */
VEXOM_API VEXOM_BOOL VEXOM_Free(void);

/* ---- streams ------------------------------------------------------------------------------- */
/* Opens a file into a new stream: error VEXOM_OK and its handle, or VEXOM_ERROR_OPEN and 0 (no
 * slot is kept for a stream that could not be built). A file whose picture cannot be decoded but
 * whose sound can plays as sound only. Blocks while the file is opened and probed. */
VEXOM_API VEXOM_HANDLE VEXOM_StreamCreateFile(const void* file, uint32_t flags);
/* The same for a URL (http, https, rtsp, ...): picture and sound, buffering from the start.
 * Connecting and every read are bounded by the audio library's network timeout
 * (OA_CONFIG_NET_TIMEOUT); a server that stalls gives 0 within it (within twice the timeout while
 * the stream is probed). */
VEXOM_API VEXOM_HANDLE VEXOM_StreamCreateURL(const char* url, uint32_t flags);
/* One stream from `count` files (1..9) whose pictures are mixed in one window (VMR9 renderer
 * mode; see VEXOM_MIX_ChanOptions). The first file that has sound gives the sound. The error
 * code is set after each file; the stream is made when at least one of them opens. */
VEXOM_API VEXOM_HANDLE VEXOM_MIX_StreamCreateFile(const char* const* files, uint32_t count,
                                                  uint32_t flags);
/* Not provided: always 0 with VEXOM_ERROR_OPEN. */
VEXOM_API VEXOM_HANDLE VEXOM_StreamCreateFileMem(const void* memory, uint64_t length,
                                                 uint32_t flags);
/* Opens the DVD set with VEXOM_DVDSetDevice and switches the renderer mode to VMR9 for good
 * (for this and later streams). 0 with VEXOM_ERROR_DVD_BUILDER when the disc cannot be opened,
 * VEXOM_ERROR_DVD_REGION when it refuses to play, VEXOM_ERROR_GRAPH when its streams cannot be
 * decoded. */
VEXOM_API VEXOM_HANDLE VEXOM_StreamCreateDVD(void);
/* The drive, VIDEO_TS folder (or its parent) or disc image VEXOM_StreamCreateDVD opens. The
 * default is $ORVEL_DVD_DEVICE, else "/dev/dvd". The text is copied. */
VEXOM_API VEXOM_BOOL VEXOM_DVDSetDevice(const char* device);
/* Stops the stream, frees its channel, threads and windows, empties its slot; 1, or 0 with
 * VEXOM_ERROR_HANDLE. */
VEXOM_API VEXOM_BOOL VEXOM_StreamFree(VEXOM_HANDLE handle);

/* Play and pause act on the output channel (the pipeline follows it: a paused channel stops
 * pulling sound, and the picture waits with it). 1 when it plays (is paused) afterwards. */
VEXOM_API VEXOM_BOOL VEXOM_ChannelPlay(VEXOM_HANDLE handle);
VEXOM_API VEXOM_BOOL VEXOM_ChannelPause(VEXOM_HANDLE handle);
/* Stops the output channel; 1 (0 for an unknown handle). */
VEXOM_API VEXOM_BOOL VEXOM_ChannelStop(VEXOM_HANDLE handle);
/* Length and position in whole seconds (truncated); 0 when unknown, 0 with VEXOM_ERROR_HANDLE
 * for an unknown handle. The position is the one being heard. */
VEXOM_API int64_t VEXOM_ChannelGetLength(VEXOM_HANDLE handle);
VEXOM_API int64_t VEXOM_ChannelGetPosition(VEXOM_HANDLE handle);
/* Seeks to the key frame nearest `seconds`; returns once the landing frame is known (bounded),
 * so VEXOM_ChannelGetPosition then gives the key frame's whole seconds. */
VEXOM_API VEXOM_BOOL VEXOM_ChannelSetPosition(VEXOM_HANDLE handle, uint64_t seconds);

typedef struct VEXOM_INFO {
    double avgTimePerFrame; /* seconds; 0 when unknown */
    int32_t height;         /* picture size in pixels, 0 without a picture */
    int32_t width;
} VEXOM_INFO;
VEXOM_API VEXOM_BOOL VEXOM_ChannelGetInfo(VEXOM_HANDLE handle, VEXOM_INFO* info);

/* The stream's (first) FFmpeg AVFormatContext*, not to be closed or used on another thread while
 * the stream plays; NULL for an unknown handle. */
VEXOM_API void* VEXOM_GetGraph(VEXOM_HANDLE handle);

/* What the presenting thread has done, for tools and tests. */
typedef struct VEXOM_STATS {
    uint64_t framesShown;   /* pictures converted and handed to the windows */
    uint64_t framesDropped; /* decoded pictures never shown (late, or replaced before drawn) */
    double shownTime;       /* stream time of the picture shown now, seconds; -1 before any */
    double clockTime;       /* the output channel's position the last time it was looked at */
    uint32_t playing;       /* 1 while the output channel plays */
} VEXOM_STATS;
VEXOM_API VEXOM_BOOL VEXOM_ChannelGetStats(VEXOM_HANDLE handle, VEXOM_STATS* stats);

/* ---- windows and picture ------------------------------------------------------------------- */
/* Shows the picture in `window` (a QWidget*), filling it; NULL keeps the picture hidden. */
VEXOM_API VEXOM_BOOL VEXOM_ChannelSetWindow(VEXOM_HANDLE handle, void* window);
/* Moves and sizes the picture within its window; 0 for a stream without a picture. */
VEXOM_API VEXOM_BOOL VEXOM_ChannelResizeWindow(VEXOM_HANDLE handle, int left, int top, int width,
                                               int height);
/* The picture fills the screen (on != 0) or goes back into its window. */
VEXOM_API VEXOM_BOOL VEXOM_ChannelSetFullscreen(VEXOM_HANDLE handle, VEXOM_BOOL on);
/* Default renderer mode only: shows the picture in a further window as well. 1, 0 on failure,
 * -1 in the other renderer modes. */
VEXOM_API int VEXOM_ChannelAddWindow(VEXOM_HANDLE handle, void* window);
/* Text overlay (VMR9 mode): text, its top-left position in picture pixels and colour; draws it
 * at once. The text is copied. */
VEXOM_API VEXOM_BOOL VEXOM_ChannelSetTextOverlay(VEXOM_HANDLE handle, const char* text, float x,
                                                 float y, int red, int green, int blue);

/* VEXOM_ChannelSetOption options. */
#define VEXOM_OPTION_RATE 1             /* value: frequency in Hz; rate := value / source rate */
#define VEXOM_OPTION_OVERLAY 1002       /* value >= 1 shows the text overlay, 0 hides it */
#define VEXOM_OPTION_OVERLAY_TEXT 1003  /* pointer: the overlay text (copied) */
#define VEXOM_OPTION_OVERLAY_PLACE 1004 /* pointer: VEXOM_OVERLAY_PLACEMENT */
#define VEXOM_OPTION_PITCH 1007         /* value: pitch shift in semitones (tempo path) */
#define VEXOM_OPTION_MASTER 1009        /* value: a channel whose pause/stop pauses this stream */
#define VEXOM_OPTION_ASPECT 1012        /* value: VEXOM_ASPECT_* */
#define VEXOM_OPTION_SAVE_PICTURE                                                                  \
    1013                         /* pointer: file name (.png, else BMP), written atomically        \
                                  */
#define VEXOM_OPTION_COLORS 1014 /* pointer: VEXOM_COLORCONTROLS */
#define VEXOM_OPTION_TEMPO 1015  /* value: rate changes keep the pitch (1) or not (0) */

#define VEXOM_ASPECT_LETTERBOX 1010 /* the whole picture, black bars around it (the default) */
#define VEXOM_ASPECT_FILL 1011      /* overlay mode: crop to fill; VMR9 mode: stretch to fill */

/* Brightness, contrast, hue and saturation, in this order (the player's ranges: hue -180..180,
 * contrast 0..128 (64 neutral), brightness -128..128, saturation 0..128 (64 neutral)). The
 * overlay-mixer mode applies all four, the VMR9 mode brightness and hue, the default mode none. */
typedef struct VEXOM_COLORCONTROLS {
    int32_t hue;
    int32_t contrast;
    int32_t brightness;
    int32_t saturation;
} VEXOM_COLORCONTROLS;

/* Option 1004: position in picture pixels and colour (each colour in the low byte of its word). */
typedef struct VEXOM_OVERLAY_PLACEMENT {
    int32_t x;
    int32_t y;
    uint8_t red, reserved1[3];
    uint8_t green, reserved2[3];
    uint8_t blue, reserved3[3];
} VEXOM_OVERLAY_PLACEMENT;

/* Returns 1 when the option was taken, 0 when it does not apply (unknown handle or option, or a
 * renderer mode the option does not act in). Option 1 returns whether the rate was set. */
VEXOM_API VEXOM_BOOL VEXOM_ChannelSetOption(VEXOM_HANDLE handle, int option, uint32_t value,
                                            void* pointer);

/* Mixed pictures (a VEXOM_MIX_StreamCreateFile stream in VMR9 mode):
 *   VEXOM_MIX_RECT  (handle, 2000, stream, unused, left, top, right, bottom, unused): the picture
 *                   of `stream` (0-based) fills that rectangle, in pixels of the first picture;
 *   VEXOM_MIX_ALPHA (handle, 2001, stream, alpha 0..100, ...): its opacity (above 100: nothing).
 * Returns 1. */
#define VEXOM_MIX_RECT 2000
#define VEXOM_MIX_ALPHA 2001
VEXOM_API VEXOM_BOOL VEXOM_MIX_ChanOptions(VEXOM_HANDLE handle, int option, int stream, int value,
                                           int left, int top, int right, int bottom, int reserved);

/* ---- the pipeline's stages ------------------------------------------------------------------ */
/* Called once per stage, in order: (0, its name, 1 when it has options to show else 0, 0).
 * Thread: the caller's, before VEXOM_ChannelGetConnectedFilters returns. */
typedef void (*VEXOM_FILTERPROC)(int reserved1, const char* name, int hasPages, int reserved2);
/* Lists the stages of the stream's pipeline ("File Source", the decoders, the renderers, "VEXOM
 * AUDIO RENDERER"); `user` is not passed on. Returns 1. */
VEXOM_API VEXOM_BOOL VEXOM_ChannelGetConnectedFilters(VEXOM_HANDLE handle, VEXOM_FILTERPROC proc,
                                                      void* user);
/* Opens the options dialog of stage `index` (0-based, the order above), built from that stage's
 * FFmpeg options, over `parent` (a QWidget*, may be NULL). Returns at once; the dialog is
 * window-modal and frees itself when closed. Returns 1 when a dialog opened. */
VEXOM_API VEXOM_BOOL VEXOM_ShowFilterPropertyPage(VEXOM_HANDLE handle, int index, void* parent);

/* Decoder plug-ins. FFmpeg's decoders are built into this library; the table keeps what callers
 * register (at most 20 rows) and new pipelines list the rows that took part (none do today).
 * With a non-zero class id the library must export DllGetClassObject; with a zero class id it
 * must export VEXOM_PlgSDK, which returns a VEXOM_PLGSDK block (one row per entry). Returns 1, or
 * 0 when the library cannot be loaded, lacks the entry, or the table is full. */
typedef int (*VEXOM_CLASSOBJECTPROC)(const void* clsid, const void* iid, void** object);
typedef struct VEXOM_PLGENTRY {
    const wchar_t* name;
    uint8_t clsid[16];
    VEXOM_CLASSOBJECTPROC getClassObject;
} VEXOM_PLGENTRY;
typedef struct VEXOM_PLGSDK {
    VEXOM_PLGENTRY entries[VEXOM_MAX_PLUGINS];
    int32_t count;
} VEXOM_PLGSDK;
typedef const VEXOM_PLGSDK* (*VEXOM_PLGSDKPROC)(void);
VEXOM_API VEXOM_BOOL VEXOM_LoadPlugin(const char* file, uint32_t clsid1, uint32_t clsid2,
                                      uint32_t clsid3, uint32_t clsid4, const wchar_t* name);
VEXOM_API VEXOM_BOOL VEXOM_LoadPluginVB(const char* file);

/* ---- settings ---------------------------------------------------------------------------------
 */
#define VEXOM_CONFIG_DEFAULT_WINDOW 95 /* value: a QWidget* for pictures of later streams */
#define VEXOM_CONFIG_RENDERER 96       /* value: VEXOM_RENDERER_*; applies to later streams */
#define VEXOM_CONFIG_VIDEO_OUTPUT 1001 /* value 0: later streams decode no picture */
#define VEXOM_RENDERER_DEFAULT 97      /* plain picture */
#define VEXOM_RENDERER_OVERLAY 98      /* aspect ratio and all colour controls */
#define VEXOM_RENDERER_VMR9 99         /* brightness and hue, text overlay, mixed pictures */
/* Always returns 1; options other than those above change nothing. */
VEXOM_API VEXOM_BOOL VEXOM_SetConfig(int option, intptr_t value);
VEXOM_API int VEXOM_ErrorGetCode(void);

/* ---- DVD ----------------------------------------------------------------------------------------
 */
#define VEXOM_DVD_TITLEMENU 100
#define VEXOM_DVD_ROOTMENU 101
#define VEXOM_DVD_NEXTCHAPTER 102
#define VEXOM_DVD_PREVCHAPTER 103
/* DVD streams only; error VEXOM_OK, or the option's own code (110, 107, 108, 109) on failure. */
VEXOM_API VEXOM_BOOL VEXOM_DVDSetOption(VEXOM_HANDLE handle, int option);

#define VEXOM_DVD_DOMAIN_TITLE 1     /* playing a title */
#define VEXOM_DVD_DOMAIN_TITLEMENU 2 /* the disc's title menu (video manager menu) */
#define VEXOM_DVD_DOMAIN_MENU 3      /* a title set's menu (root menu and others) */
#define VEXOM_DVD_DOMAIN_OTHER 0     /* first play, stopped */
typedef struct VEXOM_DVDLOCATION {
    int32_t domain;
    int32_t title;   /* 1.. in the title domain, else 0 */
    int32_t chapter; /* 1.. in the title domain, else 0 */
} VEXOM_DVDLOCATION;
/* Where the disc is now (after the last navigation the pipeline has carried out). */
VEXOM_API VEXOM_BOOL VEXOM_DVDGetLocation(VEXOM_HANDLE handle, VEXOM_DVDLOCATION* location);

/* ---- transcoding and capture -------------------------------------------------------------------
 */
#define VEXOM_CODECS_VIDEO 3000
#define VEXOM_CODECS_AUDIO 3001
#define VEXOM_ENCODER_VIDEO 3002 /* VEXOM_Encode_SetEncoder: index into the video list */
#define VEXOM_ENCODER_AUDIO 3003 /* ... into the audio list */
#define VEXOM_DEVICES_AUDIO 5000 /* audio capture devices (PulseAudio sources, ALSA) */
#define VEXOM_DEVICES_VIDEO 5001 /* video inputs (the X display, V4L2 devices) */

/* Thread: the caller's, before the listing function returns. */
typedef void (*VEXOM_CODECPROC)(const char* name);
typedef void (*VEXOM_DEVICEPROC)(const char* name, void* user);

/* FFmpeg's video (3000) or audio (3001) encoders by name, in FFmpeg's order; returns the count,
 * -1 for another kind. proc may be NULL. */
VEXOM_API int VEXOM_Encode_GetCodecs(int kind, VEXOM_CODECPROC proc);
/* Each audio encoder with each sample format it takes ("aac fltp"); returns the count. */
VEXOM_API int VEXOM_Encode_GetProfiles(VEXOM_DEVICEPROC proc, void* user);
/* Capture devices of one kind; each name is what VEXOM_RecordStart takes ("pulse:<source>",
 * "alsa:default", "x11grab::0.0", "v4l2:/dev/video0"). Returns the count, -1 for another kind. */
VEXOM_API int VEXOM_Record_GetDevices(int kind, VEXOM_DEVICEPROC proc, void* user);

/* A transcoding job from `source` to `target` (its container chosen by the target's extension,
 * codecs by default those of the container). Returns the job's handle (1..21) or 0. */
VEXOM_API int VEXOM_Encode_StreamCreate(const char* source, const char* target);
/* Chooses the encoder by its index in VEXOM_Encode_GetCodecs' list; before VEXOM_Encode_Start. */
VEXOM_API VEXOM_BOOL VEXOM_Encode_SetEncoder(int encoder, int which, int index);
/* Starts the job on a thread of its own. */
VEXOM_API VEXOM_BOOL VEXOM_Encode_Start(int encoder);
/* Transcoding: percent done, 0..100 (100 once finished). Recording: whole seconds recorded.
 * -1 for an unknown handle. */
VEXOM_API int VEXOM_Encode_GetPosition(int encoder);
/* Stops the job (a transcode that has not finished stops where it is), finishes the file and
 * frees the handle. 1 when the file was written completely up to where it stopped. */
VEXOM_API VEXOM_BOOL VEXOM_Encode_Stop(int encoder);
/* Records from a video device and/or an audio device (either may be NULL or "") into `target`
 * until VEXOM_Encode_Stop. Returns the job's handle (1..21), already running, or 0. */
VEXOM_API int VEXOM_RecordStart(const char* videoDevice, const char* audioDevice,
                                const char* target);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_VEXOM_H */
