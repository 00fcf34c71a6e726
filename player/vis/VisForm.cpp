/*
 * Builds the frameless visualization window's child widgets and hands them to the skin code as a
 * VisFace. The face carries the address of frameRect rather than a copy.
 */
#include "vis/VisForm.h"

namespace orvel {

TVis::TVis(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TVis"));
    setWindowTitle(QStringLiteral("Orvel - Visualization"));
    PaintBox1 = new skin::TSkinPaintBox(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    VisNext = new skin::TOrvelButton(this);
    VisNext->setObjectName(QStringLiteral("VisNext"));
    VisPrev = new skin::TOrvelButton(this);
    VisPrev->setObjectName(QStringLiteral("VisPrev"));
    Timer1 = new QTimer(this);
    // 30 ms between slide steps. The timer is created stopped, and nothing is connected to it
    // here.
    Timer1->setInterval(30);
}

TVis::~TVis() = default;

skin::VisFace TVis::skinFace() {
    skin::VisFace f;
    f.window = this;
    f.background = PaintBox1;
    f.VisNext = VisNext;
    f.VisPrev = VisPrev;
    // A pointer, so the face stays tied to this window's frameRect and must not outlive the
    // window.
    f.frame = &frameRect;
    return f;
}

} // namespace orvel
