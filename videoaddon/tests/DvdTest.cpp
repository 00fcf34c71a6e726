// DVDs through libdvdnav: a folder and a disc image open, play their title with picture and
// sound, and the title menu, root menu and chapter commands move the disc.
#include "VideoTestSupport.h"

using namespace orvel::videotest;

namespace {

class Dvd : public VideoTest {
protected:
    void TearDown() override {
        VideoTest::TearDown();
        VEXOM_SetConfig(VEXOM_CONFIG_RENDERER, VEXOM_RENDERER_DEFAULT);
    }
    VEXOM_DVDLOCATION where(VEXOM_HANDLE h) {
        VEXOM_DVDLOCATION l{};
        EXPECT_TRUE(VEXOM_DVDGetLocation(h, &l));
        return l;
    }
    // Plays (in real time) until the disc is at `domain` / `chapter`.
    bool reaches(VEXOM_HANDLE h, int domain, int chapter) {
        for (int i = 0; i < 300; ++i) {
            const VEXOM_DVDLOCATION l = where(h);
            if (l.domain == domain && (chapter == 0 || l.chapter == chapter))
                return true;
            render(0.02, nullptr, true);
        }
        return false;
    }
};

bool mostly(const QImage& p, int r, int g, int b) {
    int n = 0;
    for (int y = 0; y < p.height(); y += 8)
        for (int x = 0; x < p.width(); x += 8) {
            const QRgb c = p.pixel(x, y);
            if (std::abs(qRed(c) - r) < 50 && std::abs(qGreen(c) - g) < 50 &&
                std::abs(qBlue(c) - b) < 50)
                ++n;
        }
    return n * 64 > p.width() * p.height() * 8 / 10;
}

} // namespace

TEST_F(Dvd, MenusAndChaptersMoveTheDisc) {
    const std::string folder = need("dvd");
    ASSERT_TRUE(VEXOM_DVDSetDevice(folder.c_str()));
    const VEXOM_HANDLE h = VEXOM_StreamCreateDVD();
    ASSERT_NE(h, 0u) << VEXOM_ErrorGetCode();
    EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_OK);
    // Its handle is an output channel of its own: sound through the audio library.
    OA_CHANNELINFO ci{};
    ASSERT_TRUE(OA_ChannelGetInfo(h, &ci));
    EXPECT_EQ(ci.ctype, VEXOM_CTYPE);
    EXPECT_EQ(ci.freq, 48000u);
    EXPECT_EQ(VEXOM_ChannelGetLength(h), 6);
    VEXOM_INFO info{};
    ASSERT_TRUE(VEXOM_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.width, 352);
    EXPECT_EQ(info.height, 288);
    // The renderer mode is VMR9 from now on: the text overlay is taken.
    EXPECT_TRUE(VEXOM_ChannelSetTextOverlay(h, "DVD", 10, 10, 255, 255, 255));

    EXPECT_EQ(where(h).domain, VEXOM_DVD_DOMAIN_TITLE);
    EXPECT_EQ(where(h).title, 1);
    ASSERT_TRUE(VEXOM_ChannelPlay(h));
    std::vector<float> mix;
    render(0.6, &mix, true);
    ASSERT_TRUE(waitForPicture(h));
    double peak = 0;
    for (float v : mix)
        peak = std::max(peak, static_cast<double>(std::abs(v)));
    EXPECT_GT(peak, 0.05); // the title's tone is heard

    ASSERT_TRUE(VEXOM_DVDSetOption(h, VEXOM_DVD_NEXTCHAPTER));
    EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_OK);
    EXPECT_TRUE(reaches(h, VEXOM_DVD_DOMAIN_TITLE, 2));
    // The next pictures come from the second chapter (2 s into the title).
    VEXOM_STATS s{};
    ASSERT_TRUE(waitFor([&] {
        render(0.02, nullptr, true);
        return VEXOM_ChannelGetStats(h, &s) && s.shownTime >= 1.9 && s.shownTime < 3.5;
    }));
    ASSERT_TRUE(VEXOM_DVDSetOption(h, VEXOM_DVD_PREVCHAPTER));
    EXPECT_TRUE(reaches(h, VEXOM_DVD_DOMAIN_TITLE, 1));

    ASSERT_TRUE(VEXOM_DVDSetOption(h, VEXOM_DVD_ROOTMENU));
    EXPECT_TRUE(reaches(h, VEXOM_DVD_DOMAIN_MENU, 0));
    ASSERT_TRUE(waitFor([&] {
        render(0.02, nullptr, true);
        return mostly(shownPicture(h), 0, 128, 0); // the green root menu
    }));
    ASSERT_TRUE(VEXOM_DVDSetOption(h, VEXOM_DVD_TITLEMENU));
    EXPECT_TRUE(reaches(h, VEXOM_DVD_DOMAIN_TITLEMENU, 0));
    ASSERT_TRUE(waitFor([&] {
        render(0.02, nullptr, true);
        return mostly(shownPicture(h), 0, 0, 255); // the blue title menu
    }));
    // Chapters mean nothing in a menu: the option's own error code.
    EXPECT_FALSE(VEXOM_DVDSetOption(h, VEXOM_DVD_NEXTCHAPTER));
    EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_ERROR_DVD_NEXT);
    EXPECT_FALSE(VEXOM_DVDSetOption(h, VEXOM_DVD_PREVCHAPTER));
    EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_ERROR_DVD_PREV);
    EXPECT_FALSE(VEXOM_DVDSetOption(h, 104));
    EXPECT_TRUE(VEXOM_StreamFree(h));
}

TEST_F(Dvd, AnImageOpensAndBadDevicesAreRefused) {
    const std::string iso = need("dvd.iso");
    ASSERT_TRUE(VEXOM_DVDSetDevice(iso.c_str()));
    const VEXOM_HANDLE h = VEXOM_StreamCreateDVD();
    ASSERT_NE(h, 0u) << VEXOM_ErrorGetCode();
    EXPECT_EQ(where(h).domain, VEXOM_DVD_DOMAIN_TITLE);
    ASSERT_TRUE(VEXOM_ChannelPlay(h));
    render(0.3, nullptr, true);
    EXPECT_TRUE(waitForPicture(h));
    // DVD options are for DVD streams only.
    const std::string file = need("picture.mp4");
    const VEXOM_HANDLE plain = VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE);
    EXPECT_FALSE(VEXOM_DVDSetOption(plain, VEXOM_DVD_TITLEMENU));
    VEXOM_DVDLOCATION l{};
    EXPECT_FALSE(VEXOM_DVDGetLocation(plain, &l));

    ASSERT_TRUE(VEXOM_DVDSetDevice("/nonexistent/dvd"));
    EXPECT_EQ(VEXOM_StreamCreateDVD(), 0u);
    EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_ERROR_DVD_BUILDER);
    // A folder without a disc's structure.
    ASSERT_TRUE(VEXOM_DVDSetDevice(ORVEL_SOURCE_DIR));
    EXPECT_EQ(VEXOM_StreamCreateDVD(), 0u);
    EXPECT_NE(VEXOM_ErrorGetCode(), VEXOM_OK);
}
