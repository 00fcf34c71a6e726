// orvel-video: the video add-on (core/libvexom.so) from the command line. The player itself uses
// the add-on through the audio library; this tool reaches what the player does not use
// (transcoding, capture, DVD) and plays a file in a plain window with figures at the end.
#include "orvel/audio.h"
#include "orvel/vexom.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Returns 2 for misuse, while runtime failures in the commands return 1.
int usage() {
    std::fprintf(
        stderr,
        "usage: orvel-video COMMAND ...\n"
        "  probe FILE                 length, picture size, frame time and the pipeline's stages\n"
        "  play FILE [options]        plays FILE in a window until it ends\n"
        "     --seconds S             stop after S seconds\n"
        "     --start S               seek to S seconds first\n"
        "     --renderer R            default, overlay or vmr9\n"
        "     --size WxH              window size (default 640x360)\n"
        "     --fullscreen            picture on the whole screen\n"
        "     --nosound               play on the \"No sound\" device\n"
        "     --save PATH             save the picture shown at the end (.png or .bmp)\n"
        "  dvd DEVICE [options]       plays a DVD (drive, VIDEO_TS folder or image); options as "
        "play\n"
        "  transcode SOURCE TARGET [--video-codec NAME] [--audio-codec NAME]\n"
        "                             container by TARGET's extension, codecs its defaults\n"
        "  capture TARGET --seconds S [--video DEVICE] [--audio DEVICE]\n"
        "                             records the screen and/or sound (see devices)\n"
        "  codecs video|audio         the encoders transcode can use\n"
        "  devices video|audio        the capture devices\n"
        "play and dvd print, at the end: pictures shown, pictures dropped.\n");
    return 2;
}

// Matches the device-listing callback; the user pointer is not used.
void printName(const char* name, void*) {
    std::printf("%s\n", name);
}
void printCodec(const char* name) {
    std::printf("%s\n", name);
}
// A stage whose hasPages is zero is marked "(no options)".
void printStage(int, const char* name, int hasPages, int) {
    std::printf("  %s%s\n", name, hasPages ? "" : " (no options)");
}

// The lambda captures nothing, so it reaches the list through a static, which makes this function
// not reentrant. The list is cleared on each call so one lookup does not see another's names. The
// result is the name's position in the enumeration order, which VEXOM_Encode_SetEncoder receives,
// or -1 when the name is missing.
int findCodec(int kind, const std::string& name) {
    static std::vector<std::string> names;
    names.clear();
    VEXOM_Encode_GetCodecs(kind, [](const char* n) { names.emplace_back(n); });
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

int probe(const char* file) {
    // Opens the file with OA_STREAM_DECODE and without a window, so probing needs neither a sound
    // device nor Qt.
    const VEXOM_HANDLE h = VEXOM_StreamCreateFile(file, OA_STREAM_DECODE);
    if (!h) {
        std::fprintf(stderr, "orvel-video: cannot open %s (error %d)\n", file,
                     VEXOM_ErrorGetCode());
        return 1;
    }
    // Both info structs start zeroed, so any field a getter leaves unset prints as zero.
    VEXOM_INFO info{};
    VEXOM_ChannelGetInfo(h, &info);
    OA_CHANNELINFO ci{};
    OA_ChannelGetInfo(h, &ci);
    std::printf("length: %lld s\npicture: %dx%d\nframe time: %.6f s\nsound: %u Hz, %u channels%s\n",
                static_cast<long long>(VEXOM_ChannelGetLength(h)), info.width, info.height,
                info.avgTimePerFrame, ci.freq, ci.chans,
                ci.flags & OA_SAMPLE_FLOAT ? ", float" : "");
    std::printf("stages:\n");
    // The stage list is printed through printStage, one indented line per stage.
    VEXOM_ChannelGetConnectedFilters(h, printStage, nullptr);
    VEXOM_StreamFree(h);
    return 0;
}

// A seconds value of 0 means no time limit and a start of -1 means no seek; play tests for these
// values.
struct PlayOptions {
    double seconds = 0, start = -1;
    int width = 640, height = 360;
    bool fullscreen = false, nosound = false;
    std::string save;
};

// The queued invocation makes quit run in the application's event loop, whichever thread calls the
// sync.
void ended(OA_SYNC, OA_CHANNEL, uint32_t, void*) {
    QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection);
}

