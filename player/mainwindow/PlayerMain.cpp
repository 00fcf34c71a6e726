/*
 * Builds the skinned main window's controls, menus and timers, and wires their signals to the
 * window's handlers. Connect() later hands the window its engine, other windows and settings. It
 * then adds the utility and visualization menu entries, applies the saved values and registers a
 * collector that writes them back at the save. From then on, each move of the window re-glues the
 * equalizer and visualization windows beside it, and the first show queues FormShow. The
 * destructor calls Disconnect so the playlist window no longer holds callbacks into a destroyed
 * window.
 */
#include "mainwindow/PlayerMain.h"

#include "app/CompanionLibrary.h"
#include "app/Settings.h"
#include "engine/Engine.h"
#include "mainwindow/PlayerMainEngineView.h"
#include "mainwindow/PlayerMainMessages.h"
#include "mainwindow/WindowSystem.h"
#include "playlist/PlaylistSet.h"
#include "playlist/window/PlaylistForm.h"
#include "skin/SkinLoader.h"
#include "sound/EqualizerForm.h"
#include "vis/VisForm.h"
#include "vis/VisPluginList.h"

#include "orvel/platform/Paths.h"

#include <cmath>
#include <filesystem>
#include <QActionGroup>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace orvel {

using namespace skin;

namespace {

// Creates a child owned by `parent` through Qt's parent ownership and gives it the object name
// that the skins and handlers look it up by.
template <class T> T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The caption is read as UTF-8 and the shortcut as Latin-1; a null shortcut leaves the entry
// without one.
QAction* entry(QMenu* menu, const char* text, const char* shortcut = nullptr) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    if (shortcut)
        a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    return a;
}

// Rounds with std::nearbyint under the current rounding mode, so 2.5 becomes 2 and 3.5 becomes 4.
int roundHalfEven(double v) {
    return static_cast<int>(std::nearbyint(v)); // the default rounding mode: halves to even
}

// The glued top of a window of height `h` beside a main window: level with the main window's
// top when it is taller, otherwise centred on it.
int gluedTop(const QRect& main, int h) {
    // Example: a main window with top 100 and height 116 and a window 100 high gives 100 +
    // round(16 / 2.0) = 108. A window 200 high gives 100. An odd gap of 5 gives 2.5, which rounds
    // to 2.
    return h > main.height() ? main.top() : main.top() + roundHalfEven((main.height() - h) / 2.0);
}

} // namespace

// Any eqmove other than 1 docks the equalizer to the right. The equalizer overlaps the main window
// by 5 pixels and the vis window by 10. Example: main (0,0) 275x116 with eqmove 0 puts the
// equalizer at x 270; a vis window 275 wide goes to x 0 - 275 + 10 = -265. With eqmove 1 and an
// equalizer as wide as the main window, it sits at (0, 111).
GluedPlaces GluedPositions(const QRect& main, const QSize& equalizer, const QSize& vis,
                           int eqmove) {
    GluedPlaces p;
    if (eqmove == 1)
        p.equalizer = QPoint(main.left() + roundHalfEven((main.width() - equalizer.width()) / 2.0),
                             main.top() + main.height() - 5);
    else
        p.equalizer = QPoint(main.left() + main.width() - 5, gluedTop(main, equalizer.height()));
    p.vis = QPoint(main.left() - vis.width() + 10, gluedTop(main, vis.height()));
    return p;
}

