#pragma once
// The skinned equalizer window: eighteen band sliders, the preamp and the switches.
#include "skin/SkinFaces.h"

#include <array>
#include <QWidget>

namespace orvel {

class TEqualizerForm : public QWidget {
    Q_OBJECT
public:
    explicit TEqualizerForm(QWidget* parent = nullptr);
    ~TEqualizerForm() override;

    skin::TSkinPaintBox* PaintBox1;
    // EQ1, EQ2, Eq3, Eq4, eq5 ... eq18: slider n controls band n - 1.
    std::array<skin::TOrvelSliderVertical*, 18> bands;
    skin::TOrvelSliderVertical* Preamp; // -12..12
    skin::TOrvelButton* EkImgBtn8;      // on/off toggle: State 2 when on
    skin::TOrvelButton* EkImgBtn1;      // presets

    skin::EqualizerFace skinFace();
};

} // namespace orvel
