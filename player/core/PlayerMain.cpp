#include "core/PlayerMain.h"

namespace orvel {

TPlayerMain::TPlayerMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TPlayerMain"));
    setWindowTitle(QStringLiteral("Orvel"));
}

TPlayerMain::~TPlayerMain() = default;

} // namespace orvel
