#include "mainwindow/PlayerMainEngineView.h"

#include "app/Settings.h"
#include "mainwindow/PlayerMain.h"
#include "playlist/window/PlaylistForm.h"
#include "skin/OrvelButton.h"
#include "skin/OrvelMain.h"
#include "skin/OrvelScroll.h"
#include "skin/OrvelSlider.h"

#include <QApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>

namespace orvel {

void PlayerMainEngineView::SetPositionMax(int seconds) {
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
    window_.tray->setToolTip(QString::fromStdString(texts.trayHint));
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
    return window_.Counting;
}

void PlayerMainEngineView::StartTimers() {
    window_.Timer1->start();
    window_.Timer2->start();
}

void PlayerMainEngineView::StopTimers() {
    window_.Timer1->stop();
    window_.Timer2->stop();
}

void PlayerMainEngineView::StartPositionTimer() {
    window_.Timer1->start();
}

bool PlayerMainEngineView::MainWindowVisible() const {
    return window_.isVisible();
}

// The main window's caption and the application's taskbar title are one text here: the title
// of the main window, which is what a taskbar shows.
void PlayerMainEngineView::SetCaption(const std::string& text) {
    window_.setWindowTitle(QString::fromStdString(text));
}

void PlayerMainEngineView::SetApplicationTitle(const std::string& text) {
    window_.setWindowTitle(QString::fromStdString(text));
}

bool PlayerMainEngineView::ScrollTitleInTaskbar() const {
    return window_.ScrollTitleInTaskbar;
}

void PlayerMainEngineView::RestoreFromTray() {
    if (window_.TrayHidden())
        window_.Restore();
}

std::uint8_t PlayerMainEngineView::PlayMode() const {
    return window_.PlayMode();
}

bool PlayerMainEngineView::NoSoundSelected() const {
    const TSettings* settings = window_.links().settings;
    return settings && settings->values().device == 1; // line 1 of the device list, "No Sound"
}

void PlayerMainEngineView::PublishStream(OA_CHANNEL stream) {
    window_.setPanelStream(stream);
    if (window_.hooks().publishStream)
        window_.hooks().publishStream(stream);
}

void PlayerMainEngineView::RepaintPlaylist() {
    if (TPlaylistForm* pl = window_.links().playlistWindow)
        pl->Repaint();
}

} // namespace orvel
