/*
 * Builds and drives a tool window for sound effects: echo, reverb, playback rate, balance, voice
 * removal and a choice of DSP plug-ins. Each handler first points effects_ at the stream that
 * links_.currentStream returns, then applies one setting. ApplyToStream and ApplyEffects apply
 * them all again to a new stream. The plug-in list comes from host_, which scans folders, runs the
 * chosen line and backs the LADSPA options dialog held in options_. Balance, native rate, notices
 * and the owner window all go through callbacks in links_, each checked before use, so until
 * SetLinks fills them those parts do nothing.
 */
#include "sound/DspManager.h"

#include "sound/LadspaOptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace orvel {

namespace {
// The page step and the tick spacing are both `tick`. StrongFocus lets the slider take focus on
// Tab and on click, which notice() relies on to tell a user's drag from a change made in code.
QSlider* trackBar(QWidget* parent, const char* name, int min, int max, int tick) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setPageStep(tick);
    s->setTickInterval(tick);
    s->setTickPosition(QSlider::TicksBelow);
    s->setFocusPolicy(Qt::StrongFocus);
    return s;
}
} // namespace

TDspMan::TDspMan(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("DspMan"));
    setWindowTitle(QStringLiteral("Orvel: DSP Manager"));

    Logo = new QLabel(this);
    Logo->setObjectName(QStringLiteral("Logo"));
    Logo->setAlignment(Qt::AlignCenter);
    Logo->hide(); // until a picture is given

    auto* effects = new QGroupBox(QStringLiteral("Sound Effects"), this);
    TrackBar1 = trackBar(effects, "TrackBar1", 0, sound::kEchoMax, 5);
    TrackBar2 = trackBar(effects, "TrackBar2", 0, sound::kReverbMax, 5);
    // The rate range runs from half of 44100 to one and a half times it, in pages of 441, which is
    // 1% of 44100.
    TrackBar3 = trackBar(effects, "TrackBar3", 22050, 66150, 441);
    TrackBar3->setTickPosition(QSlider::NoTicks);
    TrackBar3->setValue(44100);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Echo:"), effects), 0, 0);
    grid->addWidget(TrackBar1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Reverb:"), effects), 1, 0);
    grid->addWidget(TrackBar2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Rate"), effects), 2, 0);
    grid->addWidget(TrackBar3, 2, 1);

    auto* balance = new QGroupBox(QStringLiteral("Balance"), effects);
    TrackBar4 = trackBar(balance, "TrackBar4", -100, 100, 50);
    EkImgCheckBox1 = new QCheckBox(QStringLiteral("Swap Channel"), balance);
    EkImgCheckBox1->setObjectName(QStringLiteral("EkImgCheckBox1"));
    auto* balanceLayout = new QHBoxLayout(balance);
    balanceLayout->addWidget(TrackBar4, 1);
    balanceLayout->addWidget(EkImgCheckBox1);
    EkImgCheckBox2 = new QCheckBox(QStringLiteral("Remove Voice"), effects);
    EkImgCheckBox2->setObjectName(QStringLiteral("EkImgCheckBox2"));

    auto* plugins = new QGroupBox(QStringLiteral("Winamp DSP Plugins"), effects);
    listass = new QComboBox(plugins);
    listass->setObjectName(QStringLiteral("listass"));
    // The list starts with the host's "none" line alone. Button1 stays disabled until
    // listassChange finds a plug-in running.
    listass->addItem(QString::fromLatin1(sound::DspPluginHost::kNoneLine));
    Button1 = new QPushButton(QStringLiteral("Options"), plugins);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setEnabled(false);
    auto* pluginsLayout = new QHBoxLayout(plugins);
    pluginsLayout->addWidget(listass, 1);
    pluginsLayout->addWidget(Button1);

    auto* effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addLayout(grid);
    effectsLayout->addWidget(balance);
    effectsLayout->addWidget(EkImgCheckBox2);
    effectsLayout->addWidget(plugins);

    Button2 = new QPushButton(QStringLiteral("OK"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("Default"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);

    auto* all = new QVBoxLayout(this);
    all->addWidget(Logo);
    all->addWidget(effects);
    all->addLayout(buttons);

    // These are connected only after the start values are set, so setValue(44100) above reaches no
    // handler.
    connect(TrackBar1, &QSlider::valueChanged, this, &TDspMan::TrackBar1Change);
    connect(TrackBar2, &QSlider::valueChanged, this, &TDspMan::TrackBar2Change);
    connect(TrackBar3, &QSlider::valueChanged, this, &TDspMan::TrackBar3Change);
    connect(TrackBar4, &QSlider::valueChanged, this, &TDspMan::TrackBar4Change);
    connect(EkImgCheckBox1, &QCheckBox::clicked, this, &TDspMan::EkImgCheckBox1Click);
    connect(EkImgCheckBox2, &QCheckBox::clicked, this, &TDspMan::EkImgCheckBox2Click);
    // activated fires only on a user's choice, not on setCurrentIndex, so ReadSettings and
    // LoadPlugins move the selection without starting a plug-in. ApplyToStream calls listassChange
    // itself.
    connect(listass, &QComboBox::activated, this, &TDspMan::listassChange);
    connect(Button1, &QPushButton::clicked, this, &TDspMan::Button1Click);
    // OK only closes the window; every setting already took effect when its control moved.
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);
    connect(Button3, &QPushButton::clicked, this, &TDspMan::Button3Click);
}

TDspMan::~TDspMan() {
    // The options dialog is deleted before the plug-in host stops.
    delete options_;
    host_.Stop(); // the hooks come off every stream first
}

void TDspMan::SetLinks(Links links) {
    // links_ is replaced as a whole, so any callback left empty in `links` is cleared.
    links_ = std::move(links);
    host_.SetOwnerWindow(links_.owner);
}

void TDspMan::SetLogo(const QImage& logo) {
    Logo->setPixmap(QPixmap::fromImage(logo));
    // A null image hides the label, so the layout keeps no empty row for it.
    Logo->setVisible(!logo.isNull());
}

void TDspMan::LoadPlugins(const std::vector<std::string>& dspFolders,
                          const std::vector<std::string>& ladspaFolders) {
    host_.Scan(dspFolders, ladspaFolders);
    const int chosen = listass->currentIndex();
    listass->clear();
    for (const std::string& line : host_.lines())
        listass->addItem(QString::fromStdString(line));
    listass->setCurrentIndex(chosen >= 0 && chosen < listass->count() ? chosen : 0);
}

OA_CHANNEL TDspMan::currentStream() const {
    // The result is 0 when no callback is set.
    return links_.currentStream ? links_.currentStream() : 0;
}

void TDspMan::notice(QWidget* control, const std::string& text) {
    // The notice shows only while the control has focus, and only when both callbacks are set and
    // positionAboveOne returns true.
    if (control->hasFocus() && links_.showNotice && links_.positionAboveOne &&
        links_.positionAboveOne())
        links_.showNotice(QString::fromStdString(text));
}

// ---- settings ------------------------------------------------------------------------------

void TDspMan::ReadSettings(const Settings& s) {
    // Maximum first: the range must hold the minimum and the position as they are set.
    if (s.rateMax > 0 && s.rateMin > 0 && s.rateMin <= s.rateMax) {
        // A zero or negative bound, or a minimum above the maximum, leaves the range as it is.
        TrackBar3->setMaximum(s.rateMax);
        TrackBar3->setMinimum(s.rateMin);
    }
    // The slider clamps the rate into its range. These setValue calls run the connected handlers
    // only when a value actually changes.
    if (s.rate > 0)
        TrackBar3->setValue(s.rate);
    TrackBar2->setValue(s.reverb);
    TrackBar1->setValue(s.echo);
    listass->setCurrentIndex(s.winDsp >= 0 && s.winDsp < listass->count() ? s.winDsp : 0);
}

TDspMan::Settings TDspMan::CurrentSettings() const {
    Settings s;
    s.rateMax = TrackBar3->maximum();
    s.rateMin = TrackBar3->minimum();
    s.rate = TrackBar3->value();
    s.reverb = TrackBar2->value();
    s.echo = TrackBar1->value();
    // An empty list gives index -1, which is stored as 0.
    s.winDsp = listass->currentIndex() < 0 ? 0 : listass->currentIndex();
    return s;
}

// ---- every new stream ----------------------------------------------------------------------

void TDspMan::ApplyToStream(OA_CHANNEL stream) {
    // The plug-in is selected for the new stream before the effects are applied to it.
    effects_.SetStream(stream);
    listassChange();
    ApplyEffects();
}

void TDspMan::AttachWinampHook(OA_CHANNEL stream) {
    host_.AttachHook(stream);
}

bool TDspMan::SwapChannel() const {
    return EkImgCheckBox1->isChecked();
}

void TDspMan::ResetRate(int minimum, int maximum, int pageSize, int position) {
    // setRange may clamp the position and emit valueChanged by itself, so TrackBar3Change can run
    // twice here.
    TrackBar3->setRange(minimum, maximum);
    TrackBar3->setPageStep(pageSize);
    TrackBar3->setValue(position);
    TrackBar3Change(); // the stream takes the rate even when the position did not move
}

void TDspMan::FollowBalance(int balance) {
    // The blocker stops TrackBar4Change, so a balance coming from the main window is not sent
    // straight back to it.
    const QSignalBlocker quiet(TrackBar4);
    TrackBar4->setValue(balance);
}

void TDspMan::ApplyEffects() {
    effects_.SetStream(currentStream());
    effects_.ApplyEffects(EkImgCheckBox2->isChecked(), TrackBar1->value(), TrackBar2->value(),
                          TrackBar3->value());
}

// ---- handlers ------------------------------------------------------------------------------

void TDspMan::TrackBar1Change() {
    // The stream is fetched again on every change, because the current stream may differ from the
    // one last used.
    effects_.SetStream(currentStream());
    effects_.SetEcho(TrackBar1->value());
    notice(TrackBar1, sound::EchoNotice(TrackBar1->value()));
}

void TDspMan::TrackBar2Change() {
    effects_.SetStream(currentStream());
    effects_.SetReverb(TrackBar2->value());
    notice(TrackBar2, sound::ReverbNotice(TrackBar2->value()));
}

void TDspMan::TrackBar3Change() {
    effects_.SetStream(currentStream());
    effects_.SetRate(TrackBar3->value());
    notice(TrackBar3, sound::RateNotice(TrackBar3->value(), TrackBar3->pageStep()));
}

void TDspMan::TrackBar4Change() {
    // The balance is not applied here; it is forwarded to the main window.
    if (links_.setMainBalance)
        links_.setMainBalance(TrackBar4->value());
}

void TDspMan::EkImgCheckBox1Click() {
    // Swapping itself happens wherever reapplyBalance reads SwapChannel().
    if (links_.reapplyBalance)
        links_.reapplyBalance();
}

void TDspMan::EkImgCheckBox2Click() {
    effects_.SetStream(currentStream());
    effects_.SetVoiceRemoval(EkImgCheckBox2->isChecked());
}

void TDspMan::listassChange() {
    const int line = listass->currentIndex();
    // A dialog belonging to a plug-in that is about to stop is deleted. Choosing the running line
    // again keeps it.
    if (line != host_.runningLine())
        delete options_; // the options of a plug-in that stops
    if (!host_.Select(line < 0 ? 0 : line, currentStream()) && line > 0) {
        // The plug-in did not start: the list shows that nothing runs.
        const QSignalBlocker quiet(listass);
        listass->setCurrentIndex(0);
    }
    // Options is enabled only while some plug-in runs.
    Button1->setEnabled(host_.running());
}

void TDspMan::Button1Click() {
    if (!host_.running())
        return;
    // A plug-in that is not LADSPA shows its own configuration through the host.
    if (!host_.runningLadspa()) {
        host_.Configure();
        return;
    }
    // The LADSPA dialog is made once and reused. optionsOpened is emitted only when a new dialog
    // is created.
    if (!options_) {
        auto* dialog = new LadspaOptionsDialog(host_, this);
        options_ = dialog;
        emit optionsOpened(dialog);
    }
    options_->show();
    options_->raise();
}

void TDspMan::Button3Click() {
    {
        // Echo and reverb go back to 0 through their handlers; "Remove Voice" is unticked.
        TrackBar1->setValue(0);
        TrackBar2->setValue(0);
    }
    // A missing callback, or a rate of 0 or less, keeps the current rate.
    const int rate = links_.nativeRate ? links_.nativeRate() : 0;
    if (rate > 0)
        TrackBar3->setValue(rate);
    if (links_.setMainBalance)
        links_.setMainBalance(0);
    // setChecked does not emit clicked, so the handler is called by hand.
    EkImgCheckBox2->setChecked(false);
    EkImgCheckBox2Click();
    // ApplyEffects then applies every setting together to the current stream.
    ApplyEffects();
}

} // namespace orvel
