#pragma once
// The skinned main window: transport buttons, sliders, title and time displays, the panel, the
// notification-area icon and two menus, with every handler of the window. The controls carry
// the names the skins and the handlers use; the skin layer builds their pictures and places.
//
// Life: created first at start-up; Connect() gives it the engine and the other windows once they
// exist (before it is first shown); it lives for the whole run. Everything runs on the
// user-interface thread.
#include "orvel/audio.h"
#include "skin/FormMagnet.h"
#include "skin/SkinFaces.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>

class QSystemTrayIcon;

namespace orvel {

class CompanionLibrary;
class EngineView;
class MessageDispatcher;
class PlaybackEngine;
class PlayerMainEngineView;
class PlayerMainMessages;
class TEqualizerForm;
class TPlaylistForm;
class TSettings;
class TVis;

// What the main window works with. Every pointer may be null (tests leave some out); the
// pointed-to objects must outlive the window or be disconnected first.
struct MainWindowLinks {
    PlaybackEngine* engine = nullptr;
    TPlaylistForm* playlistWindow = nullptr;
    TEqualizerForm* equalizerWindow = nullptr;
    TVis* visWindow = nullptr;
    // The settings: the window takes its values from them and registers its collector.
    TSettings* settings = nullptr;
    const CompanionLibrary* companion = nullptr;
    // False when this run's command line replaced the playlist: the first play then starts the
    // new entry at its beginning instead of at the position saved for another entry.
    bool resumePosition = true;
};

// Windows and actions that later parts of the program provide. Null: the menu entry or key is
// there and does nothing (the window shows and hides plainly where a slide is missing).
struct MainWindowHooks {
    std::function<void()> showSettings, showSkins, showLanguages;
    std::function<void()> showPluginsManager, showDspManager;
    // "Search for Files..." and the J key: a new find window replaces an open one.
    std::function<void()> newFindWindow;
    // The equalizer and visualization windows slide out from behind the main window, or in.
    std::function<void()> slideEqualizer, slideVis;
    // A "Visual Plugins" entry was chosen (its index); "Disable Visualizations" switched them
    // off (false) or on again (true).
    std::function<void(int)> startVisPlugin;
    std::function<void(bool)> visualizationsEnabled;
    // A new stream plays: the built-in spectrum and the visualization host take it.
    std::function<void(OA_CHANNEL)> publishStream;
    // The video window, when one exists (its keys act like the main window's).
    std::function<QWidget*()> videoWindow;
};

// Where the equalizer and visualization windows sit glued to the main window.
struct GluedPlaces {
    QPoint equalizer, vis;
};
// `eqmove` 0 docks the equalizer right of the main window, 1 below it.
GluedPlaces GluedPositions(const QRect& main, const QSize& equalizer, const QSize& vis, int eqmove);

class TPlayerMain : public QWidget {
    Q_OBJECT
public:
    explicit TPlayerMain(QWidget* parent = nullptr);
    ~TPlayerMain() override;

    skin::TOrvelMain* OrvelMain1;
    skin::TOrvelButton *Play, *pausebtn, *speedbutton1, *next, *prev;
    skin::TOrvelButton *Repeatbtn, *Shuffle, *VisBtn;
    skin::TOrvelButton *EkImgBtn1, *EkImgBtn2, *EkImgBtn3, *EkImgBtn4, *EkImgBtn5, *EkImgBtn6,
        *EkImgBtn7;
    skin::TOrvelScroll* scroll;
    skin::TOrvelSlider *bar, *vsslider1, *vsslider14;
    QMenu* menu;          // "Mode" (hidden), "Visual Plugins", "Disable Visualizations"
    QMenu* AdvPopupMenu1; // the main menu
    QMenu* VisualPlugins;
    QMenu* Utilities;
    QAction *Mode1, *DisableVisualizations1;
    QAction *About1, *Setting1, *PluginsManager1, *DSPManager1, *Skins1, *Languages1;
    QAction *agEditor2, *SearchforFiles1, *Exit1;
    QAction* AudioRecorder1 = nullptr;  // present when orvelrec is in the program folder
    QAction* AudioConverter1 = nullptr; // present when orvelconv is
    QTimer* Timer1;                     // 500 ms, created stopped
    QTimer* Timer2;                     // 32 ms, running
    QSystemTrayIcon* tray;

    // ---- window state ----
    // PlayMode flags (pmAdvance, pmShuffle, pmRepeat); Advance is always set.
    std::uint8_t PlayMode() const { return playMode_; }
    // True: the time display shows the elapsed time; false: the remaining time.
    bool Counting = false;
    // "Scroll Title in Taskbar" (the settings window's choice).
    bool ScrollTitleInTaskbar = false;
    // 0 "Taskbar and Tray", 1 "Only Taskbar", 2 "Only Tray".
    int TrayMode() const { return trayMode_; }
    void ApplyTrayMode(int mode);
    // Set while the player is hidden into the notification area.
    bool TrayHidden() const { return trayHidden_; }
    // The words of the notices ([Main] keys 24 to 28 of a language file); English until a
    // language file is loaded.
    struct TLanguage {
        QString volume = QStringLiteral("Volume");
        QString balance = QStringLiteral("Balance");
        QString left = QStringLiteral("Left");
        QString right = QStringLiteral("Right");
        QString seek = QStringLiteral("Seek");
    } Language;
    // The stream the panel's analyser and the visualizations show.
    OA_CHANNEL PanelStream() const { return panelStream_; }

