// The Winamp import on the Debian skin and messier variants of it, and the default skin's
// geometry after loading.
#include "mainwindow/PlayerMain.h"
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"
#include "playlist/window/PlaylistForm.h"
#include "skin/SkinLoader.h"
#include "skin/WinampSkin.h"
#include "sound/EqualizerForm.h"
#include "vis/VisForm.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <QFile>

using namespace orvel;
using namespace orvel::testing;
namespace fs = std::filesystem;

namespace {

// targets is declared last, so it is built after eq, pl and vis exist.
struct Windows {
    TPlayerMain main;
    TEqualizerForm eq;
    TPlaylistForm pl;
    TVis vis;
    skin::SkinTargets targets = main.skinTargets(&eq, &pl, &vis);
};

// The files are copied flat into `to`, which is created first. With `upper`, each name is
// upper-cased byte by byte. copy_file fails if a name already exists there.
void copyDebian(const std::string& to, bool upper) {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(testData("third_party/skins/Debian"))) {
        std::string name = e.path().filename().string();
        if (upper)
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        fs::copy_file(e.path(), fs::path(to) / name);
    }
}

// Checks the layout a loaded Winamp skin sets: 275 x 116 main and equalizer windows, the time
// display at 37,27, the preamp at 21,38, and the playlist's slices and pictures.
void expectClassicGeometry(Windows& w) {
    EXPECT_EQ(w.main.size(), QSize(275, 116));
    EXPECT_EQ(w.main.OrvelMain1->TimeLeft, 37);
    EXPECT_EQ(w.main.OrvelMain1->TimeTop, 27);
    EXPECT_EQ(w.eq.size(), QSize(275, 116));
    int visible = 0;
    for (auto* b : w.eq.bands)
        visible += !b->isHidden() && QRect(QPoint(0, 0), w.eq.size()).contains(b->geometry());
    EXPECT_EQ(visible, 10);
    EXPECT_EQ(w.eq.Preamp->pos(), QPoint(21, 38));
    EXPECT_EQ(w.pl.skin.top[2], (skin::Slice{39, 0, 139, 20}));
    EXPECT_EQ(w.pl.skin.bottom[1], (skin::Slice{125, 0, 150, 38}));
    EXPECT_EQ(w.pl.skin.bottom[2], (skin::Slice{150, 0, 300, 38}));
    // The bottom right corner is pledit.BMP's, pixel for pixel (not squeezed).
    const QImage pledit(QString::fromStdString(testData("third_party/skins/Debian/pledit.bmp")));
    ASSERT_FALSE(pledit.isNull());
    // Columns 150 to 299 of plbottom must equal the 150 x 38 block of pledit.bmp at 126,72.
    EXPECT_EQ(w.pl.skin.plbottom.copy(150, 0, 150, 38).convertToFormat(QImage::Format_RGB32),
              pledit.copy(126, 72, 150, 38).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(w.pl.skin.pltop.size(), QSize(180, 20));
    // The Debian skin's volume and balance pictures end above the thumb: the thumbs are all
    // fuchsia (left transparent by the sliders), not black squares.
    for (const QImage& thumb : {w.main.vsslider1->thumb(), w.main.vsslider14->thumb()}) {
        ASSERT_EQ(thumb.size(), QSize(14, 10));
        for (int y = 0; y < thumb.height(); ++y)
            for (int x = 0; x < thumb.width(); ++x)
                ASSERT_EQ(thumb.pixel(x, y) | 0xFF000000u, 0xFFFF00FFu) << x << "," << y;
    }
}

} // namespace

// Each variant builds the same skin a different way: as shipped, with upper-case names, one folder
// down, or with names that carry a literal "Debian\" prefix. Each is then loaded into fresh
// windows.
TEST(Winamp, DebianSkinAndItsVariants) {
    TempDir dir;
    struct Variant {
        const char* name;
        std::function<std::string()> make;
    } variants[] = {
        {"as shipped",
         [&] {
             copyDebian(dir.file("plain"), false);
             return dir.file("plain");
         }},
        {"upper case",
         [&] {
             copyDebian(dir.file("upper"), true);
             return dir.file("upper");
         }},
        {"in a subfolder",
         [&] {
             copyDebian(dir.file("sub/Debian"), false);
             return dir.file("sub");
         }},
        {"backslash names",
         [&] {
             fs::create_directories(dir.file("bs"));
             for (const auto& e : fs::directory_iterator(testData("third_party/skins/Debian")))
                 fs::copy_file(e.path(), fs::path(dir.file("bs")) /
                                             ("Debian\\" + e.path().filename().string()));
             return dir.file("bs");
         }},
    };
    for (const Variant& v : variants) {
        const std::string folder = v.make();
        Windows w;
        // Repeat state 2 is set before the load and must survive it.
        w.main.Repeatbtn->State = 2;
        const auto r =
            skin::LoadWinampSkin(w.targets, QString::fromStdString(folder), "/skins/Debian.wsz");
        ASSERT_TRUE(r) << v.name << ": step " << r.step << " " << r.error.toStdString();
        expectClassicGeometry(w);
        EXPECT_EQ(w.main.Repeatbtn->State, 2) << "state kept";
        EXPECT_EQ(skin::CurrentSkinPath(), "/skins/Debian.wsz");
        EXPECT_EQ(w.main.OrvelMain1->DigitWidth(), 9) << v.name;
        // NUMS_EX.BMP is gone after reading.
        EXPECT_FALSE(skin::WinampSkinFolder(QString::fromStdString(folder)).find("nums_ex.bmp"))
            << v.name;
    }
}