// The utilities folder starts as the program folder, so createUtilities finds orvelrec and
// orvelconv there unless the folder is changed before Connect.
TPlayerMain::TPlayerMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      utilitiesFolder(platform::programFolder()) {
    setObjectName(QStringLiteral("TPlayerMain"));
    setWindowTitle(QStringLiteral("Orvel"));
    setWindowRole(QStringLiteral("Orvel")); // the window class other programs look for
    setFocusPolicy(Qt::StrongFocus);
    OrvelMain1 = named<TOrvelMain>(this, "OrvelMain1");
    scroll = named<TOrvelScroll>(this, "scroll");
    scroll->hide(); // until the first track starts
    bar = named<TOrvelSlider>(this, "bar");
    // Marks the position bar as a seek slider, unlike the volume and balance sliders below.
    bar->SeekMode = true;
    bar->hide();
    vsslider1 = named<TOrvelSlider>(this, "vsslider1");
    // Volume runs 0 to 100; applySettings clamps the saved volume to the same range.
    vsslider1->Min = 0;
    vsslider1->Max = 100;
    vsslider14 = named<TOrvelSlider>(this, "vsslider14");
    // Balance runs from -100 to 100, so 0 is centred.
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
    // A control takes its size from the skin's picture; one the skin leaves without a picture
    // (a Winamp skin has no mode button) stays out of sight.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != OrvelMain1)
            control->resize(0, 0);

    FormMagnet1 = new skin::TFormMagnet(this, {20, 15, true});
    // Must come after OrvelMain1 exists (it receives visMenu) and before connectHandlers, which
    // connects the actions made here.
    createMenus();
    // Not started here; Connect ties its timeout to the engine's position tick.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(32);
    // Redraws the panel about 31 times a second, whether or not anything plays.
    connect(Timer2, &QTimer::timeout, OrvelMain1, &TOrvelMain::RenderFrame);
    Timer2->start();
    createTray();

    // The dispatcher takes a reference to messagePlayer_, so the message player must be built
    // first. Declaring them in this order also destroys the dispatcher before the object it refers
    // to.
    engineView_ = std::make_unique<PlayerMainEngineView>(*this);
    messagePlayer_ = std::make_unique<PlayerMainMessages>(*this);
    dispatcher_ = std::make_unique<MessageDispatcher>(*messagePlayer_);
    connectHandlers();
}

TPlayerMain::~TPlayerMain() {
    // Clears the playlist window's callbacks into this window and removes the key filter before
    // the members go away.
    Disconnect();
}

