/* The player's window-message interface, as in-process plug-ins (general-purpose plug-ins, DSP
 * and visualization plug-ins) drive it: the Winamp command identifiers and query codes, sent to
 * the main window.
 *
 * The program exports the two functions below. `window` is the main window's handle as the
 * player gave it to the plug-in (its parent window); a message to any other handle answers 0.
 *
 * Threads: the messages are handled on the player's user-interface thread, one at a time.
 * orvel_SendMessage may be called from any thread; from another thread it waits until the
 * user-interface thread has handled the message (while the player is shutting down it returns 0
 * at once). It must not be called from a thread the user-interface thread is waiting for.
 * orvel_PostMessage queues the message and returns at once; its result is lost.
 *
 * Results that are addresses (codes 211, 212 and 3034) point to text owned by the player: it
 * stays valid until the row it came from changes (or, for 3034, until the current title
 * changes), and must not be written or freed. */
#ifndef ORVEL_MESSAGES_H
#define ORVEL_MESSAGES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Messages. */
#define ORVEL_WM_COMMAND 0x0111u /* wparam: a command identifier below (low 16 bits) */
#define ORVEL_WM_USER 0x0400u    /* lparam: a code below; wparam: its argument */

/* WM_COMMAND identifiers. */
#define ORVEL_CMD_EQUALIZER 40036   /* slide the equalizer window in or out */
#define ORVEL_CMD_PLAYLIST 40040    /* show the playlist window, or close it when shown */
#define ORVEL_CMD_PREVIOUS 40044    /* previous entry */
#define ORVEL_CMD_PLAY 40045        /* the Play button; answers 1 */
#define ORVEL_CMD_PAUSE 40046       /* pause, only while playing; answers 3 */
#define ORVEL_CMD_STOP 40047        /* stop */
#define ORVEL_CMD_NEXT 40048        /* next entry */
#define ORVEL_CMD_VOLUME_UP 40058   /* volume + 2 */
#define ORVEL_CMD_VOLUME_DOWN 40059 /* volume - 2 */
#define ORVEL_CMD_FORWARD 40060     /* position + 5 seconds, then seek */
#define ORVEL_CMD_REWIND 40061      /* position - 5 seconds, then seek */

/* WM_USER codes (lparam). Results are 0 unless stated. */
#define ORVEL_IPC_GETOUTPUTTIME 105      /* position in whole seconds */
#define ORVEL_IPC_JUMPTOTIME 106         /* wparam seconds: taken when not above the length; seek */
#define ORVEL_IPC_SETVOLUME 122          /* wparam 0..100 (clamped) */
#define ORVEL_IPC_SETPANNING 123         /* wparam -100..100 (clamped); applied when it moves > 1 */
#define ORVEL_IPC_GETLISTLENGTH 124      /* rows of the shown playlist minus 1 */
#define ORVEL_IPC_GETLISTPOS 125         /* the row playing, -1 for none */
#define ORVEL_IPC_GETINFO 126            /* wparam 0: sample rate, 1: 128, 2: channel count */
#define ORVEL_IPC_GETPLAYLISTFILE 211    /* wparam row: address of its path, 0 outside the list */
#define ORVEL_IPC_GETPLAYLISTTITLE 212   /* wparam row: address of its title, 0 outside the list */
#define ORVEL_IPC_GETVOLUME 225          /* volume 0..100 */
#define ORVEL_IPC_REFRESHPLCACHE 243     /* repaint the playlist window */
#define ORVEL_IPC_GET_SHUFFLE 250        /* 1 when Shuffle is on */
#define ORVEL_IPC_GET_REPEAT 251         /* 1 when Repeat is on */
#define ORVEL_IPC_SET_SHUFFLE 252        /* turn Shuffle on (never off) */
#define ORVEL_IPC_SET_REPEAT 253         /* turn Repeat on (never off) */
#define ORVEL_IPC_GET_CURRENT_TITLE 3034 /* address of the title of the row last started */

/* Any WM_USER message: wparam 1234 brings visualization frames back into the main window's
 * panel; lparam 5000 restores a minimised or hidden player (the restore request). */
#define ORVEL_WPARAM_VIS_IN_PANEL 1234
#define ORVEL_LPARAM_RESTORE 5000

/* The player's own messages between its threads. Both carry a raw handle or address and are
 * accepted only from inside the program: sent through the functions below they answer 0. */
#define ORVEL_MSG_RADIO_STATUS 1125 /* wparam status code, lparam number or text address */
#define ORVEL_MSG_FREE_STREAM 1345  /* wparam: a stream whose fade-out ended */

/* Sends a message to `window` and answers its result (0 for an unknown window or message). */
intptr_t orvel_SendMessage(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
/* Queues a message for `window`; 1 when it was queued, 0 for an unknown window. */
int orvel_PostMessage(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam);

typedef intptr_t (*orvel_SendMessageProc)(void*, uint32_t, uintptr_t, intptr_t);
typedef int (*orvel_PostMessageProc)(void*, uint32_t, uintptr_t, intptr_t);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_MESSAGES_H */
