#pragma once
// The main window for widget tests: dressed in the default skin from the companion library,
// driving a real engine on the audio library's manual "No sound" device, with a real playlist
// window, equalizer and visualization windows, and settings in a temporary folder.
#include "app/CompanionLibrary.h"
#include "app/Settings.h"
#include "engine/Engine.h"
#include "mainwindow/PlayerMain.h"
#include "playlist/PlaylistSet.h"
#include "playlist/window/PlaylistDialogs.h"
#include "playlist/window/PlaylistForm.h"
#include "skin/OrvelScroll.h"
#include "skin/SkinLoader.h"
#include "sound/EqualizerForm.h"
#include "vis/VisForm.h"

#include "Fixtures.h" // the audio library's sound fixtures (audio/tests)
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <QApplication>
#include <QSystemTrayIcon>
#include <QTest>
#include <string>
#include <vector>

namespace orvel::mainwindowtest {

// Add Files answers with what the test put in.
class ScriptedDialogs final : public PlaylistDialogs {
public:
    QStringList mediaFiles;
    int asked = 0;
    QStringList chooseMediaFiles(QWidget*) override {
        ++asked;
        return mediaFiles;
    }
};

// Runs the user-interface thread's pending work.
inline void Pump() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents);
}

class MainWindowTest : public ::testing::Test {
protected:
    // Builds everything over the settings file `ini` (a missing file reads as defaults).
    void Build(const std::string& ini = {}, bool resumePosition = true) {
        if (!ini.empty())
            dir_.write("orvel.ini", ini);
        settings_ = std::make_unique<TSettings>(dir_.file("orvel.ini"));
        settings_->readMainWindowSettings();
        settings_->readPlaylistWindowSettings();
        ASSERT_TRUE(companion_.load(ORVEL_DIST "/core/liborvel.so"));

        main_ = std::make_unique<TPlayerMain>();
        main_->utilitiesFolder = dir_.file("");
        engine_ = std::make_unique<PlaybackEngine>(main_->engineView());
        EngineOptions options;
        options.device = OA_DEVICE_NOSOUND;
        options.initFlags = OA_DEVICE_MANUAL;
        ASSERT_TRUE(engine_->StartUp(std::move(options)).ok);
        set_ = std::make_unique<playlist::PlaylistSet>();
        playlist_ = std::make_unique<TPlaylistForm>();
        auto dialogs = std::make_unique<ScriptedDialogs>();
        dialogs_ = dialogs.get();
        playlist_->SetDialogs(std::move(dialogs));
        playlist_->Attach(set_.get());
        engine_->AttachPlaylist(set_.get());
        equalizer_ = std::make_unique<TEqualizerForm>();
        vis_ = std::make_unique<TVis>();

        MainWindowLinks links;
        links.engine = engine_.get();
        links.playlistWindow = playlist_.get();
        links.equalizerWindow = equalizer_.get();
        links.visWindow = vis_.get();
        links.settings = settings_.get();
        links.companion = &companion_;
        links.resumePosition = resumePosition;
        MainWindowHooks hooks;
        hooks.newFindWindow = [this] { ++findWindows_; };
        hooks.visualizationsEnabled = [this](bool on) { visSwitches_.push_back(on); };
        main_->Connect(links, std::move(hooks));

        skin::SkinTargets targets =
            main_->skinTargets(equalizer_.get(), playlist_.get(), vis_.get());
        const std::string_view image = companion_.resourceImage();
        ASSERT_TRUE(skin::LoadDefaultSkin(
            targets, QByteArray(image.data(), static_cast<qsizetype>(image.size()))));
    }

    void TearDown() override {
        if (main_)
            main_->Disconnect();
        playlist_.reset();
        vis_.reset();
        equalizer_.reset();
        engine_.reset();
        main_.reset();
        set_.reset();
    }

    // A stereo sine file of `seconds` at a low sample rate (small files for long tracks).
    std::string Tone(const std::string& name, double seconds, double hz = 440) {
        const std::string path = dir_.file(name);
        audiotest::writeWav(path, 8000, 2, static_cast<std::uint32_t>(seconds * 8000),
                            audiotest::sine(hz, 0.5, 8000));
        return path;
    }
    void Rows(const std::vector<std::string>& paths) { ASSERT_TRUE(set_->AddPaths(paths, -1)); }
    // Moves the "No sound" device's time on by `seconds`, running queued work as it goes.
    void Render(double seconds) {
        const std::uint32_t rate = 44100;
        auto frames = static_cast<std::uint32_t>(seconds * rate);
        std::vector<float> out;
        while (frames > 0) {
            const std::uint32_t n = std::min<std::uint32_t>(frames, rate / 10);
            out.resize(static_cast<std::size_t>(n) * 2);
            OA_DeviceRender(out.data(), n);
            frames -= n;
            Pump();
        }
    }
    double StreamSeconds() const {
        const OA_CHANNEL h = engine_->CurrentStream();
        return OA_ChannelBytes2Seconds(h, OA_ChannelGetPosition(h, OA_POS_BYTE));
    }
    // What the title display shows, against what it shows for `notice`.
    bool ShowsNotice(const QString& notice) {
        const QImage shown = main_->scroll->buffer().copy();
        main_->scroll->ShowNotice(notice);
        return shown == main_->scroll->buffer();
    }
    void Activate(QWidget* window) {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    testing::TempDir dir_;
    CompanionLibrary companion_;
    std::unique_ptr<TSettings> settings_;
    std::unique_ptr<TPlayerMain> main_;
    std::unique_ptr<PlaybackEngine> engine_;
    std::unique_ptr<playlist::PlaylistSet> set_;
    std::unique_ptr<TPlaylistForm> playlist_;
    std::unique_ptr<TEqualizerForm> equalizer_;
    std::unique_ptr<TVis> vis_;
    ScriptedDialogs* dialogs_ = nullptr;
    int findWindows_ = 0;
    std::vector<bool> visSwitches_;
};

} // namespace orvel::mainwindowtest
