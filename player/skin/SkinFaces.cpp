/*
 * Paints a skin picture as a window background and passes the box's presses and double-clicks on
 * as signals. The playlist skin also gets its default top and bottom slices from the widths of its
 * pictures.
 */
#include "skin/SkinFaces.h"

#include "skin/SkinImage.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvel::skin {

TSkinPaintBox::TSkinPaintBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSkinPaintBox::SetPicture(const QImage& picture) {
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    move(0, 0);
    resize(picture_.size());
    // window() returns the box itself when it has no parent, so only a real enclosing window is
    // resized and given the picture's shape.
    if (QWidget* w = window(); w && w != this) {
        w->resize(picture_.size());
        w->setMask(WindowRegionFromBitmap(picture_));
    }
    update();
}

void TSkinPaintBox::paintEvent(QPaintEvent*) {
    QPainter(this).drawImage(0, 0, picture_);
}

void TSkinPaintBox::mousePressEvent(QMouseEvent* e) {
    emit pressed(e);
}

void TSkinPaintBox::mouseDoubleClickEvent(QMouseEvent* e) {
    emit doubleClicked(e);
}

void PlaylistSkin::setSliceDefaults() {
    const int tw = pltop.width(), bw = plbottom.width(), bh = plbottom.height();
    top = {Slice{0, 0, 153, 28}, Slice{153, 0, 170, 28}, Slice{153, 0, 170, 28},
           Slice{153, 0, 170, 28}, Slice{317, 0, tw, 28}};
    bottom = {Slice{0, 0, 170, bh}, Slice{170, 0, 255, bh}, Slice{255, 0, bw, bh}};
}

} // namespace orvel::skin
