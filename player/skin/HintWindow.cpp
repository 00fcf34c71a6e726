#include "skin/HintWindow.h"

#include "skin/SkinLoader.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>

namespace orvel::skin {

namespace {

const QColor kTextColour(0xF2, 0xF2, 0xF2);
const QColor kFrameColour(0x70, 0x70, 0x70);

// ceil(a / b) for b > 0 and any sign of a.
int ceilDiv(int a, int b) {
    return a >= 0 ? (a + b - 1) / b : -(-a / b);
}

// The window's shape: a rectangle from 1,1 to the right and bottom edges with its four corner
// pixels cut away (the rounding of 3 by 3 corner ellipses).
QRegion hintShape(int w, int h) {
    if (w < 3 || h < 3)
        return QRegion(0, 0, w, h);
    QRegion shape(1, 1, w - 1, h - 1);
    for (const QPoint corner :
         {QPoint(1, 1), QPoint(w - 1, 1), QPoint(1, h - 1), QPoint(w - 1, h - 1)})
        shape -= QRegion(corner.x(), corner.y(), 1, 1);
    return shape;
}

} // namespace

TMyHintWindow::TMyHintWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                           Qt::BypassGraphicsProxyWidget) {
    // No Qt::NoDropShadowWindowHint: the window system draws its tool tip shadow where it has one.
    setObjectName(QStringLiteral("TMyHintWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The picture covers everything: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

QColor TMyHintWindow::gradientRow(const QColor& top, const QColor& bottom, int y, int height) {
    if (height <= 0)
        return top;
    auto component = [&](int a, int b) {
        return std::clamp(a + ceilDiv((b - a) * y, height), 0, 255);
    };
    return QColor(component(top.red(), bottom.red()), component(top.green(), bottom.green()),
                  component(top.blue(), bottom.blue()));
}

void TMyHintWindow::ActivateHint(const QRect& rect, const QString& text) {
    text_ = text;
    if (text_.isEmpty()) {
        hide();
        return;
    }
    const QFont hintFont = QToolTip::font();
    setFont(hintFont);
    // Line breaks only where the text has them.
    const QSize measured =
        QFontMetrics(hintFont).boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, text_).size();
    const QSize size(measured.width() + 16, measured.height() + 10);
    picture_ = QImage(size, QImage::Format_RGB32);
    setFixedSize(size);
    move(rect.topLeft());
    setMask(hintShape(size.width(), size.height()));
    paintPicture();
    show();
    raise();
    update();
}

void TMyHintWindow::paintPicture() {
    if (picture_.isNull())
        return;
    const InterfaceColours& colours = skinState().colours; // read now: a new skin shows at once
    const int w = picture_.width(), h = picture_.height();
    for (int y = 0; y < h; ++y) {
        const QRgb row = gradientRow(colours.Hint1, colours.Hint2, y, h).rgb();
        std::fill_n(reinterpret_cast<QRgb*>(picture_.scanLine(y)), w, row);
    }
    QPainter p(&picture_);
    p.setFont(font());
    p.setBrush(Qt::NoBrush);
    p.setPen(kFrameColour);
    // Outlines over the pixels 1 .. w-2 and 1 .. h-2, as the frame of the hint.
    const QRect frame(1, 1, w - 3, h - 3);
    p.drawRoundedRect(frame, 3, 3);
    p.drawRoundedRect(frame, 1.5, 1.5);
    p.setPen(kTextColour);
    p.drawText(QRect(8, 5, w - 8, h - 5), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text_);
}

void TMyHintWindow::paintEvent(QPaintEvent*) {
    paintPicture();
    QPainter(this).drawImage(0, 0, picture_);
}

namespace {

// Lets Qt's tool tip machinery decide when and where a tip shows, keeps Qt's own tip label off
// the screen and mirrors it in the hint window: shown, moved, re-texted and hidden with it.
class HintInstaller : public QObject {
public:
    explicit HintInstaller(QApplication& app) : QObject(&app) {
        setObjectName(QStringLiteral("orvel-hint-installer"));
        // The fade and scroll effects would show a copy of Qt's label.
        QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
        QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
        app.installEventFilter(this);
        connect(&app, &QCoreApplication::aboutToQuit, this, [this] {
            delete hint_;
            hint_ = nullptr;
        });
    }
    ~HintInstaller() override { delete hint_; }

    TMyHintWindow* hint() const { return hint_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Polish:
            if (isTipLabel(watched))
                adopt(static_cast<QWidget*>(watched));
            break;
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            if (watched == label_)
                scheduleSync();
            break;
        case QEvent::Hide:
            if (watched == label_ && hint_)
                hint_->hide();
            break;
        case QEvent::ToolTip:
            // The receiver may change the text of a tip already showing at the same place.
            scheduleSync();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static bool isTipLabel(QObject* o) {
        return o->isWidgetType() &&
               (o->inherits("QTipLabel") || o->objectName() == QLatin1String("qtooltip_label"));
    }

    void adopt(QWidget* label) {
        if (label == label_)
            return;
        label->setAttribute(Qt::WA_DontShowOnScreen);
        label_ = label;
        // The hint window lives as long as Qt keeps a tip label, so nothing outlives the
        // widgets at exit.
        connect(label, &QObject::destroyed, this, [this, label] {
            if (label_ == label || label_.isNull()) {
                delete hint_;
                hint_ = nullptr;
            }
        });
    }

    void scheduleSync() {
        if (syncPending_)
            return;
        syncPending_ = true;
        QTimer::singleShot(0, this, [this] {
            syncPending_ = false;
            sync();
        });
    }

    void sync() {
        if (!label_ || !label_->isVisible() || !QToolTip::isVisible()) {
            if (hint_)
                hint_->hide();
            return;
        }
        QString text = QToolTip::text();
        if (Qt::mightBeRichText(text))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        if (!hint_)
            hint_ = new TMyHintWindow;
        const QRect tip = label_->geometry();
        hint_->ActivateHint(QRect(tip.topLeft(), QSize()), text);
        keepOnScreen(tip);
    }

    // Qt placed its label below the pointer, or above it when there was no room; the hint window
    // keeps to the same side and inside the screen.
    void keepOnScreen(const QRect& tip) {
        QScreen* screen = QGuiApplication::screenAt(tip.topLeft());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        QRect r = hint_->geometry();
        if (tip.top() < QCursor::pos().y())
            r.moveBottom(tip.bottom());
        r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() - r.width() + 1)));
        r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() - r.height() + 1)));
        hint_->move(r.topLeft());
    }

    QPointer<QWidget> label_;
    TMyHintWindow* hint_ = nullptr;
    bool syncPending_ = false;
};

HintInstaller* installer = nullptr;

} // namespace

void InstallHintWindow(QApplication& app) {
    if (installer)
        return;
    installer = new HintInstaller(app);
    QObject::connect(installer, &QObject::destroyed, [] { installer = nullptr; });
}

TMyHintWindow* HintWindow() {
    return installer ? installer->hint() : nullptr;
}

} // namespace orvel::skin
