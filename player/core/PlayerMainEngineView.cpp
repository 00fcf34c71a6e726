/*
 * Implements the engine's view by reading and writing TPlayerMain's public controls directly. The
 * bar slider holds the position and its maximum in seconds, vsslider1 the volume, scroll the title
 * and notices, OrvelMain1 the time text, and Timer1 and Timer2 the ticks. Settings and the
 * playlist window come from the shared PlayerContext, and both references must outlive the view.
 */
#include "core/PlayerMainEngineView.h"

#include "core/PlayerContext.h"
#include "core/PlayerMain.h"
#include "playlist/window/PlaylistForm.h"
#include "skin/OrvelButton.h"
#include "skin/OrvelMain.h"
#include "skin/OrvelScroll.h"
#include "skin/OrvelSlider.h"

#include <QApplication>
#include <QMessageBox>

namespace orvel {

PlayerMainEngineView::PlayerMainEngineView(TPlayerMain& window, PlayerContext& context)
    : window_(window), context_(context) {}

void PlayerMainEngineView::SetPositionMax(int seconds) {
    // After Max changes, the present value goes through SetValue again so that the slider handles
    // it against the new maximum.
    window_.bar->Max = seconds;
    window_.bar->SetValue(window_.bar->Value);
}

int PlayerMainEngineView::PositionMax() const {
    return window_.bar->Max;
}

void PlayerMainEngineView::SetPosition(int seconds) {
    window_.bar->SetValue(seconds);
}

int PlayerMainEngineView::Position() const {
    return window_.bar->Value;
}

void PlayerMainEngineView::SetPositionVisible(bool visible) {
    window_.bar->setVisible(visible);
}

int PlayerMainEngineView::Volume() const {
    return window_.vsslider1->Value;
}

void PlayerMainEngineView::ShowTitle(const TitleTexts& texts) {
    window_.scroll->show();
    window_.scroll->SetTitle(QString::fromStdString(texts.scrollingTitle));
}

void PlayerMainEngineView::HideTitle() {
    window_.scroll->hide();
}

void PlayerMainEngineView::ShowNotice(const std::string& text) {
    window_.scroll->ShowNotice(QString::fromStdString(text));
}

// The box is modal for the user but does not block the caller: an engine operation started by
// a second instance's hand-over, a timer or a radio report returns at once, and the program can
// still end while the box is open.
void PlayerMainEngineView::ShowError(const std::string& text) {
    // WA_DeleteOnClose frees the box when it is dismissed, and its parent window frees it if the
    // window goes first.
    auto* box = new QMessageBox(QMessageBox::Critical, QApplication::applicationDisplayName(),
                                QString::fromStdString(text), QMessageBox::Ok, &window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void PlayerMainEngineView::SetTimeText(const std::string& text) {
    window_.OrvelMain1->SetProgress(QString::fromStdString(text));
}

bool PlayerMainEngineView::Counting() const {
    return context_.settings.values().counting;
}

void PlayerMainEngineView::StartTimers() {
    window_.Timer1->start();
    window_.Timer2->start();
}

void PlayerMainEngineView::StopTimers() {
    window_.Timer1->stop();
    window_.Timer2->stop();
}

// Only Timer1 is started here, and Timer2 keeps its present state.
void PlayerMainEngineView::StartPositionTimer() {
    window_.Timer1->start();
}

bool PlayerMainEngineView::MainWindowVisible() const {
    return window_.isVisible();
}

void PlayerMainEngineView::SetCaption(const std::string& text) {
    window_.setWindowTitle(QString::fromStdString(text));
}

// Sets the same window title as SetCaption, so both calls of the engine end here.
void PlayerMainEngineView::SetApplicationTitle(const std::string& text) {
    window_.setWindowTitle(QString::fromStdString(text));
}

std::uint8_t PlayerMainEngineView::PlayMode() const {
    // pmAdvance is always set, and a button whose State is 2 adds its bit: both on gives
    // pmAdvance|pmShuffle|pmRepeat.
    std::uint8_t mode = pmAdvance;
    if (window_.Shuffle->State == 2)
        mode |= pmShuffle;
    if (window_.Repeatbtn->State == 2)
        mode |= pmRepeat;
    return mode;
}

bool PlayerMainEngineView::NoSoundSelected() const {
    return context_.settings.values().device == 1; // line 1 of the device list, "No Sound"
}

void PlayerMainEngineView::RepaintPlaylist() {
    // The playlist window may not exist yet, so the repaint is skipped while the context holds
    // none.
    if (context_.playlistWindow)
        context_.playlistWindow->update();
}

} // namespace orvel