void TPlayerMain::createMenus() {
    menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menu"));
    Mode1 = menu->addAction(QStringLiteral("Mode"));
    Mode1->setVisible(false);
    VisualPlugins = menu->addMenu(QStringLiteral("Visual Plugins"));
    VisualPlugins->setObjectName(QStringLiteral("VisualPlugins"));
    DisableVisualizations1 = menu->addAction(QStringLiteral("Disable Visualizations"));
    DisableVisualizations1->setCheckable(true);
    // The panel opens this menu itself, so it gets the pointer here.
    OrvelMain1->visMenu = menu;

    AdvPopupMenu1 = new QMenu(this);
    AdvPopupMenu1->setObjectName(QStringLiteral("AdvPopupMenu1"));
    About1 = entry(AdvPopupMenu1, "About", "F1");
    Setting1 = entry(AdvPopupMenu1, "Settings", "Ctrl+P");
    AdvPopupMenu1->addSeparator();
    PluginsManager1 = entry(AdvPopupMenu1, "Plugins Manager");
    DSPManager1 = entry(AdvPopupMenu1, "DSP Manager");
    Skins1 = entry(AdvPopupMenu1, "Skins");
    Languages1 = entry(AdvPopupMenu1, "Languages");
    Utilities = AdvPopupMenu1->addMenu(QStringLiteral("Utilities"));
    Utilities->setObjectName(QStringLiteral("Utilities"));
    agEditor2 = entry(Utilities, "Tag Editor", "Ctrl+T");
    SearchforFiles1 = entry(Utilities, "Search for Files...");
    AdvPopupMenu1->addSeparator();
    Exit1 = entry(AdvPopupMenu1, "Exit", "Ctrl+X");
    // The shortcuts work while the main window is active (F1 goes through the key rules).
    for (QAction* a : {Setting1, agEditor2, Exit1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        // Adding the actions to the window itself lets their shortcuts fire while the popup menu
        // is closed.
        addAction(a);
    }
}

// "Audio Recorder" and "Audio Converter" are offered when their programs are beside the player.
void TPlayerMain::createUtilities() {
    namespace fs = std::filesystem;
    // A set action is left alone, so repeated Connect calls add no duplicate entries. The
    // error_code overload turns a missing folder or file into "not offered" instead of an
    // exception.
    const auto offer = [this](QAction*& action, const char* caption, const char* program) {
        if (action)
            return;
        std::error_code ec;
        const fs::path path = fs::path(utilitiesFolder) / program;
        if (!fs::is_regular_file(path, ec))
            return;
        action = Utilities->addAction(QString::fromLatin1(caption));
        const QString file = QString::fromStdString(path.string());
        // The path is captured by value, so each entry starts its own program.
        connect(action, &QAction::triggered, this, [this, file] { startUtility(file); });
    };
    offer(AudioRecorder1, "Audio Recorder", "orvelrec");
    offer(AudioConverter1, "Audio Converter", "orvelconv");
}

// One entry per visualization plug-in; a chosen entry is ticked alone.
void TPlayerMain::createVisualPlugins() {
    // Entries already built are kept, so a second Connect adds no duplicates. If the first scan
    // found nothing, the scan runs again.
    if (!visPluginItems.isEmpty())
        return;
    // The group is owned by the submenu; being exclusive, ticking one entry unticks the others.
    auto* group = new QActionGroup(VisualPlugins);
    group->setExclusive(true);
    for (const VisPluginFile& plugin : FindVisPlugins(platform::contentFolders("plugins"))) {
        QAction* item = VisualPlugins->addAction(QString::fromStdString(plugin.name));
        item->setCheckable(true);
        item->setActionGroup(group);
        item->setData(QString::fromStdString(plugin.path));
        // The index is taken before the append, so it equals the entry's place in visPluginItems.
        // VisualPluginClick, TickedVisPlugin and the saved setting all use this numbering.
        const int index = static_cast<int>(visPluginItems.size());
        connect(item, &QAction::triggered, this, [this, index] { VisualPluginClick(index); });
        visPluginItems.append(item);
    }
}

// The exclusive group allows at most one ticked entry; -1 means none, including when no plug-in
// was found.
int TPlayerMain::TickedVisPlugin() const {
    for (int i = 0; i < visPluginItems.size(); ++i)
        if (visPluginItems[i]->isChecked())
            return i;
    return -1;
}

void TPlayerMain::connectHandlers() {
    connect(Play, &TOrvelButton::OnClick, this, &TPlayerMain::PlayClick);
    connect(pausebtn, &TOrvelButton::OnClick, this, &TPlayerMain::pausebtnClick);
    connect(speedbutton1, &TOrvelButton::OnClick, this, &TPlayerMain::speedbutton1Click);
    connect(next, &TOrvelButton::OnClick, this, &TPlayerMain::nextClick);
    connect(prev, &TOrvelButton::OnClick, this, &TPlayerMain::prevClick);
    connect(Repeatbtn, &TOrvelButton::OnClick, this, &TPlayerMain::RepeatbtnClick);
    connect(Shuffle, &TOrvelButton::OnClick, this, &TPlayerMain::ShuffleClick);
    connect(VisBtn, &TOrvelButton::OnClick, this, &TPlayerMain::VisBtnClick);
    connect(EkImgBtn1, &TOrvelButton::OnClick, this, &TPlayerMain::EkImgBtn1Click);
    connect(EkImgBtn2, &TOrvelButton::OnClick, this, &TPlayerMain::EkImgBtn2Click);
    connect(EkImgBtn3, &TOrvelButton::OnClick, this, &TPlayerMain::EkImgBtn3Click);
    connect(EkImgBtn4, &TOrvelButton::OnClick, this, &TPlayerMain::EkImgBtn4Click);
    connect(EkImgBtn5, &TOrvelButton::OnClick, this, &TPlayerMain::EkImgBtn5Click);
    // This button closes the main window directly, with no handler of its own.
    connect(EkImgBtn6, &TOrvelButton::OnClick, this, &QWidget::close);
    connect(EkImgBtn7, &TOrvelButton::OnClick, this, &TPlayerMain::EkImgBtn7Click);
    connect(bar, &TOrvelSliderBase::OnChange, this, &TPlayerMain::barChange);
    connect(bar, &TOrvelSliderBase::OnChange2, this, &TPlayerMain::barChange2);
    connect(vsslider1, &TOrvelSliderBase::OnChange, this, &TPlayerMain::VsSlider1Change);
    connect(vsslider14, &TOrvelSliderBase::OnChange, this, &TPlayerMain::vsslider14Change);
    connect(OrvelMain1, &TOrvelMain::OnTimerClick, this, &TPlayerMain::OrvelMain1TimerClick);
    // A press on the panel's free parts moves the window, as a press on a caption would.
    connect(OrvelMain1, &TOrvelMain::OnMovableZone, this, [this](bool& canMove) {
        // The movable-zone flag is passed by reference; a drag starts only when it is set and the
        // left button is down.
        if (canMove && (QGuiApplication::mouseButtons() & Qt::LeftButton))
            FormMagnet1->startMove(QCursor::pos());
    });
    connect(About1, &QAction::triggered, this, &TPlayerMain::About1Click);
    connect(Setting1, &QAction::triggered, this, &TPlayerMain::Setting1Click);
    connect(PluginsManager1, &QAction::triggered, this, &TPlayerMain::PluginsManager1Click);
    connect(DSPManager1, &QAction::triggered, this, &TPlayerMain::DSPManager1Click);
    connect(Skins1, &QAction::triggered, this, &TPlayerMain::Skins1Click);
    connect(Languages1, &QAction::triggered, this, &TPlayerMain::Languages1Click);
    connect(agEditor2, &QAction::triggered, this, &TPlayerMain::agEditor2Click);
    connect(SearchforFiles1, &QAction::triggered, this, &TPlayerMain::SearchforFiles1Click);
    connect(Exit1, &QAction::triggered, this, &TPlayerMain::Exit1Click);
    connect(DisableVisualizations1, &QAction::triggered, this,
            &TPlayerMain::DisableVisualizations1Click);
}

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
    f.menus = {menu, AdvPopupMenu1};
    return f;
}

