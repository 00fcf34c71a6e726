// The main window's handlers: buttons, sliders, menus and the first show.
#include "app/CompanionLibrary.h"
#include "app/Settings.h"
#include "engine/Engine.h"
#include "engine/TitleTexts.h"
#include "mainwindow/PlayerMain.h"
#include "playlist/PlaylistSet.h"
#include "playlist/window/PlaylistForm.h"
#include "sound/EqualizerForm.h"
#include "vis/VisForm.h"

#include <cstdio>
#include <QApplication>
#include <QCursor>
#include <QProcess>

namespace orvel {

namespace {

// Negative input shows as zero, and minutes do not wrap into hours, so 3725 seconds gives "62:05".
QString minutesSeconds(int seconds) {
    seconds = std::max(0, seconds);
    return QString::asprintf("%2.2d:%2.2d", seconds / 60, seconds % 60);
}

// Shows a window that is hidden, hides one that is shown.
void toggleWindow(QWidget* window) {
    // A window that was never linked is null and is ignored.
    if (!window)
        return;
    if (window->isVisible())
        window->hide();
    else
        window->show();
}

} // namespace

// ---- transport ----

void TPlayerMain::PlayClick() {
    PlaybackEngine* engine = links_.engine;
    TPlaylistForm* pl = links_.playlistWindow;
    playlist::PlaylistSet* set = pl ? pl->playlistSet() : nullptr;
    // Without an engine or a playlist set the click does nothing.
    if (!engine || !set)
        return;
    // The row to start where nothing was started yet: the first selected one, else the first.
    const auto playSelected = [set] {
        const int selected = set->FirstSelected();
        set->PlayFromPointer(selected >= 0 ? selected : 0, true);
    };
    // The cases are tried in order: an empty list asks for files; a paused engine resumes through
    // the pause toggle rather than restarting; a list with no current path starts at the
    // selection; otherwise the engine plays its current entry.
    if (set->RowCount() == 0) {
        pl->AddFilesClick();
        // Adding files may still leave the list empty, so the count is checked again before
        // anything starts.
        if (set->RowCount() > 0)
            playSelected();
    } else if (engine->State() == PlayState::Paused) {
        pausebtnClick();
    } else if (set->CurrentPath().empty()) {
        playSelected();
    } else {
        engine->PlayCurrent();
    }
}

void TPlayerMain::pausebtnClick() {
    if (links_.engine)
        links_.engine->PauseToggle();
}

void TPlayerMain::speedbutton1Click() {
    if (links_.engine)
        links_.engine->Stop();
}

void TPlayerMain::nextClick() {
    if (links_.engine)
        links_.engine->Next();
}

void TPlayerMain::prevClick() {
    if (links_.engine)
        links_.engine->Previous();
}

void TPlayerMain::RepeatbtnClick() {
    // The new state is the opposite of the current bit, so a set repeat bit turns repeat off.
    SetRepeat((playMode_ & pmRepeat) == 0);
}

void TPlayerMain::ShuffleClick() {
    SetShuffle((playMode_ & pmShuffle) == 0);
}

void TPlayerMain::SetShuffle(bool on) {
    // Only the shuffle bit changes and the other play-mode bits are kept; the button shows state 2
    // for on and 1 for off.
    playMode_ = static_cast<std::uint8_t>(on ? playMode_ | pmShuffle : playMode_ & ~pmShuffle);
    Shuffle->SetState(on ? 2 : 1);
}

void TPlayerMain::SetRepeat(bool on) {
    playMode_ = static_cast<std::uint8_t>(on ? playMode_ | pmRepeat : playMode_ & ~pmRepeat);
    Repeatbtn->SetState(on ? 2 : 1);
}

// ---- sliders ----

void TPlayerMain::barChange() {
    // The committed slider value goes to the engine here, while barChange2 only previews a drag
    // without seeking.
    if (links_.engine)
        links_.engine->Seek(bar->Value);
}

void TPlayerMain::barChange2() {
    // While dragging, the pending value is shown against the length. For example, PendingValue 75
    // and Max 200 give "01:15 / 03:20".
    notice(Language.seek + QStringLiteral(": ") + minutesSeconds(bar->PendingValue) +
           QStringLiteral(" / ") + minutesSeconds(bar->Max));
}

void TPlayerMain::VsSlider1Change() {
    if (links_.engine)
        links_.engine->SetVolume(vsslider1->Value);
    // The notice is shown even when no engine is linked.
    notice(Language.volume + QStringLiteral(": ") + QString::number(vsslider1->Value));
}

void TPlayerMain::vsslider14Change() {
    int value = vsslider14->Value;
    if (links_.engine) {
        // The balance snaps to the centre near it; the slider shows what was applied.
        value = links_.engine->SetBalance(value);
        vsslider14->Value = value;
        vsslider14->update();
    }
    QString text = Language.balance + QStringLiteral(": ");
    // A negative balance shows as left with its size, so -12 reads "left [12]". Zero shows
    // left=right.
    if (value < 0)
        text += Language.left + QStringLiteral(" [") + QString::number(-value) + QLatin1Char(']');
    else if (value > 0)
        text += Language.right + QStringLiteral(" [") + QString::number(value) + QLatin1Char(']');
    else
        text += Language.left + QLatin1Char('=') + Language.right;
    notice(text);
}

void TPlayerMain::ChangeVolume(int volume) {
    // The value is clamped to the slider's range. A value that does not change returns before the
    // engine call and the notice, so the wheel does nothing at the limit.
    volume = std::clamp(volume, vsslider1->Min, vsslider1->Max);
    if (volume == vsslider1->Value)
        return;
    vsslider1->Value = volume;
    vsslider1->update();
    VsSlider1Change();
}

void TPlayerMain::SeekBy(int seconds) {
    // The slider takes the new position first, and barChange then sends whatever value the slider
    // kept to the engine.
    bar->SetValue(bar->Value + seconds);
    barChange();
}

void TPlayerMain::FormMouseWheelUp() {
    // The step goes through ChangeVolume, so it is clamped and skipped at the slider's ends.
    ChangeVolume(vsslider1->Value + 2);
}

void TPlayerMain::FormMouseWheelDown() {
    ChangeVolume(vsslider1->Value - 2);
}

void TPlayerMain::OrvelMain1TimerClick() {
    // Counting chooses which of the two time texts TimeDisplayText builds. The refresh is skipped
    // while stopped or without a stream.
    Counting = !Counting;
    // The display turns at once rather than at the next tick.
    PlaybackEngine* engine = links_.engine;
    if (engine && engine->State() != PlayState::Stopped && engine->CurrentStream())
        OrvelMain1->SetProgress(QString::fromStdString(
            TimeDisplayText(Counting, engine->Kind(), bar->Max, bar->Value)));
}

void TPlayerMain::notice(const QString& text) {
    scroll->ShowNotice(text);
}

// ---- buttons of the window ----

void TPlayerMain::EkImgBtn1Click() {
    menu->popup(QCursor::pos());
}

void TPlayerMain::EkImgBtn2Click() {
    toggleWindow(links_.playlistWindow);
}

void TPlayerMain::EkImgBtn3Click() {
    // A slide hook, when set, replaces the plain toggle. Otherwise the windows are glued first and
    // then shown or hidden.
    if (hooks_.slideEqualizer) {
        hooks_.slideEqualizer();
        return;
    }
    glueWindows();
    toggleWindow(links_.equalizerWindow);
}

void TPlayerMain::EkImgBtn4Click() {
    MinimizeApplication();
}

void TPlayerMain::EkImgBtn5Click() {
    if (links_.playlistWindow)
        links_.playlistWindow->AddFilesClick();
}

void TPlayerMain::EkImgBtn7Click() {
    AdvPopupMenu1->popup(QCursor::pos());
}

void TPlayerMain::VisBtnClick() {
    if (hooks_.slideVis) {
        hooks_.slideVis();
        return;
    }
    glueWindows();
    toggleWindow(links_.visWindow);
}

// ---- menus ----

void TPlayerMain::About1Click() {
    // One about box at a time: an open one is closed first.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("TForm4") ||
            QLatin1String(w->metaObject()->className()) == QLatin1String("TForm4"))
            w->close();
    // The about box comes from the companion library. Without it, nothing opens, though an open
    // box has already been closed.
    if (links_.companion && links_.companion->ShowAbout)
        links_.companion->ShowAbout(this);
}

