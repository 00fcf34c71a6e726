#pragma once
// The skinned playlist window: its frame painted from the skin's playlist pictures, the tab strip,
// the scroll bar and the five buttons, and the pop-up menus. Rows, selection and the menus'
// actions belong to the playlist window's controller, which draws rows through paintRows.
#include "playlist/window/PLScrollBar.h"
#include "skin/SkinFaces.h"

#include <functional>
#include <QImage>
#include <QMenu>
#include <QWidget>

namespace orvel {

class TPlaylistForm : public QWidget {
    Q_OBJECT
public:
    explicit TPlaylistForm(QWidget* parent = nullptr);
    ~TPlaylistForm() override;

    skin::PlaylistSkin skin;
    skin::TOrvelButton *add, *EkImgBtn2, *EkImgBtn1, *EkImgBtn3, *EkImgBtn6;
    TPLScrollBar* scrollBar;
    QMenu *addMenu, *removeMenu, *selectionMenu, *optionsMenu, *rowMenu, *tabMenu;
    QStringList tabNames{QStringLiteral("Default")};
    int currentTab = 0;

    // Extra drawing into the off-screen picture after the frame (the rows), and the picture.
    std::function<void(QImage&)> paintRows;
    const QImage& offscreen() const { return offscreen_; }

    // Lays the buttons and the scroll bar out for the current size and repaints.
    void relayout();
    skin::PlaylistFace skinFace();

    // Geometry of the frame pieces (for the controller): heights of top and bottom, widths of
    // the borders and the scroll bar, height of the tab strip.
    int T() const { return skin.pltop.height(); }
    int B() const { return skin.plbottom.height(); }
    int L() const { return skin.plleft.width(); }
    int R() const { return skin.plright.width(); }
    int S() const { return skin.pltrackruler.width(); }
    int C() const { return skin.tabcontainer.height(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void render();
    void drawTabs(QImage& img);

    QImage offscreen_;
};

} // namespace orvel
