#include "sound/EqualizerForm.h"

namespace orvel {

TEqualizerForm::TEqualizerForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TEqualizerForm"));
    setWindowTitle(QStringLiteral("Orvel - Equalizer"));
}

TEqualizerForm::~TEqualizerForm() = default;

} // namespace orvel
