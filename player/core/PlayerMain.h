#pragma once
// The skinned main window: transport buttons, sliders, title and time displays, the panel.
// The controls carry the names the skins and the window's handlers use; behaviour is wired by the
// main window controller, which connects to the controls' signals (OnClick, OnChange, ...).
#include "skin/SkinFaces.h"

#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace orvel {

class TEqualizerForm;
class TPlaylistForm;
class TVis;

class TPlayerMain : public QWidget {
    Q_OBJECT
public:
    explicit TPlayerMain(QWidget* parent = nullptr);
    ~TPlayerMain() override;

    skin::TOrvelMain* OrvelMain1;
    skin::TOrvelButton *Play, *pausebtn, *speedbutton1, *next, *prev;
    skin::TOrvelButton *Repeatbtn, *Shuffle, *VisBtn;
    skin::TOrvelButton *EkImgBtn1, *EkImgBtn2, *EkImgBtn3, *EkImgBtn4, *EkImgBtn5, *EkImgBtn6,
        *EkImgBtn7;
    skin::TOrvelScroll* scroll;
    skin::TOrvelSlider *bar, *vsslider1, *vsslider14;
    QMenu* menu;          // "Mode" (hidden), "Visual Plugins", "Disable Visualizations"
    QMenu* AdvPopupMenu1; // the main menu
    QMenu* VisualPlugins;
    QTimer* Timer1; // 500 ms, created stopped
    QTimer* Timer2; // 32 ms, running

    skin::MainWindowFace skinFace();
    // The four windows as the skin loaders take them.
    skin::SkinTargets skinTargets(TEqualizerForm* equalizer, TPlaylistForm* playlist, TVis* vis);
};

} // namespace orvel
