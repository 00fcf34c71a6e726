// A Winamp skin archive unpacks into a folder of files that anyone may have made. The input is
// written as such a folder (see SkinMembers.h) into a fresh temporary folder, and the import
// dresses offscreen windows with it; then the dressed controls are painted. Whatever the files
// hold, the import ends with success or its own error, and nothing crashes or leaks.
#include "skin/SkinFaces.h"
#include "skin/WinampSkin.h"
#include "SkinMembers.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <QApplication>
#include <unistd.h>

using namespace orvel::skin;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxMembers = 48;
constexpr std::size_t kMaxNameLength = 120;

// A relative path of at most three parts, none of them empty, "." or "..".
bool usableName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength || name.front() == '/' ||
        name.find('\0') != std::string::npos)
        return false;
    int parts = 0;
    for (const auto& part : fs::path(name)) {
        const std::string p = part.string();
        if (p.empty() || p == "." || p == ".." || ++parts > 3)
            return false;
    }
    return true;
}

// The four skinned windows with every control the import dresses.
struct Windows {
    Windows() {
        auto& m = targets.main;
        m.window = &main;
        m.OrvelMain1 = new TOrvelMain(&main);
        for (TOrvelButton** b :
             {&m.Play, &m.pausebtn, &m.speedbutton1, &m.next, &m.prev, &m.Repeatbtn, &m.Shuffle,
              &m.VisBtn, &m.EkImgBtn1, &m.EkImgBtn2, &m.EkImgBtn3, &m.EkImgBtn4, &m.EkImgBtn5,
              &m.EkImgBtn6, &m.EkImgBtn7})
            *b = new TOrvelButton(&main);
        m.scroll = new TOrvelScroll(&main);
        m.scroll->timer().stop();
        m.bar = new TOrvelSlider(&main);
        m.bar->SeekMode = true;
        m.vsslider1 = new TOrvelSlider(&main);
        m.vsslider14 = new TOrvelSlider(&equalizer);
        m.vsslider14->Min = -100;

        auto& e = targets.equalizer;
        e.window = &equalizer;
        e.background = new TSkinPaintBox(&equalizer);
        for (auto*& band : e.bands)
            band = new TOrvelSliderVertical(&equalizer);
        e.Preamp = new TOrvelSliderVertical(&equalizer);
        e.EkImgBtn8 = new TOrvelButton(&equalizer);
        e.EkImgBtn1 = new TOrvelButton(&equalizer);

        auto& p = targets.playlist;
        p.window = &playlist;
        p.skin = &playlistSkin;
        for (TOrvelButton** b : {&p.add, &p.EkImgBtn2, &p.EkImgBtn1, &p.EkImgBtn3, &p.EkImgBtn6})
            *b = new TOrvelButton(&playlist);
        p.relayout = [this] { relayouts++; };

        targets.vis.window = &vis;
        targets.vis.background = new TSkinPaintBox(&vis);
        targets.shuffleOn = [] { return true; };
    }

    // Paints what the import dressed, as the windows would on screen.
    void paint() {
        auto& m = targets.main;
        (void)m.OrvelMain1->rendered();
        m.OrvelMain1->SetProgress(QStringLiteral("-12:34"));
        for (TOrvelSlider* s : {m.bar, m.vsslider1, m.vsslider14}) {
            s->SetValue(s->Max);
            (void)s->rendered();
        }
        (void)targets.equalizer.bands[1]->rendered();
        m.scroll->SetTitle(QStringLiteral("Artist - Title"));
        m.scroll->tick();
        m.scroll->ShowNotice(QStringLiteral("Volume: 100%"));
        m.scroll->timer().stop();
        for (TOrvelButton* b : {m.Play, m.Repeatbtn, targets.equalizer.EkImgBtn8})
            b->Repaint();
    }

    QWidget main, equalizer, playlist, vis;
    PlaylistSkin playlistSkin;
    SkinTargets targets;
    int relayouts = 0;
};

fs::path freshFolder() {
    static const fs::path base = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::error_code ec;
        if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0)
            return fs::path("/dev/shm");
        return fs::path(tmp && *tmp ? tmp : "/tmp");
    }();
    std::string pattern = (base / "orvel-fuzz-skin-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_winamp_import";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto members = orvel::fuzz::splitMembers({reinterpret_cast<const char*>(data), size});
    const fs::path folder = freshFolder();
    std::size_t written = 0;
    for (const auto& m : members) {
        if (written == kMaxMembers)
            break;
        if (!usableName(m.name))
            continue;
        const fs::path path = folder / m.name;
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(m.bytes.data(), static_cast<std::streamsize>(m.bytes.size()));
        written += out.good();
    }
    {
        Windows w;
        const SkinLoadResult result =
            LoadWinampSkin(w.targets, QString::fromStdString(folder.string()), "/skins/fuzz.wsz");
        if (result.ok != (result.step == 0) || (!result.ok && result.error.isEmpty()))
            std::abort(); // a failure names its step and error
        w.paint();
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
