#pragma once
// What the skin loaders dress: each skinned window hands over its named controls and the few
// pictures it paints itself. The windows own everything here; the loaders only set pictures,
// positions, sizes and colours.
#include "skin/OrvelButton.h"
#include "skin/OrvelMain.h"
#include "skin/OrvelScroll.h"
#include "skin/OrvelSlider.h"

#include <array>
#include <functional>
#include <QColor>
#include <QList>
#include <QMenu>
#include <QWidget>

namespace orvel::skin {

// A window background painted from one picture; the window takes its size and shape.
class TSkinPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TSkinPaintBox(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

signals:
    void pressed(QMouseEvent* event);
    void doubleClicked(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    QImage picture_;
};

struct MainWindowFace {
    QWidget* window = nullptr;
    TOrvelMain* OrvelMain1 = nullptr;
    TOrvelButton *Play = nullptr, *pausebtn = nullptr, *speedbutton1 = nullptr, *next = nullptr,
                 *prev = nullptr;
    TOrvelButton *Repeatbtn = nullptr, *Shuffle = nullptr, *VisBtn = nullptr;
    TOrvelButton *EkImgBtn1 = nullptr, *EkImgBtn2 = nullptr, *EkImgBtn3 = nullptr,
                 *EkImgBtn4 = nullptr, *EkImgBtn5 = nullptr, *EkImgBtn6 = nullptr,
                 *EkImgBtn7 = nullptr;
    TOrvelScroll* scroll = nullptr;
    TOrvelSlider *bar = nullptr, *vsslider1 = nullptr, *vsslider14 = nullptr;
    QList<QMenu*> menus; // the two pop-up menus
};

struct EqualizerFace {
    QWidget* window = nullptr;
    TSkinPaintBox* background = nullptr;
    std::array<TOrvelSliderVertical*, 18> bands{};
    TOrvelSliderVertical* Preamp = nullptr;
    TOrvelButton *EkImgBtn8 = nullptr, *EkImgBtn1 = nullptr;
};

// A rectangle as left, top, right, bottom (right and bottom excluded).
struct Slice {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Slice&) const = default;
};

// Everything the playlist window paints from the skin.
struct PlaylistSkin {
    QImage pltop, plbottom, plleft, plright, tabcontainer, tabbutton, pltrackbar, pltrackruler;
    std::array<Slice, 5> top{};
    std::array<Slice, 3> bottom{};
    QColor Normal{0xFF, 0xFF, 0xFF};
    QColor Current{0x8C, 0xA5, 0xD7};
    QColor NormalBG{0x1E, 0x39, 0x7B};
    QColor SelectedBG{0x67, 0x88, 0xC9};
    QString Font;
    // Distances of the four buttons' tops from the window's bottom edge; the close button's left
    // edge from the window's right edge.
    std::array<int, 4> buttonBottom{23, 23, 23, 23};
    int closeRight = 20;

    // The playlist's own slice defaults for the current pltop and plbottom.
    void setSliceDefaults();
};

struct PlaylistFace {
    QWidget* window = nullptr;
    PlaylistSkin* skin = nullptr;
    TOrvelButton *add = nullptr, *EkImgBtn2 = nullptr, *EkImgBtn1 = nullptr, *EkImgBtn3 = nullptr,
                 *EkImgBtn6 = nullptr;
    QList<QMenu*> menus;            // the six pop-up menus
    std::function<void()> relayout; // re-lays the window out (as after a resize)
};

struct VisFace {
    QWidget* window = nullptr;
    TSkinPaintBox* background = nullptr;
    TOrvelButton *VisNext = nullptr, *VisPrev = nullptr;
    QRect* frame = nullptr; // Visfl, Visft, Visfw, Visfh: left, top, right, bottom
};

// All four windows and the playing state their toggle buttons show.
struct SkinTargets {
    MainWindowFace main;
    EqualizerFace equalizer;
    PlaylistFace playlist;
    VisFace vis;
    std::function<bool()> repeatOn = [] { return false; };
    std::function<bool()> shuffleOn = [] { return false; };
    std::function<bool()> equalizerOn = [] { return false; };
};

} // namespace orvel::skin
