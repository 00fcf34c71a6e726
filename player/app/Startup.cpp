#include "app/Startup.h"

#include "app/CrashLog.h"
#include "app/HandOff.h"
#include "app/HandOffServer.h"
#include "app/PlayerContext.h"
#include "app/ShutdownSignals.h"
#include "app/SplashWindow.h"
#include "engine/Engine.h"
#include "mainwindow/MessageRouter.h"
#include "mainwindow/PlayerMain.h"
#include "playlist/window/PlayerMediaInfo.h"
#include "playlist/window/PlaylistForm.h"
#include "sound/DspManager.h"
#include "sound/EqPresets.h"
#include "sound/EqualizerForm.h"
#include "sound/LadspaLibrary.h"
#include "sound/PlayerSoundChain.h"
#include "vis/VisForm.h"

#include "skin/HintWindow.h"
#include "skin/SkinLoader.h"
#include "skin/WinampSkin.h"

#include "orvel/platform/Ini.h"
#include "orvel/platform/Paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <QMessageBox>
#include <QPointer>
#include <thread>

namespace orvel {
namespace {

PlayerContext* gContext = nullptr;

constexpr auto kHandOffWait = std::chrono::seconds(10);

// Command-line arguments are files, folders or URLs. A leading "-" marks an option (Qt's own, for
// instance) unless it follows "--". Paths are made absolute against this process's folder.
std::vector<std::string> mediaArguments(int argc, char** argv) {
    std::vector<std::string> out;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (options && !arg.empty() && arg[0] == '-')
            continue;
        if (!arg.empty())
            out.push_back(platform::absolutePath(arg));
    }
    return out;
}

// Hand-off target of the running player: forwards to whatever the windows registered.
class ContextHandOffTarget : public HandOffTarget {
public:
    explicit ContextHandOffTarget(PlayerContext& c) : context_(c) {}
    int handOverArgument(const std::string& argument) override {
        return context_.handOverArgument ? context_.handOverArgument(argument) : -1;
    }
    void restoreRequest() override {
        if (context_.restoreRequest)
            context_.restoreRequest();
    }

private:
    PlayerContext& context_;
};

// Ends the event loop once the main window has accepted its close.
class MainWindowCloseWatcher : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close && event->isAccepted())
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return false;
    }
};

enum class InstanceRole { Player, HandedOff, Failed };

// Decides whether this process becomes the player or hands its arguments to the one running.
InstanceRole claimInstance(InstanceLock& lock, const std::string& runtime,
                           const std::vector<std::string>& arguments) {
    if (lock.tryAcquire(instanceLockPath(runtime)))
        return InstanceRole::Player;
    const auto end = std::chrono::steady_clock::now() + kHandOffWait;
    std::string error;
    while (std::chrono::steady_clock::now() < end) {
        if (handOffToRunningPlayer(handOffSocketPath(runtime), arguments,
                                   std::chrono::milliseconds(200), &error))
            return InstanceRole::HandedOff;
        // The other player may have ended meanwhile: then this one takes over.
        if (lock.tryAcquire(instanceLockPath(runtime)))
            return InstanceRole::Player;
    }
    std::fprintf(stderr, "orvel: another Orvel is running but does not answer (%s)\n",
                 error.c_str());
    return InstanceRole::Failed;
}

QByteArray resourceImage(const CompanionLibrary& companion) {
    const std::string_view image = companion.resourceImage();
    return QByteArray(image.data(), static_cast<qsizetype>(image.size()));
}

QImage companionPicture(const CompanionLibrary& companion, const QString& name) {
    const auto module = skin::SkinResourceModule::fromBytes(resourceImage(companion));
    if (!module)
        return {};
    return module->findBitmap(name).value_or(QImage());
}

QImage splashPicture(const CompanionLibrary& companion) {
    return companionPicture(companion, QStringLiteral("SPLASH"));
}