// Resources are taken in order: QApplication, then OA_Init, then the stream. Each failure path
// releases what was taken, freeing the stream before OA_Free.
int play(int argc, char** argv, bool dvd, const char* what, const PlayOptions& o) {
    // main passes argc as 1, so Qt sees only the program name and never parses the play options.
    QApplication app(argc, argv);
    if (!OA_Init(o.nosound ? OA_DEVICE_NOSOUND : OA_DEVICE_DEFAULT_OUTPUT, 44100, 0, nullptr,
                 nullptr)) {
        std::fprintf(stderr, "orvel-video: no sound output (error %d)\n", OA_ErrorGetCode());
        return 1;
    }
    QWidget window;
    window.setWindowTitle(QString("orvel-video: ") + what);
    window.setStyleSheet("background: black");
    window.resize(o.width, o.height);
    // VEXOM_StreamCreateDVD takes no argument, so the device must be set before the stream is
    // created.
    if (dvd)
        VEXOM_DVDSetDevice(what);
    const VEXOM_HANDLE h = dvd ? VEXOM_StreamCreateDVD() : VEXOM_StreamCreateFile(what, 0);
    if (!h) {
        std::fprintf(stderr, "orvel-video: cannot open %s (error %d)\n", what,
                     VEXOM_ErrorGetCode());
        OA_Free();
        return 1;
    }
    if (o.fullscreen)
        window.showFullScreen();
    else
        window.show();
    VEXOM_ChannelSetWindow(h, &window);
    // The cast drops the fractional part, so --start 12.7 passes 12.
    if (o.start >= 0)
        VEXOM_ChannelSetPosition(h, static_cast<uint64_t>(o.start));
    // The end sync calls `ended`, which quits the event loop when playback finishes.
    OA_ChannelSetSync(h, OA_SYNC_END, 0, ended, nullptr);
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    // The window follows its size: the picture fills it.
    struct Resizer : QObject {
        VEXOM_HANDLE h;
        QWidget* w;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize)
                VEXOM_ChannelResizeWindow(h, 0, 0, w->width(), w->height());
            return false;
        }
    } resizer;
    resizer.h = h;
    resizer.w = &window;
    window.installEventFilter(&resizer);
    if (!VEXOM_ChannelPlay(h)) {
        std::fprintf(stderr, "orvel-video: cannot play (error %d)\n", OA_ErrorGetCode());
        VEXOM_StreamFree(h);
        OA_Free();
        return 1;
    }
    // The seconds are converted to milliseconds and truncated, so 2.5 gives a 2500 ms timer.
    if (o.seconds > 0)
        QTimer::singleShot(static_cast<int>(o.seconds * 1000), &app, &QApplication::quit);
    // Returns on the end sync, on the timer, or when the window is closed.
    app.exec();
    // The stats are read after the loop ends but before the stream is freed.
    VEXOM_STATS s{};
    VEXOM_ChannelGetStats(h, &s);
    std::printf("shown %llu dropped %llu position %.3f\n",
                static_cast<unsigned long long>(s.framesShown),
                static_cast<unsigned long long>(s.framesDropped), s.clockTime);
    int rc = 0;
    // The picture must be saved while the stream is still open, that is, before VEXOM_StreamFree.
    // The option call takes a non-const pointer, hence the const_cast.
    if (!o.save.empty() && !VEXOM_ChannelSetOption(h, VEXOM_OPTION_SAVE_PICTURE, 0,
                                                   const_cast<char*>(o.save.c_str()))) {
        std::fprintf(stderr, "orvel-video: cannot save the picture to %s\n", o.save.c_str());
        rc = 1;
    }
    VEXOM_StreamFree(h);
    OA_Free();
    return rc;
}

