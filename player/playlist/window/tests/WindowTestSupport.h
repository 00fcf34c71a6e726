#pragma once
// Helpers shared by the playlist window's widget tests: a window dressed in the default skin's
// playlist pictures over a model, dialogs that answer from a script, and a recording engine.
#include "playlist/PlaylistSet.h"
#include "playlist/window/PlaylistDialogs.h"
#include "playlist/window/PlaylistForm.h"

#include <deque>
#include <optional>
#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

namespace orvel::test {

// The default skin's playlist pictures and colours, read from the source tree.
inline void DressInDefaultPictures(TPlaylistForm& form) {
    const QString dir = QStringLiteral(ORVEL_SOURCE_DIR "/companion/skin/pictures/");
    auto picture = [&](const char* name) {
        return QImage(dir + QLatin1String(name) + QStringLiteral(".png"))
            .convertToFormat(QImage::Format_RGB32);
    };
    skin::PlaylistSkin& s = form.skin;
    s.pltop = picture("pltop");
    s.plbottom = picture("plbottom");
    s.plleft = picture("plleft");
    s.plright = picture("plright");
    s.tabcontainer = picture("tabcontainer");
    s.tabbutton = picture("tabbutton");
    s.pltrackbar = picture("pltrackbar");
    s.pltrackruler = picture("pltrackruler");
    s.setSliceDefaults();
    s.Normal = QColor(0x6a, 0xce, 0xff);
    s.Current = QColor(0xa7, 0xde, 0xfd);
    s.NormalBG = QColor(0x40, 0x40, 0x40);
    s.SelectedBG = QColor(0x67, 0x88, 0xC9);
    form.relayout();
}

// Height of a window with room for `rows` rows in the default skin (top 28, bottom 36).
inline int HeightForRows(int rows) {
    return 28 + 36 + 24 + rows * PlaylistGeometry::kRowHeight;
}

// Records what the engine was asked to play.
class RecordingPlayer final : public playlist::PlaybackStarter {
public:
    explicit RecordingPlayer(playlist::PlaylistSet& set) : set_(set) {}
    std::optional<int> PlayCurrent() override {
        played.push_back(set_.CurrentPath());
        set_.SyncCurrentToPath();
        return length;
    }
    std::vector<std::string> played;
    std::optional<int> length;

private:
    playlist::PlaylistSet& set_;
};

// Dialogs that answer from what the test put in; every question asked is recorded.
class ScriptedDialogs final : public PlaylistDialogs {
public:
    QStringList mediaFiles;
    QString folder;
    ChosenPlaylistFile toOpen, toSave;
    bool answer = true;
    std::vector<QString> questions, informed, informedDetails;

    QStringList chooseMediaFiles(QWidget*) override { return mediaFiles; }
    QString chooseFolder(QWidget*, const QString&) override { return folder; }
    ChosenPlaylistFile choosePlaylistToOpen(QWidget*) override { return toOpen; }
    ChosenPlaylistFile choosePlaylistToSave(QWidget*) override { return toSave; }
    bool confirm(QWidget*, const QString& text, const QString&) override {
        questions.push_back(text);
        return answer;
    }
    void inform(QWidget*, const QString& text, const QString& details) override {
        informed.push_back(text);
        informedDetails.push_back(details);
    }
};

// A model, a window dressed in the default skin over it, scripted dialogs and a recording engine.
struct WindowFixture {
    playlist::PlaylistSet set;
    TPlaylistForm form;
    RecordingPlayer player{set};
    ScriptedDialogs* dialogs = nullptr;

    explicit WindowFixture(int pageRows = 20, int width = 349) {
        set.SetPlayer(&player);
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        form.SetDialogs(std::move(scripted));
        form.Attach(&set);
        DressInDefaultPictures(form);
        form.resize(width, HeightForRows(pageRows));
        form.Repaint();
    }

    void fill(const std::vector<std::string>& paths) {
        set.ClearPlaylist();
        set.AddPaths(paths, -1);
        form.Repaint();
    }
    void fillNumbered(int rows, const std::string& prefix = "/music/song") {
        std::vector<std::string> paths;
        for (int i = 0; i < rows; ++i)
            paths.push_back(prefix + std::to_string(i) + ".mp3");
        fill(paths);
    }
    // The centre of a row that is on the screen.
    QPoint rowPoint(int row) const {
        const PlaylistGeometry g = form.playlistGeometry();
        return QPoint(g.L + 40, g.rowTop(row, set.TopRow()) + PlaylistGeometry::kRowHeight / 2);
    }
    QPoint tabPoint(int tab) const {
        const PlaylistGeometry g = form.playlistGeometry();
        return QPoint(g.L + 4 + tab * g.TW + g.TW / 2, g.T + 10);
    }
    std::vector<int> selected() const {
        std::vector<int> out;
        for (int i = 0; i < set.RowCount(); ++i)
            if (set.Entry(i)->selected)
                out.push_back(i);
        return out;
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& e : set.Shown().entries)
            out.push_back(e.path);
        return out;
    }
};

} // namespace orvel::test