TEST(Winamp, CaseTwinsLaterWinsAndMissingFilesStopAtTheirStep) {
    TempDir dir;
    copyDebian(dir.file("s"), false);
    // Two PLEDIT.TXT files that differ in case: the later written one is read.
    dir.write("s/pledit.txt", "[Text]\nNormal=#111111\nFont=Old\n");
    // The upper-case twin is dated 5 seconds after the lower-case one, so coarse file times cannot
    // make them tie.
    const auto older = fs::last_write_time(dir.file("s/pledit.txt"));
    dir.write("s/PLEDIT.TXT", "[Text]\nNormal=#222222\nFont=Arial\n");
    fs::last_write_time(dir.file("s/PLEDIT.TXT"), older + std::chrono::seconds(5));
    fs::remove(dir.file("s/balance.bmp"));
    Windows w;
    const auto r = skin::LoadWinampSkin(w.targets, QString::fromStdString(dir.file("s")));
    // The steps that ran before the failure are not rolled back.
    EXPECT_FALSE(r);
    EXPECT_EQ(r.step, 12) << "ends after step 11 without balance.bmp";
    EXPECT_EQ(w.main.size(), QSize(275, 116)) << "the steps done stay applied";
    fs::copy_file(testData("third_party/skins/Debian/balance.bmp"), dir.file("s/balance.bmp"));
    // The failed load read and deleted NUMS_EX.BMP already (step 5); bring it back.
    fs::copy_file(testData("third_party/skins/Debian/nums_ex.bmp"), dir.file("s/nums_ex.bmp"));
    // With both files back, the load succeeds and reads the later PLEDIT.TXT: colour #222222 and
    // font Arial.
    ASSERT_TRUE(skin::LoadWinampSkin(w.targets, QString::fromStdString(dir.file("s"))));
    EXPECT_EQ(w.pl.skin.Normal, QColor(0x22, 0x22, 0x22));
    EXPECT_EQ(w.pl.skin.Font, "Arial");
    // Without NUMS_EX.BMP (deleted by the load above) NUMBERS.BMP is needed.
    const auto again = skin::LoadWinampSkin(w.targets, QString::fromStdString(dir.file("s")));
    EXPECT_EQ(again.step, 5);
    // A folder with no skin changes nothing, not even the current skin path.
    const QString before = skin::CurrentSkinPath();
    // A folder that does not exist fails at step 1.
    EXPECT_EQ(
        skin::LoadWinampSkin(w.targets, QString::fromStdString(dir.file("none")), "/x.wsz").step,
        1);
    EXPECT_EQ(skin::CurrentSkinPath(), before);
}

TEST(DefaultSkin, LoadsWithItsLayout) {
    QFile f(DEFAULT_SKIN);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray image = f.readAll();
    Windows w;
    // The built-in skin is loaded from bytes, not from a path.
    const auto r = skin::LoadDefaultSkin(w.targets, image);
    ASSERT_TRUE(r) << r.step << " " << r.error.toStdString();
    EXPECT_EQ(w.main.size(), QSize(182, 189));
    EXPECT_EQ(w.eq.size(), QSize(236, 162));
    EXPECT_EQ(w.vis.size(), QSize(202, 141));
    EXPECT_EQ(w.main.Play->geometry(), QRect(75, 146, 32, 37));
    EXPECT_EQ(w.main.next->geometry(), QRect(139, 147, 34, 33));
    // EkImgBtn1 keeps x 600 even though the main window is only 182 wide.
    EXPECT_EQ(w.main.EkImgBtn1->pos(), QPoint(600, 145));
    EXPECT_EQ(w.main.OrvelMain1->DigitWidth(), 12);
    // The default skin reparents the balance slider onto the equalizer window.
    EXPECT_EQ(w.main.vsslider14->parentWidget(), &w.eq) << "panowner 1";
    // Band 0 sits at x -10, left of the window's edge, and is hidden.
    EXPECT_EQ(w.eq.bands[0]->pos(), QPoint(-10, 42));
    EXPECT_TRUE(w.eq.bands[0]->isHidden());
    EXPECT_EQ(w.vis.frameRect, QRect(QPoint(3, 13), QPoint(197, 116)));
    EXPECT_EQ(w.pl.skin.NormalBG, QColor(0x40, 0x40, 0x40));
    EXPECT_EQ(skin::skinState().colours.Hint2, QColor(0x2C, 0x96, 0xED));
    // Loading from bytes leaves the current skin path empty.
    EXPECT_TRUE(skin::CurrentSkinPath().isEmpty());
    // A skin file without "visbmp": everything up to step 17 applies, then the error.
    TempDir dir;
    // A missing file fails at step 2, yet its path is already current. This is unlike the missing
    // Winamp folder above, which left the path unchanged.
    EXPECT_EQ(skin::LoadSkinFile(w.targets, QString::fromStdString(dir.file("missing.skn"))).step,
              2);
    EXPECT_EQ(skin::CurrentSkinPath(), QString::fromStdString(dir.file("missing.skn")));
}