int transcode(const char* source, const char* target, const std::string& vcodec,
              const std::string& acodec) {
    const int job = VEXOM_Encode_StreamCreate(source, target);
    if (!job) {
        std::fprintf(stderr, "orvel-video: cannot read %s\n", source);
        return 1;
    }
    // The video and the audio encoder are handled alike. An empty name keeps the add-on's default
    // encoder.
    for (const auto& [kind, which, name] :
         {std::tuple{VEXOM_CODECS_VIDEO, VEXOM_ENCODER_VIDEO, vcodec},
          std::tuple{VEXOM_CODECS_AUDIO, VEXOM_ENCODER_AUDIO, acodec}}) {
        if (name.empty())
            continue;
        const int index = findCodec(kind, name);
        // An unknown name or a rejected index stops the job before it starts.
        if (index < 0 || !VEXOM_Encode_SetEncoder(job, which, index)) {
            std::fprintf(stderr, "orvel-video: no encoder %s\n", name.c_str());
            VEXOM_Encode_Stop(job);
            return 1;
        }
    }
    if (!VEXOM_Encode_Start(job)) {
        std::fprintf(stderr, "orvel-video: cannot write %s with those codecs\n", target);
        VEXOM_Encode_Stop(job);
        return 1;
    }
    // Polls every 100 ms. The percentage is printed only when it changes, with \r overwriting the
    // same stderr line. The loop ends at 100 or on a negative value.
    int last = -1;
    for (;;) {
        const int p = VEXOM_Encode_GetPosition(job);
        if (p != last) {
            std::fprintf(stderr, "\r%3d %%", p);
            last = p;
        }
        if (p >= 100 || p < 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "\n");
    // The result of stopping the job becomes the exit status.
    return VEXOM_Encode_Stop(job) ? 0 : 1;
}

int capture(const char* target, double seconds, const std::string& video,
            const std::string& audio) {
    // Device names not given are passed as empty strings.
    const int job = VEXOM_RecordStart(video.c_str(), audio.c_str(), target);
    if (!job) {
        std::fprintf(stderr, "orvel-video: cannot record from those devices into %s\n", target);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // The position is read before the job is stopped.
    const int recorded = VEXOM_Encode_GetPosition(job);
    const bool ok = VEXOM_Encode_Stop(job);
    std::printf("recorded %d s\n", recorded);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Every command needs at least one argument after its name, so fewer than three arguments is
    // always misuse.
    if (argc < 3)
        return usage();
    const std::string cmd = argv[1];
    if (cmd == "probe")
        return probe(argv[2]);
    if (cmd == "codecs" || cmd == "devices") {
        // The second argument must be exactly "video" or "audio".
        const bool video = std::strcmp(argv[2], "video") == 0;
        if (!video && std::strcmp(argv[2], "audio") != 0)
            return usage();
        if (cmd == "codecs")
            VEXOM_Encode_GetCodecs(video ? VEXOM_CODECS_VIDEO : VEXOM_CODECS_AUDIO, printCodec);
        else
            VEXOM_Record_GetDevices(video ? VEXOM_DEVICES_VIDEO : VEXOM_DEVICES_AUDIO, printName,
                                    nullptr);
        return 0;
    }
    if (cmd == "play" || cmd == "dvd") {
        PlayOptions o;
        // Options start after FILE or DEVICE. An option that needs a value is taken only when a
        // value follows; otherwise it falls through to usage. --renderer is applied at once
        // through VEXOM_SetConfig, before the stream exists, and any unknown name selects the
        // default renderer.
        for (int i = 3; i < argc; ++i) {
            const std::string a = argv[i];
            const bool more = i + 1 < argc;
            if (a == "--seconds" && more)
                o.seconds = std::atof(argv[++i]);
            else if (a == "--start" && more)
                o.start = std::atof(argv[++i]);
            else if (a == "--renderer" && more) {
                const std::string r = argv[++i];
                VEXOM_SetConfig(VEXOM_CONFIG_RENDERER, r == "vmr9"      ? VEXOM_RENDERER_VMR9
                                                       : r == "overlay" ? VEXOM_RENDERER_OVERLAY
                                                                        : VEXOM_RENDERER_DEFAULT);
            } else if (a == "--size" && more) {
                // "800x450" sets the window to 800 by 450. Any other form is misuse.
                if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2)
                    return usage();
            } else if (a == "--fullscreen")
                o.fullscreen = true;
            else if (a == "--nosound")
                o.nosound = true;
            else if (a == "--save" && more)
                o.save = argv[++i];
            else
                return usage();
        }
        int qtArgc = 1;
        return play(qtArgc, argv, cmd == "dvd", argv[2], o);
    }
    if (cmd == "transcode" && argc >= 4) {
        std::string v, a;
        // Options are read in pairs from argv[4]. A trailing option with no value is skipped
        // without an error, because the loop needs i + 1 < argc.
        for (int i = 4; i + 1 < argc; i += 2) {
            if (std::strcmp(argv[i], "--video-codec") == 0)
                v = argv[i + 1];
            else if (std::strcmp(argv[i], "--audio-codec") == 0)
                a = argv[i + 1];
            else
                return usage();
        }
        return transcode(argv[2], argv[3], v, a);
    }
    if (cmd == "capture") {
        double seconds = 0;
        std::string v, a;
        // Options are read in pairs from argv[3]. --seconds is required and must be positive.
        for (int i = 3; i + 1 < argc; i += 2) {
            if (std::strcmp(argv[i], "--seconds") == 0)
                seconds = std::atof(argv[i + 1]);
            else if (std::strcmp(argv[i], "--video") == 0)
                v = argv[i + 1];
            else if (std::strcmp(argv[i], "--audio") == 0)
                a = argv[i + 1];
            else
                return usage();
        }
        if (seconds <= 0)
            return usage();
        return capture(argv[2], seconds, v, a);
    }
    // An unknown command, or "transcode" with no target, is misuse.
    return usage();
}
