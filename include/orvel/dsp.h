/* The DSP plug-in interface: shared objects named "dsp_*.so" in plugins/ that export
 * winampDSPGetHeader2. The records keep the field order of the Winamp 2 DSP plug-in family with
 * native C types (pointers 64-bit, int 32-bit), so a plug-in of that family rebuilt for Linux
 * x86-64 loads unchanged.
 *
 * Loading: the player opens each file, calls winampDSPGetHeader2 once and keeps the plug-in when
 * the header's version is DSP_HDRVER and getModule(0) gives a module. Plug-ins stay loaded until
 * the player ends.
 *
 * Threads
 * - getModule, Init, Config and Quit are called on the player's user-interface thread. Config
 *   may show a window of its own (modal or not) and return at once or when it closes.
 * - ModifySamples is called on the audio library's mixing thread (for offline rendering, on the
 *   thread that pulls the sound), never concurrently with itself for one stream, but it may run
 *   while Config runs on the user-interface thread: settings that Config changes must be handed
 *   over safely (atomics). It must not block, wait for another thread, or take long: it holds up
 *   the sound of every stream.
 * - The player removes the plug-in's hook from every stream before it calls Quit, so
 *   ModifySamples is never called after Quit has begun, nor before Init has returned.
 * - A plug-in must not call into the player. */
#ifndef ORVEL_DSP_H
#define ORVEL_DSP_H

#ifdef __cplusplus
extern "C" {
#endif

/* The header version this player accepts. */
#define DSP_HDRVER 0x20

/* The export's name. */
#define WINAMP_DSP_GET_HEADER "winampDSPGetHeader2"

typedef struct winampDSPModule {
    /* The module's name, shown nowhere but in the plug-in's own windows. */
    char* description;
    /* Filled in by the player before Init: the owner window for the plug-in's windows (an
     * opaque QWidget* of the main window; it may be given to toolkits that take a parent
     * window id only through the player, so most plug-ins leave it alone) and the handle that
     * dlopen gave for the plug-in file. */
    void* hwndParent;
    void* hDllInstance;
    /* Shows the module's configuration. */
    void (*Config)(struct winampDSPModule* this_mod);
    /* Starts the module; 0 on success. The player does not run a module whose Init failed. */
    int (*Init)(struct winampDSPModule* this_mod);
    /* Edits `numsamples` sample frames in place: interleaved signed 16-bit samples (bps 16) with
     * `nch` channels at `srate` Hz. The buffer has room for twice as many frames; the player
     * keeps the block's length whatever the count returned (return numsamples). */
    int (*ModifySamples)(struct winampDSPModule* this_mod, short int* samples, int numsamples,
                         int bps, int nch, int srate);
    /* Stops the module. */
    void (*Quit)(struct winampDSPModule* this_mod);
    /* The plug-in's own. */
    void* userData;
} winampDSPModule;

typedef struct winampDSPHeader {
    int version; /* DSP_HDRVER */
    /* The plug-in's name, the line shown in the DSP manager's list. */
    char* description;
    /* Module `which` (0, 1, ...), or NULL past the last one. */
    winampDSPModule* (*getModule)(int which);
} winampDSPHeader;

/* The one export. */
typedef winampDSPHeader* (*winampDSPGetHeaderType)(void);

#ifdef __cplusplus
}
#endif

#endif
