// Mouse, keyboard, wheel and drops on the playlist window.
#include "playlist/AddMedia.h"
#include "playlist/PlaylistSet.h"
#include "playlist/window/PlaylistForm.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QWindow>

namespace orvel {

namespace {

Qt::Edges edgesOfZone(int zone) {
    switch (zone) {
    case 0:
        return Qt::RightEdge | Qt::BottomEdge;
    case 1:
        return Qt::RightEdge;
    case 2:
        return Qt::BottomEdge;
    default:
        return {};
    }
}

Qt::CursorShape cursorOfZone(int zone) {
    switch (zone) {
    case 0:
        return Qt::SizeFDiagCursor;
    case 1:
        return Qt::SizeHorCursor;
    case 2:
        return Qt::SizeVerCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

void TPlaylistForm::userScroll(int topRow) {
    if (set_)
        set_->SetTopRowFromUser(topRow);
}

void TPlaylistForm::mousePressEvent(QMouseEvent* e) {
    const Qt::MouseButton button = e->button();
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    const QPoint pos = e->position().toPoint();
    const QPoint globalPos = e->globalPosition().toPoint();
    const PlaylistGeometry g = playlistGeometry();

    // 1. A tab: it becomes the shown playlist; the right button opens the tab menu.
    const int tabs = set_ ? set_->PlaylistCount() : static_cast<int>(tabNames.size());
    const int tab = g.tabAt(pos, tabs);
    if (tab >= 0) {
        showPlaylist(tab);
        actions.tabClosePlaylist->setEnabled(tab != 0);
        if (button == Qt::RightButton)
            tabMenu->popup(globalPos);
        return;
    }

    // 2. Any other press counts as the user's scrolling: the current entry is no longer pulled
    // into view.
    if (set_)
        userScroll(set_->TopRow());

    // 3. Ctrl (either button), Shift (left button), or both (left button) extend the selection.
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = (mods & Qt::ShiftModifier) && button == Qt::LeftButton;
    const bool inList = g.inListArea(pos);
    const int row = set_ ? g.rowAt(pos, set_->TopRow(), set_->RowCount()) : -1;
    if (ctrl || shift) {
        if (inList && set_)
            set_->SelectionClick(row, ctrl, shift);
        return;
    }

    // 4. A plain click: a row is selected (the right button then opens the row menu); outside
    // the rows the window is sized on its edges and moved elsewhere.
    if (inList) {
        if (set_)
            set_->SelectionClick(row, false, false);
        if (button == Qt::RightButton)
            openRowMenu(globalPos);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    const int zone = g.zoneAt(pos);
    if (zone >= 0)
        startSizing(zone, globalPos);
    else
        startMoving(globalPos);
}

void TPlaylistForm::applyMinimumSize(bool whileSizing) {
    // Never narrower than the top bar's picture, never lower than 116 pixels; while the user
    // sizes the window, never smaller than the main window either.
    QSize minimum(skin.pltop.width(), PlaylistGeometry::kMinimumHeight);
    if (whileSizing && services.mainWindow)
        minimum = minimum.expandedTo(services.mainWindow->size());
    setMinimumSize(minimum);
}

void TPlaylistForm::startSizing(int zone, const QPoint& globalPos) {
    pressGlobal_ = globalPos;
    pressGeometry_ = geometry();
    applyMinimumSize(true);
    if (QWindow* w = windowHandle(); w && w->startSystemResize(edgesOfZone(zone)))
        return;
    // No sizing drag from the window system (no window manager): sized by hand.
    sizingZone_ = zone;
}

void TPlaylistForm::startMoving(const QPoint& globalPos) {
    FormMagnet1->startMove(globalPos);
}

void TPlaylistForm::mouseMoveEvent(QMouseEvent* e) {
    const QPoint globalPos = e->globalPosition().toPoint();
    const QPoint delta = globalPos - pressGlobal_;
    if (sizingZone_ >= 0 && (e->buttons() & Qt::LeftButton)) {
        const Qt::Edges edges = edgesOfZone(sizingZone_);
        QSize size = pressGeometry_.size();
        if (edges & Qt::RightEdge)
            size.setWidth(size.width() + delta.x());
        if (edges & Qt::BottomEdge)
            size.setHeight(size.height() + delta.y());
        resize(size.expandedTo(minimumSize()));
        return;
    }
    if (e->buttons() == Qt::NoButton)
        setCursor(cursorOfZone(playlistGeometry().zoneAt(e->position().toPoint())));
}

void TPlaylistForm::mouseReleaseEvent(QMouseEvent*) {
    if (sizingZone_ >= 0)
        applyMinimumSize(false);
    sizingZone_ = -1;
    unsetCursor();
}

void TPlaylistForm::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !set_)
        return;
    const QPoint pos = e->position().toPoint();
    const PlaylistGeometry g = playlistGeometry();
    set_->PlayFromPointer(g.rowAt(pos, set_->TopRow(), set_->RowCount()), g.inListArea(pos));
}

bool TPlaylistForm::paintDblClick() {
    if (!set_)
        return false;
    const QPoint pos = mapFromGlobal(QCursor::pos());
    const PlaylistGeometry g = playlistGeometry();
    // A hidden window has no rows under the pointer.
    const bool inList = isVisible() && g.inListArea(pos);
    return set_->PlayFromPointer(inList ? g.rowAt(pos, set_->TopRow(), set_->RowCount()) : -1,
                                 inList);
}

void TPlaylistForm::keyPressEvent(QKeyEvent* e) {
    if (!set_) {
        QWidget::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        set_->PlayFirstSelected();
        break;
    case Qt::Key_Up:
        if (set_->SelectPrevious() >= 0)
            userScroll(set_->FirstSelected());
        break;
    case Qt::Key_Down:
        if (set_->SelectNext() >= 0)
            userScroll(set_->TopRow() + 1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (services.seekBy)
            services.seekBy(e->key() == Qt::Key_Left ? -5 : 5);
        break;
    case Qt::Key_Delete:
        set_->RemoveSelected();
        break;
    case Qt::Key_F2:
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

void TPlaylistForm::wheelEvent(QWheelEvent* e) {
    if (!set_)
        return;
    // One notch (120) moves four rows: down scrolls towards the end.
    wheelRemainder_ += e->angleDelta().y();
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    if (notches != 0)
        userScroll(set_->TopRow() - 4 * notches);
    e->accept();
}

void TPlaylistForm::dragEnterEvent(QDragEnterEvent* e) {
    if (set_ && e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TPlaylistForm::dragMoveEvent(QDragMoveEvent* e) {
    if (set_ && e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TPlaylistForm::dropEvent(QDropEvent* e) {
    if (!set_ || !e->mimeData()->hasUrls())
        return;
    std::vector<std::string> items;
    for (const QUrl& url : e->mimeData()->urls()) {
        const QString item = url.isLocalFile() ? url.toLocalFile() : url.toString();
        if (!item.isEmpty())
            items.push_back(item.toStdString());
    }
    e->acceptProposedAction();
    playlist::DropFiles(*set_, items,
                        [this](const std::string& folder) { return processPendingEvents(folder); });
}

bool TPlaylistForm::processPendingEvents(const std::string&) {
    // A long folder scan keeps the windows painted; the user's input waits until it is done.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

} // namespace orvel