void TPlayerMain::agEditor2Click() {
    if (links_.playlistWindow)
        links_.playlistWindow->ViewFileInfoClick();
}

void TPlayerMain::SearchforFiles1Click() {
    if (hooks_.newFindWindow)
        hooks_.newFindWindow();
}

void TPlayerMain::Setting1Click() {
    if (hooks_.showSettings)
        hooks_.showSettings();
}

void TPlayerMain::Skins1Click() {
    if (hooks_.showSkins)
        hooks_.showSkins();
}

void TPlayerMain::Languages1Click() {
    if (hooks_.showLanguages)
        hooks_.showLanguages();
}

void TPlayerMain::PluginsManager1Click() {
    if (hooks_.showPluginsManager)
        hooks_.showPluginsManager();
}

void TPlayerMain::DSPManager1Click() {
    if (hooks_.showDspManager)
        hooks_.showDspManager();
}

void TPlayerMain::VisualPluginClick(int index) {
    // An index out of range is ignored. Otherwise exactly that one item is ticked before the hook
    // starts the plug-in.
    if (index < 0 || index >= visPluginItems.size())
        return;
    for (int i = 0; i < visPluginItems.size(); ++i)
        visPluginItems[i]->setChecked(i == index);
    if (hooks_.startVisPlugin)
        hooks_.startVisPlugin(index);
}

