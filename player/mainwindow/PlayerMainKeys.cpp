// The player's keys, wherever the focus is among its windows, and the mouse wheel.
#include "mainwindow/PlayerMain.h"
#include "playlist/window/PlaylistForm.h"
#include "sound/EqualizerForm.h"
#include "vis/VisForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

namespace orvel {

// Every key press of the application passes here before it reaches its window.
class KeyFilter : public QObject {
public:
    explicit KeyFilter(TPlayerMain* main) : QObject(main), main_(main) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shortcuts with Ctrl, Alt or the logo key, and keys for an open menu, are not ours.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
            return false;
        QWidget* active = QApplication::activeWindow();
        if (!active)
            return false;
        return main_->handleKey(key->key(), key->modifiers() & Qt::KeypadModifier, active);
    }

private:
    TPlayerMain* main_;
};

void TPlayerMain::installKeyFilter() {
    if (!keyFilter_)
        keyFilter_ = new KeyFilter(this);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(keyFilter_);
}

void TPlayerMain::removeKeyFilter() {
    if (QCoreApplication* app = QCoreApplication::instance(); app && keyFilter_)
        app->removeEventFilter(keyFilter_);
}

bool TPlayerMain::handleKey(int key, bool keypad, QWidget* active) {
    // The equalizer and visualization windows give their keys to the main window.
    if (active == links_.equalizerWindow || active == links_.visWindow) {
        activateWindow();
        active = this;
    }
    const bool mainActive = active == this;
    QWidget* video = hooks_.videoWindow ? hooks_.videoWindow() : nullptr;
    if (!mainActive && active != links_.playlistWindow && !(video && active == video))
        return false;
    switch (key) {
    case Qt::Key_Z:
    case Qt::Key_A:
        prevClick();
        return true;
    case Qt::Key_X:
        PlayClick();
        return true;
    case Qt::Key_C:
        pausebtnClick();
        return true;
    case Qt::Key_V:
        speedbutton1Click();
        return true;
    case Qt::Key_B:
        nextClick();
        return true;
    case Qt::Key_4:
    case Qt::Key_6:
        if (!keypad)
            return false;
        key == Qt::Key_4 ? prevClick() : nextClick();
        return true;
    case Qt::Key_J:
        SearchforFiles1Click();
        return true;
    case Qt::Key_F1:
        About1Click();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!mainActive)
            return false; // the playlist window seeks with these keys itself
        SeekBy(key == Qt::Key_Left ? -5 : 5);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!mainActive)
            return false;
        ChangeVolume(vsslider1->Value + (key == Qt::Key_Up ? 3 : -3));
        return true;
    default:
        return false;
    }
}

void TPlayerMain::wheelEvent(QWheelEvent* e) {
    // One notch (120) moves the volume by 2.
    wheelRemainder_ += e->angleDelta().y();
    for (; wheelRemainder_ >= 120; wheelRemainder_ -= 120)
        FormMouseWheelUp();
    for (; wheelRemainder_ <= -120; wheelRemainder_ += 120)
        FormMouseWheelDown();
    e->accept();
}

} // namespace orvel