// The equalizer window takes its settings and what it works with.
void startEqualizer(PlayerContext& context, TEqualizerForm& eq, TPlayerMain& main,
                    PlaybackEngine& engine, QWidget* playlist) {
    const SettingsValues& v = context.settings.values();
    eq.SetBandPositions(v.eq);
    eq.SetPreampPosition(v.preamp);
    eq.SetEqualizerOn(v.eqEnabled);
    TEqualizerForm::Links links;
    links.mainWindow = &main;
    links.playlistWindow = playlist;
    links.currentStream = [&engine] { return engine.CurrentStream(); };
    links.showNotice = [&main](const QString& text) { main.scroll->ShowNotice(text); };
    links.dockSide = [] { return skin::skinState().eqmove; };
    links.presetsFile = [] { return QString::fromStdString(sound::EqPresetFile::DefaultPath()); };
    eq.SetLinks(std::move(links));
    context.settings.addCollector([w = QPointer<TEqualizerForm>(&eq)](SettingsValues& values) {
        if (!w)
            return;
        values.eq = w->BandPositions();
        values.preamp = w->Preamp->Value;
        values.eqEnabled = w->EqualizerOn();
    });
}

// The DSP manager: its plug-ins, its settings (read now, written at shutdown) and its links.
void startDspManager(PlayerContext& context, TDspMan& dsp, TPlayerMain& main,
                     PlaybackEngine& engine) {
    TDspMan::Links links;
    links.owner = &main;
    links.currentStream = [&engine] { return engine.CurrentStream(); };
    links.nativeRate = [&engine] { return engine.SampleRate(); };
    links.setMainBalance = [&main](int balance) {
        main.vsslider14->Value = std::clamp(balance, main.vsslider14->Min, main.vsslider14->Max);
        main.vsslider14Change();
    };
    links.reapplyBalance = [&main] { main.vsslider14Change(); };
    links.positionAboveOne = [&main] { return main.bar->Value > 1; };
    links.showNotice = [&main](const QString& text) { main.scroll->ShowNotice(text); };
    dsp.SetLinks(std::move(links));
    dsp.SetLogo(companionPicture(context.companion, QStringLiteral("LOGO")));
    dsp.LoadPlugins(platform::contentFolders("plugins"), sound::LadspaSearchPath());
    const SettingsValues& v = context.settings.values();
    dsp.ReadSettings({v.dsps1Max, v.dsps1Min, v.dsps1, v.dsps2, v.dsps3, v.winDsp});
    context.settings.addCollector([w = QPointer<TDspMan>(&dsp)](SettingsValues& values) {
        if (!w)
            return;
        const TDspMan::Settings s = w->CurrentSettings();
        values.dsps1Max = s.rateMax;
        values.dsps1Min = s.rateMin;
        values.dsps1 = s.rate;
        values.dsps2 = s.reverb;
        values.dsps3 = s.echo;
        values.winDsp = s.winDsp;
    });
}

bool endsWithIgnoringCase(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           platform::equalsIgnoreCase(std::string_view(text).substr(text.size() - suffix.size()),
                                      suffix);
}

// The skin named by the Skin setting: a Winamp archive (".wsz", unpacked by the companion
// library), a native skin file, or the built-in skin when the setting is empty or the file gone.
// A chosen skin that fails to load is reported in debug.log and the built-in skin is put on, so
// the player never starts half dressed.
void applyStartupSkin(PlayerContext& context, skin::SkinTargets& targets) {
    const std::string path = context.settings.values().skin;
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
        skin::SkinLoadResult result;
        if (endsWithIgnoringCase(path, ".wsz")) {
            const std::string folder = context.companion.winampSkinPath(path);
            result = skin::LoadWinampSkin(targets, QString::fromStdString(folder + "/"),
                                          QString::fromStdString(path));
        } else {
            result = skin::LoadSkinFile(targets, QString::fromStdString(path));
        }
        if (result.ok)
            return;
        writeDebugLog("TPlayerMain", "Skin " + path + " could not be loaded (step " +
                                         std::to_string(result.step) +
                                         "): " + result.error.toStdString());
    }
    const auto loaded = skin::LoadDefaultSkin(targets, resourceImage(context.companion));
    if (!loaded.ok)
        writeDebugLog("TPlayerMain", "The built-in skin could not be loaded (step " +
                                         std::to_string(loaded.step) +
                                         "): " + loaded.error.toStdString());
}

// ---- The playlist window: its model, the background loader, the stored playlists, its settings
// and the hand-over from a second instance ----