    // ---- wiring ----
    skin::MainWindowFace skinFace();
    // The four windows as the skin loaders take them.
    skin::SkinTargets skinTargets(TEqualizerForm* equalizer, TPlaylistForm* playlist, TVis* vis);
    // What the engine drives (create the engine over it).
    EngineView& engineView();
    // Takes the engine and the windows, applies the settings read at start-up (Counting,
    // PlayMode, Volume, VisInteger, the window's place, TrayMode) and registers the collector of
    // the window's values for the save at exit.
    void Connect(const MainWindowLinks& links, MainWindowHooks hooks = {});
    // Lets go of the engine and the other windows (before they are destroyed).
    void Disconnect();
    const MainWindowLinks& links() const { return links_; }
    MainWindowHooks& hooks() { return hooks_; }
    // The Winamp message interface, answered by this window.
    MessageDispatcher& messages();
    // Where orvelrec and orvelconv are looked for (the program folder). Set before Connect.
    std::string utilitiesFolder;

    // ---- handlers ----
    void PlayClick();
    void pausebtnClick();
    void speedbutton1Click();
    void nextClick();
    void prevClick();
    void RepeatbtnClick();
    void ShuffleClick();
    void barChange();
    void barChange2();
    void VsSlider1Change();
    void vsslider14Change();
    void FormMouseWheelUp();
    void FormMouseWheelDown();
    void OrvelMain1TimerClick();
    void TrayClick();
    void About1Click();
    void agEditor2Click();
    void SearchforFiles1Click();
    void Setting1Click();
    void Skins1Click();
    void Languages1Click();
    void PluginsManager1Click();
    void DSPManager1Click();
    void VisualPluginClick(int index);
    void DisableVisualizations1Click();
    void Exit1Click();
    void EkImgBtn1Click(); // the visualization menu at the pointer
    void EkImgBtn2Click(); // playlist window shown or closed
    void EkImgBtn3Click(); // equalizer window in or out
    void EkImgBtn4Click(); // minimise the application
    void EkImgBtn5Click(); // Add Files
    void EkImgBtn7Click(); // the main menu at the pointer
    void VisBtnClick();    // visualization window in or out
    // The first show: the previous run's entry plays again from its saved position.
    void FormShow();

    // ---- what the keys, the wheel and the messages do ----
    // The volume slider to `volume` (clamped), applied with its notice when it changed.
    void ChangeVolume(int volume);
    // The position slider by `seconds`, then a seek there.
    void SeekBy(int seconds);
    // Turns Shuffle or Repeat on or off, with the toggle button's state (no picture loaded).
    void SetShuffle(bool on);
    void SetRepeat(bool on);
    // Minimises the application: into the notification area with "Only Tray" where the desktop
    // has one, otherwise as a normal minimise.
    void MinimizeApplication();
    // Snaps the window to screen edges and the other skinned windows while it is dragged, and
    // carries the windows docked to it along.
    skin::TFormMagnet* FormMagnet1 = nullptr;

    // Brings the player back from the notification area or a minimise, to the front.
    void Restore();
    // The Visual Plugins entries (one per plug-in found); the ticked one, -1 for none.
    QList<QAction*> visPluginItems;
    int TickedVisPlugin() const;

protected:
    void showEvent(QShowEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void changeEvent(QEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    friend class PlayerMainEngineView;
    friend class PlayerMainMessages;
    friend class KeyFilter;

    void createMenus();
    void createUtilities();
    void createVisualPlugins();
    void createTray();
    void installKeyFilter();
    void removeKeyFilter();
    void connectHandlers();
    void applySettings();
    void placeWindow(int left, int top);
    void glueWindows();
    // The key rules; true when the key acted.
    bool handleKey(int key, bool keypad, QWidget* activeWindow);
    void hideIntoTray();
    void hideOthers();
    void showOthers();
    void notice(const QString& text);
    void startUtility(const QString& program);
    void setPanelStream(OA_CHANNEL stream) { panelStream_ = stream; }

    std::unique_ptr<PlayerMainEngineView> engineView_;
    std::unique_ptr<PlayerMainMessages> messagePlayer_;
    std::unique_ptr<MessageDispatcher> dispatcher_;
    QObject* keyFilter_ = nullptr; // a child: the application-wide key rules
    MainWindowLinks links_;
    MainWindowHooks hooks_;
    std::uint8_t playMode_ = 1;
    int trayMode_ = 0;
    bool trayHidden_ = false;
    bool shownOnce_ = false;
    OA_CHANNEL panelStream_ = 0;
    // Windows hidden with the main window into the notification area or by a minimise.
    QList<QPointer<QWidget>> hiddenWithMain_;
    int wheelRemainder_ = 0;
};

} // namespace orvel
