#pragma once
// The DSP manager window ("Orvel: DSP Manager"): echo, reverb, playback rate, balance with
// "Swap Channel", "Remove Voice", and the DSP plug-in list (Winamp layout and LADSPA) with
// "Options". Every new stream gets the effects again (ApplyToStream). All on the user-interface
// thread; the plug-ins' hooks run on the audio library's mixing thread.
#include "sound/DspPluginHost.h"
#include "sound/SoundEffects.h"

#include <functional>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace orvel {

class TDspMan : public QWidget {
    Q_OBJECT
public:
    explicit TDspMan(QWidget* parent = nullptr);
    ~TDspMan() override; // takes the plug-in's hook off and stops it

    QLabel* Logo;
    QSlider* TrackBar1;        // echo 0..30
    QSlider* TrackBar2;        // reverb 0..20
    QSlider* TrackBar3;        // rate in Hz, range per stream
    QSlider* TrackBar4;        // balance -100..100, mirrors the main window's
    QCheckBox* EkImgCheckBox1; // "Swap Channel"
    QCheckBox* EkImgCheckBox2; // "Remove Voice"
    QComboBox* listass;        // "<None>", then the plug-ins
    QPushButton* Button1;      // "Options"
    QPushButton* Button2;      // "OK"
    QPushButton* Button3;      // "Default"

    // What the window works with, set once by start-up.
    struct Links {
        QWidget* owner = nullptr; // the main window, owner of plug-ins' windows
        std::function<OA_CHANNEL()> currentStream;
        std::function<int()> nativeRate; // the current stream's own sample rate
        // The main window's balance slider takes a position (its handler applies the pan and
        // calls FollowBalance); the second re-runs that handler (after "Swap Channel").
        std::function<void(int)> setMainBalance;
        std::function<void()> reapplyBalance;
        // Notices show only while the main window's position slider is above 1.
        std::function<bool()> positionAboveOne;
        std::function<void(const QString&)> showNotice;
    };
    void SetLinks(Links links);
    void SetLogo(const QImage& logo);

    // The plug-in list: "dsp_*.so" of `dspFolders`, LADSPA plug-ins of `ladspaFolders`.
    void LoadPlugins(const std::vector<std::string>& dspFolders,
                     const std::vector<std::string>& ladspaFolders);

    // Settings DSPS1Max, DSPS1Min, DSPS1, DSPS2, DSPS3, WinDSP.
    struct Settings {
        int rateMax = 0, rateMin = 0, rate = 0, reverb = 0, echo = 0, winDsp = 0;
    };
    // At creation: the track bars take the values (their handlers run while no stream exists)
    // and the saved line is chosen without starting its plug-in.
    void ReadSettings(const Settings& s);
    Settings CurrentSettings() const;

    // ---- what the engine calls for every new stream ----
    // A new file stream: the plug-in line is chosen again (its hook goes on), then the effects.
    void ApplyToStream(OA_CHANNEL stream);
    // A new internet stream: the plug-in's hook only, when one runs.
    void AttachWinampHook(OA_CHANNEL stream);
    bool SwapChannel() const;
    void ResetRate(int minimum, int maximum, int pageSize, int position);
    void FollowBalance(int balance);

    // ---- handlers ----
    void TrackBar1Change();
    void TrackBar2Change();
    void TrackBar3Change();
    void TrackBar4Change();
    void EkImgCheckBox1Click();
    void EkImgCheckBox2Click();
    void listassChange();
    void Button1Click(); // Options
    void Button3Click(); // Default
    void ApplyEffects();

    sound::DspPluginHost& host() { return host_; }
    const sound::SoundEffects& effects() const { return effects_; }

signals:
    // The options dialog of a LADSPA plug-in opened (for tests that drive it).
    void optionsOpened(QWidget* dialog);

private:
    OA_CHANNEL currentStream() const;
    void notice(QWidget* control, const std::string& text);

    Links links_;
    sound::SoundEffects effects_;
    sound::DspPluginHost host_;
    QPointer<QWidget> options_;
};

} // namespace orvel