std::unique_ptr<TPlaylistForm> createPlaylistWindow(PlayerContext& c) {
    c.mediaInfo = NewPlayerMediaInfo(
        [&companion = c.companion](const std::string& path) { return companion.fileLength(path); });
    c.playlist = std::make_unique<playlist::PlaylistSet>();
    auto window = std::make_unique<TPlaylistForm>();
    window->services.mainWindow = c.mainWindow;
    window->services.showTagInfo = c.companion.ShowTagInfo;
    window->Attach(c.playlist.get());
    window->StartLoader(c.mediaInfo.get());
    return window;
}

// Once the playlist settings are read: the stored playlists and the command line go in and the
// window takes its stored place; from then on the settings collect its values at the save and a
// second instance's files reach it.
void startPlaylistWindow(PlayerContext& c, TPlaylistForm& window) {
    const SettingsValues& v = c.settings.values();
    window.StartUp(c.commandLine,
                   PlaylistWindowState{v.plLeft, v.plTop, v.plWidth, v.plHeight,
                                       v.plVisible.value_or(false), v.plIndex, v.index});
    c.settings.addCollector([&window](SettingsValues& values) {
        const PlaylistWindowState s = window.State();
        values.plTop = s.top;
        values.plLeft = s.left;
        values.plWidth = s.width;
        values.plHeight = s.height;
        values.plVisible = s.visible;
        values.plIndex = s.playlistIndex;
        values.index = s.entryIndex;
    });
    c.handOverArgument = [&window](const std::string& path) {
        return window.HandOverArgument(path);
    };
}

// ---- The playback engine: started with the main window, the playlist's player ----

// Engine start-up. False when the audio library is of the wrong version (the user was told).
bool startEngine(PlayerContext& c, PlaybackEngine& engine, TPlayerMain& window) {
    EngineOptions options;
    options.window = &window;
    options.coreFolder = platform::programFolder() + "core/";
    options.pluginFolders = platform::contentFolders("plugins");
#ifdef ORVEL_HAVE_TAGLIB
    options.tagReader = media::NewTagInfoReader();
#endif
    const EngineStartResult started = engine.StartUp(std::move(options));
    if (!started.ok) {
        QMessageBox::critical(nullptr, QString::fromStdString(started.caption),
                              QString::fromStdString(started.text));
        return false;
    }
    if (started.silentFallback)
        std::fprintf(stderr, "orvel: no sound output device could be opened; playing silently\n");
    c.engine = &engine;
    return true;
}

} // namespace

PlayerContext* playerContext() {
    return gContext;
}

