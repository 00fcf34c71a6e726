#pragma once
// Applying a skin to the four skinned windows: the default skin (a PE resource image carried by
// the companion library), a native skin file (".skn"), or a Winamp 2.x skin unpacked into a
// folder. A skin is applied in a fixed order of steps; a step that fails (a missing picture or
// text, a malformed number) stops the load with an error, and the steps done stay applied.
//
// Start-up and the settings window call, on the user-interface thread:
//   LoadDefaultSkin(targets, companionResourceImage)
//   LoadSkinFile(targets, "/path/to/skins/Name.skn")
//   LoadWinampSkin(targets, unpackFolder)          (see WinampSkin.h)
// `targets` comes from TPlayerMain::skinTargets(...). None of them throws.
#include "skin/SkinFaces.h"
#include "skin/SkinModule.h"

#include <memory>
#include <QByteArray>
#include <QColor>
#include <QString>

namespace orvel::skin {

// The interface colours of resource 101 (defaults: the default skin's).
struct InterfaceColours {
    QColor Hint1{0x67, 0x88, 0xC9};
    QColor Hint2{0x2C, 0x96, 0xED};
    QColor Menus1{0x99, 0x99, 0x99};
    QColor Menus2; // invalid: the style's own disabled colour
    QColor SpectrumBar{0x2C, 0x96, 0xED};
    QColor SpectrumPeack{0xA3, 0xD1, 0xF8};
    QColor FontColor{0x2C, 0x96, 0xED};
};

// The skin in force (one per program).
struct SkinState {
    QString currentSkinPath;                           // empty for the default skin
    std::unique_ptr<SkinResourceModule> module;        // the current native skin file
    std::unique_ptr<SkinResourceModule> defaultModule; // the companion library's image
    InterfaceColours colours;
    QImage menuPicture; // "MENU"
    int eqmove = 0;     // 0: the equalizer docks right of the main window, 1: below it
    int panowner = 1;   // 0: balance slider on the main window, else on the equalizer window
    bool showvis = true;
};
SkinState& skinState();

QString CurrentSkinPath();
// The open module of the current native skin file (nullptr for the default and Winamp skins).
const SkinResourceModule* SkinModule();

struct SkinLoadResult {
    bool ok = true;
    int step = 0;  // the step that failed (1 to 20 for native skins, 1 to 17 for Winamp ones)
    QString error; // e.g. "Resource visbmp not found"
    explicit operator bool() const { return ok; }
};

// Band sliders that a skin parks partly or wholly outside the equalizer window are hidden, so
// a band parked at -10 does not show a sliver at the window's edge.
void HideParkedBands(EqualizerFace& equalizer);

SkinLoadResult LoadDefaultSkin(SkinTargets& targets, const QByteArray& resourceImage);
SkinLoadResult LoadSkinFile(SkinTargets& targets, const QString& path);

} // namespace orvel::skin
