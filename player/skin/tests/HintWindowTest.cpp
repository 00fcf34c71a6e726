// The skinned hint window as the application's tool tip: its size from the text, its shape, the
// gradient, frame and text colours at pixel probes, and a skin change reaching the next hint.
#include "skin/HintWindow.h"
#include "orvel/platform/PeResources.h"
#include "orvel/testing/TempDir.h"
#include "PeResourceWriter.h"
#include "skin/SkinLoader.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QtTest/QTest>

using namespace orvel;
using namespace orvel::skin;

namespace {

QApplication& app() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

// Asks `w` for its tool tip at `local`, as Qt does when the pointer rests there, and waits for
// the hint window to show `text`.
TMyHintWindow* showTip(QWidget& w, QPoint local, const QString& expected) {
    QHelpEvent e(QEvent::ToolTip, local, w.mapToGlobal(local));
    QCoreApplication::sendEvent(&w, &e);
    (void)QTest::qWaitFor([&] {
        return HintWindow() && HintWindow()->isVisible() && HintWindow()->text() == expected;
    });
    return HintWindow();
}

QSize textSize(const QString& text) {
    return QFontMetrics(QToolTip::font())
        .boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, text)
        .size();
}

int distance(QRgb a, QColor b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) +
           std::abs(qBlue(a) - b.blue());
}

// A shown, active window with child widgets that carry tool tips (showing or activating a window
// hides a tip, as it should, so the window is settled before any tip is asked for).
struct Board {
    Board() {
        window.setGeometry(50, 50, 600, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget* tipped(const QString& tip, QPoint at = {50, 50}) {
        auto* w = new QWidget(&window);
        w->setToolTip(tip);
        w->setGeometry(QRect(at, QSize(120, 40)));
        w->show();
        return w;
    }
    QWidget window;
};

class HintWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallHintWindow(app());
        skinState().colours = InterfaceColours{};
    }
    void TearDown() override {
        QToolTip::hideText();
        (void)QTest::qWaitFor([] { return !HintWindow() || !HintWindow()->isVisible(); });
    }
};

} // namespace

TEST_F(HintWindowTest, EveryTipShowsInItSizedByItsText) {
    const QString longLine = QString("a long hint that runs on ").repeated(12).trimmed();
    const QString texts[] = {"Play", "Two\nlines", longLine, "&Open File", "Tab\there"};
    Board board;
    for (const QString& text : texts) {
        TMyHintWindow* hint = showTip(*board.tipped(text), {10, 10}, text);
        ASSERT_NE(hint, nullptr) << text.toStdString();
        ASSERT_TRUE(hint->isVisible()) << text.toStdString();
        EXPECT_EQ(hint->size(), textSize(text) + QSize(16, 10)) << text.toStdString();
        EXPECT_TRUE(hint->windowFlags().testFlag(Qt::ToolTip));
        EXPECT_FALSE(hint->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
        EXPECT_TRUE(hint->testAttribute(Qt::WA_ShowWithoutActivating));
        QToolTip::hideText();
        (void)QTest::qWaitFor([&] { return !HintWindow() || !HintWindow()->isVisible(); });
    }
    // Line breaks only where the text has them: the long line stays one line; "&" is no prefix.
    const int oneLine = textSize("Play").height();
    EXPECT_EQ(textSize(longLine).height(), oneLine);
    EXPECT_GT(textSize(longLine).width(), 500);
    EXPECT_GT(textSize("Two\nlines").height(), oneLine);
    EXPECT_GT(textSize("&Open File").width(), textSize("Open File").width());
}

TEST_F(HintWindowTest, QtsOwnTipStaysOffScreenAndTheHintFollowsIt) {
    Board board;
    QWidget& a = *board.tipped("First hint", {50, 50});
    QWidget& b = *board.tipped("The second one", {300, 50});
    TMyHintWindow* hint = showTip(a, {5, 5}, "First hint");
    ASSERT_NE(hint, nullptr);
    // Qt's own label exists (Qt still times and hides the tip) but never reaches the screen.
    int labels = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (w->inherits("QTipLabel")) {
            ++labels;
            EXPECT_TRUE(w->testAttribute(Qt::WA_DontShowOnScreen));
        }
    EXPECT_EQ(labels, 1);
    const QPoint first = hint->pos();
    EXPECT_GE(first.y(), a.mapToGlobal(QPoint(5, 5)).y()) << "below the pointer";

    // Moving on to another widget while the tip shows re-texts, re-sizes and moves the window.
    hint = showTip(b, {5, 5}, "The second one");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->size(), textSize("The second one") + QSize(16, 10));
    EXPECT_GT(hint->x(), first.x());

    // Rich text shows as its plain text.
    b.setToolTip("<b>Bold</b> words");
    ASSERT_NE(showTip(b, {6, 6}, "Bold words"), nullptr);

    // The pointer leaving the widget hides Qt's tip, and the hint window with it.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&b, &leave);
    EXPECT_TRUE(QTest::qWaitFor([] { return !HintWindow() || !HintWindow()->isVisible(); }));
}