int runPlayer(int argc, char** argv) {
    auto context = std::make_unique<PlayerContext>();
    context->commandLine = mediaArguments(argc, argv);

    // Single instance: decided before anything else, atomically.
    InstanceLock lock;
    const std::string runtime = platform::runtimeFolder();
    const bool privateRuntime = platform::ensurePrivateFolder(runtime);
    if (privateRuntime) {
        switch (claimInstance(lock, runtime, context->commandLine)) {
        case InstanceRole::HandedOff:
            return 0;
        case InstanceRole::Failed:
            return 1;
        case InstanceRole::Player:
            break;
        }
    } else {
        std::fprintf(stderr,
                     "orvel: %s is not a private folder of this user; a second Orvel started "
                     "later will not hand its files to this one\n",
                     runtime.c_str());
    }

    OrvelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvel"));
    skin::InstallHintWindow(app);
    gContext = context.get();

    std::string error;
    const std::string companionPath = CompanionLibrary::defaultPath();
    if (!context->companion.load(companionPath, &error)) {
        std::fprintf(stderr, "orvel: cannot load %s: %s\n", companionPath.c_str(), error.c_str());
        QMessageBox::critical(
            nullptr, QStringLiteral("Orvel Media Player"),
            QStringLiteral("Orvel cannot start: its companion library could not "
                           "be loaded.\n\n%1\n%2\n\nReinstall Orvel or build it "
                           "again with scripts/run.")
                .arg(QString::fromStdString(companionPath), QString::fromStdString(error)));
        gContext = nullptr;
        return 1;
    }

    auto splash = std::make_unique<TSplashWindow>(splashPicture(context->companion));
    splash->show();
    splash->setStatus(QStringLiteral("Initializing..."));

    context->settings.writeFirstRunDefaults();
    context->settings.readMainWindowSettings();
    auto mainWindow = std::make_unique<TPlayerMain>();
    context->mainWindow = mainWindow.get();
    auto engine = std::make_unique<PlaybackEngine>(mainWindow->engineView());
    if (!startEngine(*context, *engine, *mainWindow)) {
        gContext = nullptr;
        return 1;
    }
    auto playlistWindow = createPlaylistWindow(*context);
    context->playlistWindow = playlistWindow.get();
    engine->AttachPlaylist(context->playlist.get());

    splash->setStatus(QStringLiteral("Loading Playlist"));
    context->settings.readPlaylistWindowSettings();
    startPlaylistWindow(*context, *playlistWindow);

    context->settings.readEqualizerSettings();
    auto equalizerWindow = std::make_unique<TEqualizerForm>();
    context->equalizerWindow = equalizerWindow.get();
    auto visWindow = std::make_unique<TVis>();
    context->visWindow = visWindow.get();

    // The main window takes the engine and the other windows, and its settings.
    MainWindowLinks links;
    links.engine = engine.get();
    links.playlistWindow = playlistWindow.get();
    links.equalizerWindow = equalizerWindow.get();
    links.visWindow = visWindow.get();
    links.settings = &context->settings;
    links.companion = &context->companion;
    links.resumePosition = context->commandLine.empty();
    mainWindow->Connect(links);
    startEqualizer(*context, *equalizerWindow, *mainWindow, *engine, playlistWindow.get());
    mainWindow->hooks().slideEqualizer = [eq = equalizerWindow.get()] { eq->ToggleSlide(); };

    QApplication::setApplicationDisplayName(QStringLiteral("Orvel Media Player"));

    splash->setStatus(QStringLiteral("Loading Plugins"));
    context->settings.readDeviceSetting();

    // The main window answers window messages (plug-ins, the restore request). The hand-off
    // socket opens once the windows that take handed-over files exist.
    messages::Register(mainWindow.get(), &mainWindow->messages(), mainWindow.get());
    context->restoreRequest = [w = mainWindow.get()] {
        messages::Send(w, ORVEL_WM_USER, 0, ORVEL_LPARAM_RESTORE);
    };
    ContextHandOffTarget handOffTarget(*context);
    HandOffServer handOffServer(handOffTarget);
    if (privateRuntime && !handOffServer.listen(handOffSocketPath(runtime), &error))
        std::fprintf(stderr, "orvel: cannot listen for a second Orvel: %s\n", error.c_str());

    context->settings.readDspSettings();
    auto dspWindow = std::make_unique<TDspMan>();
    startDspManager(*context, *dspWindow, *mainWindow, *engine);
    PlayerSoundChain soundChain(dspWindow.get(), equalizerWindow.get());
    engine->SetSoundChain(&soundChain);
    mainWindow->hooks().showDspManager = [dsp = dspWindow.get()] {
        dsp->show();
        dsp->raise();
        dsp->activateWindow();
    };

    splash->setStatus(QStringLiteral("Done"));
    splash->hide();
    splash.reset();

    skin::SkinTargets targets =
        mainWindow->skinTargets(equalizerWindow.get(), playlistWindow.get(), visWindow.get());
    applyStartupSkin(*context, targets);

    // Closing the main window ends the program; hiding windows (into the tray) does not.
    QApplication::setQuitOnLastWindowClosed(false);
    MainWindowCloseWatcher closeWatcher;
    mainWindow->installEventFilter(&closeWatcher);
    ShutdownSignals shutdownSignals([w = mainWindow.get()] { w->close(); });

    // Its first show resumes playback and shows the playlist window as it was left.
    mainWindow->show();
    const int result = app.exec();

    // Shutdown, in the reverse order of creation: the settings are saved first, while every
    // window still holds its values.
    context->settings.save();
    // The DSP manager goes first: its plug-in's hooks come off every stream and it stops.
    engine->SetSoundChain(nullptr);
    mainWindow->hooks().showDspManager = nullptr;
    mainWindow->hooks().slideEqualizer = nullptr;
    dspWindow.reset();
    context->restoreRequest = nullptr;
    messages::Unregister(mainWindow.get());
    mainWindow->Disconnect();
    visWindow.reset();
    equalizerWindow.reset();
    context->handOverArgument = nullptr;
    playlistWindow.reset(); // stops the loader and writes the stored playlists
    engine->Shutdown();     // the main window's shutdown fade
    context->engine = nullptr;
    engine.reset();
    mainWindow.reset();
    gContext = nullptr;
    return result;
}

} // namespace orvel
