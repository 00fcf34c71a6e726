/*
 * Builds the frameless main player window: each skinnable control is created as a named child,
 * along with two popup menus and two timers, and a press on a movable part of the panel starts a
 * system window move. skinFace gathers the controls into a MainWindowFace. skinTargets combines
 * that face with the faces of whichever other windows are given, plus callbacks that read the
 * repeat, shuffle and equalizer toggle states when called.
 */
#include "core/PlayerMain.h"

#include "display/VisForm.h"
#include "playlist/window/PlaylistForm.h"
#include "sound/EqualizerForm.h"

#include <QWindow>

namespace orvel {

using namespace skin;

namespace {

// Creates a T owned by parent through Qt's parent-child ownership and gives it an object name.
template <class T> T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TPlayerMain::TPlayerMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TPlayerMain"));
    setWindowTitle(QStringLiteral("Orvel"));
    OrvelMain1 = named<TOrvelMain>(this, "OrvelMain1");
    scroll = named<TOrvelScroll>(this, "scroll");
    bar = named<TOrvelSlider>(this, "bar");
    bar->SeekMode = true;
    vsslider1 = named<TOrvelSlider>(this, "vsslider1");
    vsslider1->Min = 0;
    vsslider1->Max = 100;
    vsslider14 = named<TOrvelSlider>(this, "vsslider14");
    vsslider14->Min = -100;
    vsslider14->Max = 100;
    Play = named<TOrvelButton>(this, "Play");
    pausebtn = named<TOrvelButton>(this, "pausebtn");
    speedbutton1 = named<TOrvelButton>(this, "speedbutton1");
    next = named<TOrvelButton>(this, "next");
    prev = named<TOrvelButton>(this, "prev");
    Repeatbtn = named<TOrvelButton>(this, "Repeatbtn");
    Repeatbtn->Toggle = true;
    Repeatbtn->setToolTip(QStringLiteral("Repeat"));
    Shuffle = named<TOrvelButton>(this, "Shuffle");
    Shuffle->Toggle = true;
    Shuffle->setToolTip(QStringLiteral("Shuffle"));
    VisBtn = named<TOrvelButton>(this, "VisBtn");
    VisBtn->setToolTip(QStringLiteral("Show Visuals"));
    EkImgBtn1 = named<TOrvelButton>(this, "EkImgBtn1");
    EkImgBtn2 = named<TOrvelButton>(this, "EkImgBtn2");
    EkImgBtn3 = named<TOrvelButton>(this, "EkImgBtn3");
    EkImgBtn4 = named<TOrvelButton>(this, "EkImgBtn4");
    EkImgBtn5 = named<TOrvelButton>(this, "EkImgBtn5");
    EkImgBtn6 = named<TOrvelButton>(this, "EkImgBtn6");
    EkImgBtn7 = named<TOrvelButton>(this, "EkImgBtn7");

    menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menu"));
    // The Mode item is added hidden, so it stays in the menu's action list without being shown.
    menu->addAction(QStringLiteral("Mode"))->setVisible(false);
    VisualPlugins = menu->addMenu(QStringLiteral("Visual Plugins"));
    menu->addAction(QStringLiteral("Disable Visualizations"));
    // The panel keeps a pointer to this menu; the window owns it as its Qt parent.
    OrvelMain1->visMenu = menu;

    AdvPopupMenu1 = new QMenu(this);
    AdvPopupMenu1->setObjectName(QStringLiteral("AdvPopupMenu1"));
    AdvPopupMenu1->addAction(QStringLiteral("About"))->setShortcut(QKeySequence(Qt::Key_F1));
    AdvPopupMenu1->addAction(QStringLiteral("Settings"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    AdvPopupMenu1->addSeparator();
    AdvPopupMenu1->addAction(QStringLiteral("Plugins Manager"));
    AdvPopupMenu1->addAction(QStringLiteral("DSP Manager"));
    AdvPopupMenu1->addAction(QStringLiteral("Skins"));
    AdvPopupMenu1->addAction(QStringLiteral("Languages"));
    QMenu* utilities = AdvPopupMenu1->addMenu(QStringLiteral("Utilities"));
    utilities->addAction(QStringLiteral("Tag Editor"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    utilities->addAction(QStringLiteral("Search for Files..."));
    AdvPopupMenu1->addSeparator();
    AdvPopupMenu1->addAction(QStringLiteral("Exit"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    Timer2 = new QTimer(this);
    Timer2->setInterval(32);
    // From construction on, Timer2 calls RenderFrame every 32 ms, about 31 frames a second.
    connect(Timer2, &QTimer::timeout, OrvelMain1, &TOrvelMain::RenderFrame);
    Timer2->start();

    // A press on the panel's free parts moves the window (a system move also works on Wayland).
    connect(OrvelMain1, &TOrvelMain::OnMovableZone, this, [this](bool& canMove) {
        // startSystemMove needs a native window handle, so a press before the widget has one is
        // ignored.
        if (canMove && windowHandle())
            windowHandle()->startSystemMove();
    });
}

TPlayerMain::~TPlayerMain() = default;

MainWindowFace TPlayerMain::skinFace() {
    MainWindowFace f;
    f.window = this;
    f.OrvelMain1 = OrvelMain1;
    f.Play = Play;
    f.pausebtn = pausebtn;
    f.speedbutton1 = speedbutton1;
    f.next = next;
    f.prev = prev;
    f.Repeatbtn = Repeatbtn;
    f.Shuffle = Shuffle;
    f.VisBtn = VisBtn;
    f.EkImgBtn1 = EkImgBtn1;
    f.EkImgBtn2 = EkImgBtn2;
    f.EkImgBtn3 = EkImgBtn3;
    f.EkImgBtn4 = EkImgBtn4;
    f.EkImgBtn5 = EkImgBtn5;
    f.EkImgBtn6 = EkImgBtn6;
    f.EkImgBtn7 = EkImgBtn7;
    f.scroll = scroll;
    f.bar = bar;
    f.vsslider1 = vsslider1;
    f.vsslider14 = vsslider14;
    // Both popup menus go with the controls in the face.
    f.menus = {menu, AdvPopupMenu1};
    return f;
}

SkinTargets TPlayerMain::skinTargets(TEqualizerForm* equalizer, TPlaylistForm* playlist,
                                     TVis* vis) {
    SkinTargets t;
    t.main = skinFace();
    // Each other window is optional; a null pointer leaves its face in SkinTargets unset.
    if (equalizer)
        t.equalizer = equalizer->skinFace();
    if (playlist)
        t.playlist = playlist->skinFace();
    if (vis)
        t.vis = vis->skinFace();
    // State 2 is taken as on. The lambdas read the state each time they are called, so they follow
    // later clicks.
    t.repeatOn = [this] { return Repeatbtn->State == 2; };
    t.shuffleOn = [this] { return Shuffle->State == 2; };
    // equalizer is captured by value and tested first, so a null equalizer answers false instead
    // of being dereferenced.
    t.equalizerOn = [equalizer] { return equalizer && equalizer->EkImgBtn8->State == 2; };
    return t;
}

} // namespace orvel