void TPlayerMain::DisableVisualizations1Click() {
    // VisEnabled and the menu tick are kept opposite, so the item is ticked while visualizations
    // are disabled.
    if (!OrvelMain1->VisEnabled) {
        OrvelMain1->VisEnabled = true;
        DisableVisualizations1->setChecked(false);
        if (hooks_.visualizationsEnabled)
            hooks_.visualizationsEnabled(true); // the ticked plug-in starts again
    } else {
        OrvelMain1->VisEnabled = false;
        DisableVisualizations1->setChecked(true);
        if (hooks_.visualizationsEnabled)
            hooks_.visualizationsEnabled(false); // the running plug-in stops and is unloaded
    }
}

void TPlayerMain::Exit1Click() {
    close();
}

// Programs beside the player are started with an argument list, never through a shell.
void TPlayerMain::startUtility(const QString& program) {
    // There are no arguments, and utilitiesFolder is the working directory. A failure is only
    // reported on stderr.
    if (!QProcess::startDetached(program, {}, QString::fromStdString(utilitiesFolder)))
        std::fprintf(stderr, "orvel: cannot start %s\n", program.toLocal8Bit().constData());
}

// ---- the first show ----

void TPlayerMain::FormShow() {
    TPlaylistForm* pl = links_.playlistWindow;
    playlist::PlaylistSet* set = pl ? pl->playlistSet() : nullptr;
    const bool showPlaylist =
        links_.settings && links_.settings->values().plVisible.value_or(false);
    // When no first play is pending (no set, an empty list or a startup already handled), only the
    // playlist window is shown if the setting asks. An unset plVisible counts as hidden.
    if (!set || set->RowCount() == 0 || !set->StartupPending()) {
        if (pl && showPlaylist)
            pl->show();
        return;
    }
    pl->paintDblClick(); // the pending first play: the current entry, wherever the pointer is
    if (showPlaylist)
        pl->show();
    PlaybackEngine* engine = links_.engine;
    if (!engine)
        return;
    // The saved position is restored only for non-video media, and only when resuming is on and
    // settings exist. It goes through the slider and barChange like a user seek.
    if (engine->Kind() != MediaKind::Video && links_.resumePosition && links_.settings) {
        bar->SetValue(links_.settings->values().songPos);
        barChange();
    }
    // The current stream fades in whether or not a position was restored.
    engine->FadeIn(engine->CurrentStream(), 2000, false);
}

} // namespace orvel
