#include "sound/EqualizerForm.h"

namespace orvel {

using namespace skin;

TEqualizerForm::TEqualizerForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TEqualizerForm"));
    setWindowTitle(QStringLiteral("Orvel - Equalizer"));
    PaintBox1 = new TSkinPaintBox(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    for (int i = 0; i < 18; ++i) {
        bands[i] = new TOrvelSliderVertical(this);
        const int n = i + 1;
        bands[i]->setObjectName(
            n <= 2 ? QStringLiteral("EQ%1").arg(n)
                   : (n <= 4 ? QStringLiteral("Eq%1").arg(n) : QStringLiteral("eq%1").arg(n)));
    }
    Preamp = new TOrvelSliderVertical(this);
    Preamp->setObjectName(QStringLiteral("Preamp"));
    Preamp->Min = -12;
    Preamp->Max = 12;
    EkImgBtn8 = new TOrvelButton(this);
    EkImgBtn8->setObjectName(QStringLiteral("EkImgBtn8"));
    EkImgBtn8->Toggle = true;
    EkImgBtn1 = new TOrvelButton(this);
    EkImgBtn1->setObjectName(QStringLiteral("EkImgBtn1"));
}

TEqualizerForm::~TEqualizerForm() = default;

EqualizerFace TEqualizerForm::skinFace() {
    EqualizerFace f;
    f.window = this;
    f.background = PaintBox1;
    f.bands = bands;
    f.Preamp = Preamp;
    f.EkImgBtn8 = EkImgBtn8;
    f.EkImgBtn1 = EkImgBtn1;
    return f;
}

} // namespace orvel
