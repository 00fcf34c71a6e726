/* The visualization plug-in interface: shared objects named "*.svp" in plugins/ that export
 * QueryModule. The layout is the one Linux x86-64 builds of plug-ins of this family use: the
 * fields in this order with native C types (pointers 64-bit, pixels and times unsigned int), and
 * the 1540-byte data block byte-exact.
 *
 * Threads: every function of a plug-in is called on the player's user-interface thread, never
 * concurrently. A plug-in must not call back into the player. */
#ifndef ORVEL_VIS_H
#define ORVEL_VIS_H

#ifdef __cplusplus
extern "C" {
#endif

/* What a plug-in asks for (VisModuleRecord.flags). Other bits are ignored. */
#define VIS_WANT_WAVEFORM 1u /* the host fills VisFrameData.waveform */
#define VIS_WANT_SPECTRUM 2u /* the host fills VisFrameData.spectrum */
#define VIS_CLEAR_FRAME 4u   /* the host fills the frame with black before each render */

/* What render gets for one frame. Parts the host does not fill for a frame are zero. */
typedef struct VisFrameData {
    /* Playback position of the channel in milliseconds; 0 while it is not playing. */
    unsigned int timeMs;
    /* Row 0 the left channel, row 1 the right: the high byte of each 16-bit sample, 0 silence. */
    signed char waveform[2][512];
    /* Levels 0..255, lowest frequency first; both rows carry the same values. */
    unsigned char spectrum[2][256];
} VisFrameData;

/* The record QueryModule returns. It belongs to the plug-in (static storage) and stays valid
 * until the plug-in is unloaded; the host never frees or writes it. A record of version 0 ends
 * after loadSettings: the host reads shutdown and click only when version >= 1. */
typedef struct VisModuleRecord {
    unsigned int version;
    const char* name; /* display name, the menu caption */
    unsigned int flags; /* VIS_WANT_WAVEFORM | VIS_WANT_SPECTRUM | VIS_CLEAR_FRAME */
    /* Called once, after loadSettings. */
    void (*init)(void);
    /* Draws one frame. `pixels` is the top row of 32-bit pixels 0x00RRGGBB; row y starts at
     * pixels + y * pitch, pitch counted in pixels. The host's frame is stored bottom-up, so
     * pitch is minus the width: step rows by `pitch`, never assume it positive. The result is
     * ignored. Must return within a frame's time (32 ms); it runs on the user-interface thread. */
    int (*render)(unsigned int* pixels, int width, int height, int pitch, VisFrameData* data);
    /* Writes the plug-in's settings into that ini file. The host never calls it. */
    int (*saveSettings)(const char* fileName);
    /* Reads the plug-in's settings from that ini file (full path of configs/Vis.ini), before
     * init. The result is ignored. */
    int (*loadSettings)(const char* fileName);
    /* Present only when version >= 1. The host never calls shutdown. */
    int (*shutdown)(void);
    /* A left click in the frame, in frame pixels; buttons 1. Present only when version >= 1. */
    int (*click)(int x, int y, int buttons);
} VisModuleRecord;

/* The one export. Callable several times; the host calls it once when listing the plug-in and
 * once at each load. */
typedef VisModuleRecord* (*VisQueryModuleProc)(void);

#ifdef __cplusplus
}
#endif

#endif
