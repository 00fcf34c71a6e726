// Measures the playlist window on a 100,000-row playlist: one scroll step (wheel, keys, scroll
// bar) with the paint that follows, a click that selects a row, and a paint of a fully selected
// list. Only the visible rows are drawn, so a step costs the same at any length.
//
//   QT_QPA_PLATFORM=offscreen bench_playlist_window
#include "WindowTestSupport.h"

#include <chrono>
#include <cstdio>
#include <functional>

using namespace orvel;
using Clock = std::chrono::steady_clock;

namespace {

// Mean time of one call of `step`, in milliseconds, over `count` calls.
double PerStep(int count, const std::function<void(int)>& step) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        step(i);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count;
}

void Report(const char* what, double ms) {
    std::printf("%-58s %8.3f ms\n", what, ms);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    for (int rows : {1'000, 100'000}) {
        test::WindowFixture f(40, 420);
        std::vector<std::string> paths;
        paths.reserve(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i)
            paths.push_back("/home/user/Music/Artist " + std::to_string(i / 120) + "/Track " +
                            std::to_string(i) + " - a title of ordinary length.mp3");
        const auto fillStart = Clock::now();
        f.set.AddPaths(paths, -1);
        f.form.Repaint();
        std::printf("== %d rows (added and painted in %.1f ms)\n", rows,
                    std::chrono::duration<double, std::milli>(Clock::now() - fillStart).count());
        const int steps = 2000;
        Report("wheel notch + paint", PerStep(steps, [&](int i) {
                   QWheelEvent e(QPointF(60, 100), QPointF(60, 100), QPoint(),
                                 QPoint(0, i % 400 < 200 ? -120 : 120), Qt::NoButton,
                                 Qt::NoModifier, Qt::NoScrollPhase, false);
                   QApplication::sendEvent(&f.form, &e);
                   f.form.Repaint();
               }));
        Report("scroll bar jump + paint", PerStep(steps, [&](int i) {
                   f.form.scrollBar->onChange((i * 7919) % f.form.scrollBar->Max());
               }));
        Report("Down key (select next, scroll) + paint", PerStep(steps, [&](int) {
                   QTest::keyClick(&f.form, Qt::Key_Down);
                   f.form.Repaint();
               }));
        Report("click on a row (select) + paint", PerStep(200, [&](int i) {
                   QTest::mouseClick(&f.form, Qt::LeftButton, {}, f.rowPoint(i % 30));
                   f.form.Repaint();
               }));
        f.set.SelectAll();
        Report("paint of a fully selected list", PerStep(steps, [&](int) { f.form.Repaint(); }));
    }
    return 0;
}