SkinTargets TPlayerMain::skinTargets(TEqualizerForm* equalizer, TPlaylistForm* playlist,
                                     TVis* vis) {
    SkinTargets t;
    t.main = skinFace();
    if (equalizer)
        t.equalizer = equalizer->skinFace();
    if (playlist)
        t.playlist = playlist->skinFace();
    if (vis)
        t.vis = vis->skinFace();
    t.repeatOn = [this] { return (playMode_ & pmRepeat) != 0; };
    t.shuffleOn = [this] { return (playMode_ & pmShuffle) != 0; };
    t.equalizerOn = [equalizer] { return equalizer && equalizer->EkImgBtn8->State == 2; };
    return t;
}

EngineView& TPlayerMain::engineView() {
    return *engineView_;
}

MessageDispatcher& TPlayerMain::messages() {
    return *dispatcher_;
}

void TPlayerMain::Connect(const MainWindowLinks& links, MainWindowHooks hooks) {
    // Dropping the previous links first means a second Connect leaves no old timer connection or
    // playlist callbacks behind.
    Disconnect();
    links_ = links;
    hooks_ = std::move(hooks);
    createUtilities();
    createVisualPlugins();
    if (links_.engine)
        connect(Timer1, &QTimer::timeout, this, [this] {
            // The engine is checked again at each tick instead of only when connecting.
            if (links_.engine)
                links_.engine->PositionTick();
        });
    if (TPlaylistForm* pl = links_.playlistWindow) {
        pl->services.mainWindow = this;
        pl->services.seekBy = [this](int seconds) { SeekBy(seconds); };
        SetSkipTaskbar(pl, true); // the player has one taskbar button: the main window's
    }
    for (QWidget* w :
         {static_cast<QWidget*>(links_.equalizerWindow), static_cast<QWidget*>(links_.visWindow)})
        if (w)
            SetSkipTaskbar(w, true);
    // The key filter is taken out again by Disconnect.
    installKeyFilter();
    // Must come last: it needs the engine, the equalizer window and the visualization entries made
    // above.
    applySettings();
}

void TPlayerMain::Disconnect() {
    removeKeyFilter();
    // Removes every Timer1 timeout connection to this window, including the engine tick lambda.
    disconnect(Timer1, &QTimer::timeout, this, nullptr);
    if (links_.playlistWindow) {
        links_.playlistWindow->services.seekBy = nullptr;
        links_.playlistWindow->services.mainWindow = nullptr;
    }
    // Resets to default links and empty hooks, so later calls see null pointers and do nothing.
    links_ = MainWindowLinks();
    hooks_ = MainWindowHooks();
}

