/* The companion library core/liborvel.so: the tag editor, the hot-keys panel, the about box, the
 * default skin's and splash screen's pictures, file lengths, and unpacking of Winamp skins.
 *
 * The player loads it by name at start-up (dlopen) and looks up the entry points below by name.
 * All calls are made on the user-interface thread. Window handles are QWidget pointers passed as
 * opaque pointers. Strings are UTF-8; a string the library stores into the caller's variable or
 * record was allocated with malloc() and belongs to the caller, who releases it with free(). */
#ifndef ORVEL_COMPANION_H
#define ORVEL_COMPANION_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ORVEL_BUILDING_COMPANION)
#define ORVEL_COMPANION_API __attribute__((visibility("default")))
#else
#define ORVEL_COMPANION_API
#endif

/* What Orvel_GetFileInfo fills in. */
typedef struct TOrvelInfo {
    char* fileName; /* set to the file name passed in (malloc'ed, the caller frees it) */
    char* text;     /* not set by the library */
    double length;  /* duration in whole seconds */
} TOrvelInfo;

/* Does nothing. */
ORVEL_COMPANION_API void ShowNotifier(int32_t kind, const char* title, const char* text);
/* Shows a new tag editor window, owned by `owner` (NULL: the active window), without blocking.
 * The file to show is the clipboard's text. */
ORVEL_COMPANION_API void ShowTagInfo(void* owner);
/* Shows a new about box owned by `owner` (NULL: the active window). */
ORVEL_COMPANION_API void ShowAbout(void* owner);
/* Builds the hot-keys panel inside `parent` and shows it. Always returns 0. */
ORVEL_COMPANION_API int32_t ShowHot(void* parent);
/* Learns a media file's length by opening it as a decoding stream of the audio library. */
ORVEL_COMPANION_API void Orvel_GetFileInfo(const char* fileName, TOrvelInfo* info);
/* Unpacks the Winamp skin archive `archive` into a fresh private folder and stores that folder's
 * path (no trailing "/") in *path, replacing (and freeing) what *path held. On any failure *path
 * is left as passed in and the reason is written to standard output as "Exception: " + message. */
ORVEL_COMPANION_API void GetWinampSkinPath(char** path, const char* archive);

/* The library's resource image: a PE resource module holding the default skin's pictures and
 * texts and the "SPLASH", "LOGO", "PREVIEW" and "PREWINAMP" pictures. Sets *data and *size to the
 * image, which stays valid while the library is loaded; returns 0 when it carries none. */
ORVEL_COMPANION_API int Orvel_GetResourceImage(const void** data, size_t* size);

typedef void (*ShowNotifierProc)(int32_t, const char*, const char*);
typedef void (*ShowTagInfoProc)(void*);
typedef void (*ShowAboutProc)(void*);
typedef int32_t (*ShowHotProc)(void*);
typedef void (*OrvelGetFileInfoProc)(const char*, TOrvelInfo*);
typedef void (*GetWinampSkinPathProc)(char**, const char*);
typedef int (*OrvelGetResourceImageProc)(const void**, size_t*);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_COMPANION_H */