TEST_F(HintWindowTest, RoundedShape) {
    Board board;
    TMyHintWindow* hint = showTip(*board.tipped("Shape"), {5, 5}, "Shape");
    ASSERT_NE(hint, nullptr);
    const int w = hint->width(), h = hint->height();
    const QRegion shape = hint->mask();
    struct Probe {
        QPoint at;
        bool inside;
    } probes[] = {
        {{0, 5}, false},    {{5, 0}, false},     {{1, 1}, false},         {{2, 1}, true},
        {{1, 2}, true},     {{w - 1, 1}, false}, {{w - 2, 1}, true},      {{w - 1, 5}, true},
        {{5, h - 1}, true}, {{1, h - 1}, false}, {{w - 1, h - 1}, false}, {{w / 2, h / 2}, true},
        {{w, 5}, false},    {{5, h}, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(shape.contains(p.at), p.inside) << p.at.x() << "," << p.at.y();
}

TEST_F(HintWindowTest, GradientRowsRoundUpTowardsHint2) {
    const QColor hint1(0x67, 0x88, 0xC9), hint2(0x2C, 0x96, 0xED);
    struct Case {
        int y, height;
        QColor want;
    } cases[] = {
        {0, 23, hint1},
        {1, 23, QColor(101, 137, 203)}, // red falls by ceil(-2.57) = -2, green and blue rise
        {22, 23, QColor(47, 150, 236)}, // the last row: close to Hint2, not on it
        {23, 23, hint2},
        {5, 0, hint1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMyHintWindow::gradientRow(hint1, hint2, c.y, c.height), c.want)
            << c.y << "/" << c.height;
}

TEST_F(HintWindowTest, ColoursAtPixelProbes) {
    Board board;
    TMyHintWindow* hint = showTip(*board.tipped("Probe the colours"), {5, 5}, "Probe the colours");
    ASSERT_NE(hint, nullptr);
    const QImage shown = hint->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int w = shown.width(), h = shown.height();
    const InterfaceColours& c = skinState().colours;
    // Left of the text and inside the frame, the column is the gradient, row by row.
    for (int y = 4; y < h - 4; ++y)
        EXPECT_EQ(QColor(shown.pixel(4, y)), TMyHintWindow::gradientRow(c.Hint1, c.Hint2, y, h))
            << "row " << y;
    // The picture's top row is Hint1, its last row close to Hint2.
    EXPECT_EQ(QColor(hint->picture().pixel(w / 2, 0)), c.Hint1);
    EXPECT_LE(distance(hint->picture().pixel(w - 1, h - 1), c.Hint2), 6);
    // The grey frame runs along pixel rows and columns 1 and width - 2 / height - 2.
    for (QPoint p :
         {QPoint(w / 2, 1), QPoint(w / 2, h - 2), QPoint(1, h / 2), QPoint(w - 2, h / 2)})
        EXPECT_EQ(shown.pixel(p), qRgb(0x70, 0x70, 0x70)) << p.x() << "," << p.y();
    // The text is light: some of its pixels are 0xF2F2F2, and none lie left of x = 8.
    int light = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (distance(shown.pixel(x, y), QColor(0xF2, 0xF2, 0xF2)) <= 6) {
                ++light;
                EXPECT_GE(x, 8);
                EXPECT_GE(y, 5);
            }
    EXPECT_GT(light, 10);

    // Hint1 equal to Hint2: one flat colour inside the frame, left of the text.
    skinState().colours.Hint1 = skinState().colours.Hint2 = QColor(0x30, 0x60, 0x90);
    const QImage flat = hint->grab().toImage();
    for (int y = 3; y < h - 3; ++y)
        EXPECT_EQ(flat.pixel(5, y), qRgb(0x30, 0x60, 0x90)) << "row " << y;
}

TEST_F(HintWindowTest, FollowsASkinChange) {
    QFile f(DEFAULT_SKIN);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray image = f.readAll();
    SkinTargets none;
    ASSERT_TRUE(LoadDefaultSkin(none, image));
    EXPECT_EQ(skinState().colours.Hint1, QColor(0x67, 0x88, 0xC9));

    Board board;
    TMyHintWindow* hint = showTip(*board.tipped("Skinned"), {5, 5}, "Skinned");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(QColor(hint->grab().toImage().pixel(4, 4)),
              TMyHintWindow::gradientRow(QColor(0x67, 0x88, 0xC9), QColor(0x2C, 0x96, 0xED), 4,
                                         hint->height()));

    // The same skin with other interface colours, as a skin file.
    platform::PeResources pe;
    ASSERT_TRUE(pe.open({reinterpret_cast<const std::uint8_t*>(image.constData()),
                         static_cast<std::size_t>(image.size())}));
    std::vector<skinpack::Resource> resources;
    for (const auto& e : pe.entries())
        resources.push_back({e.type, e.name, {e.data.begin(), e.data.end()}});
    const std::string colours = "[Text]\r\nHint1=#FF0000\r\nHint2=#0000ff\r\nMenus1=#999999\r\n";
    resources.push_back(
        {platform::kResourceRcData, std::uint16_t{101}, {colours.begin(), colours.end()}});
    orvel::testing::TempDir dir;
    const auto bytes = skinpack::writeResourceModule(resources);
    const std::string path = dir.write(
        "Red.skn", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const auto loaded = LoadSkinFile(none, QString::fromStdString(path));
    ASSERT_TRUE(loaded) << loaded.step << " " << loaded.error.toStdString();

    // The next hint, and the one on screen at its next paint, take the new colours.
    hint = showTip(*board.tipped("After the change", {400, 100}), {5, 5}, "After the change");
    ASSERT_NE(hint, nullptr);
    const QImage shown = hint->grab().toImage();
    const int h = hint->height();
    EXPECT_EQ(QColor(hint->picture().pixel(3, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shown.pixel(4, h / 2)),
              TMyHintWindow::gradientRow(Qt::red, Qt::blue, h / 2, h));
    EXPECT_LE(distance(hint->picture().pixel(3, h - 1), QColor(0, 0, 255)), 2 * 255 / h + 2);

    ASSERT_TRUE(LoadDefaultSkin(none, image));
    EXPECT_EQ(QColor(hint->grab().toImage().pixel(4, 4)),
              TMyHintWindow::gradientRow(QColor(0x67, 0x88, 0xC9), QColor(0x2C, 0x96, 0xED), 4, h));
}