// The values read from the settings at start-up go into the controls; at the save, the
// controls give them back.
void TPlayerMain::applySettings() {
    TSettings* settings = links_.settings;
    if (!settings)
        return;
    const SettingsValues& v = settings->values();
    Counting = v.counting;
    SetShuffle((v.playMode & pmShuffle) != 0);
    SetRepeat((v.playMode & pmRepeat) != 0);
    // Example: a saved volume of 150 becomes 100 and -5 becomes 0.
    vsslider1->Value = std::clamp(v.volume, 0, 100);
    vsslider1->update();
    if (links_.engine)
        vsslider14->Value = links_.engine->SetBalance(v.balance);
    vsslider14->update();
    // A saved index outside the current list, for example after a plug-in was removed, ticks
    // nothing.
    if (v.visIntegerRead >= 0 && v.visIntegerRead < visPluginItems.size())
        visPluginItems[v.visIntegerRead]->setChecked(true);
    if (links_.equalizerWindow)
        links_.equalizerWindow->EkImgBtn8->SetState(v.eqEnabled ? 2 : 1);
    ApplyTrayMode(v.trayMode);
    // Uses the current size(), so the window should already have its skinned size.
    placeWindow(v.mainLeft, v.mainTop);

    // The collector holds a guarded pointer; if the window is gone by the save it leaves the
    // values untouched.
    settings->addCollector([w = QPointer<TPlayerMain>(this)](SettingsValues& values) {
        if (!w)
            return;
        values.counting = w->Counting;
        // With no plug-in ticked, the visInteger already in `values` stays as it was.
        if (const int ticked = w->TickedVisPlugin(); ticked >= 0)
            values.visInteger = ticked;
        values.balance = w->vsslider14->Value;
        values.playMode = w->playMode_;
        values.songPos = w->bar->Value;
        if (w->links_.equalizerWindow)
            values.eqEnabled = w->links_.equalizerWindow->EkImgBtn8->State == 2;
        values.volume = w->vsslider1->Value;
        values.mainTop = w->y();
        values.mainLeft = w->x();
        values.mainHeight = w->height();
        values.trayMode = w->trayMode_;
    });
}

// The saved place, unless no screen shows any of it any more (a monitor was removed): then the
// window comes up in the middle of the primary screen.
void TPlayerMain::placeWindow(int left, int top) {
    // Example: a place saved at (3000, 100) with only one screen 1920 wide meets no screen, so the
    // window is centred. On an available area of 1920x1040, a 275x116 window goes to (959 - 137,
    // 519 - 58) = (822, 461).
    const QRect wanted(QPoint(left, top), size());
    for (QScreen* s : QGuiApplication::screens())
        if (s->availableGeometry().intersects(wanted)) {
            move(left, top);
            return;
        }
    // With no primary screen at all, the saved place is used as it is.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    } else {
        move(left, top);
    }
}

void TPlayerMain::glueWindows() {
    QWidget* eq = links_.equalizerWindow;
    QWidget* vis = links_.visWindow;
    if (!eq && !vis)
        return;
    // A missing window gets an empty size; its computed point is ignored below.
    const GluedPlaces p = GluedPositions(geometry(), eq ? eq->size() : QSize(),
                                         vis ? vis->size() : QSize(), skinState().eqmove);
    if (eq)
        eq->move(p.equalizer);
    if (vis)
        vis->move(p.vis);
}

void TPlayerMain::moveEvent(QMoveEvent*) {
    // Every move of the main window, including those from placeWindow and dragging, moves the
    // glued windows along.
    glueWindows();
}

void TPlayerMain::showEvent(QShowEvent*) {
    // Later shows, such as a return from the notification area, do not resume playback again.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The first show resumes playback once the window is on screen.
    QMetaObject::invokeMethod(this, &TPlayerMain::FormShow, Qt::QueuedConnection);
}

} // namespace orvel
