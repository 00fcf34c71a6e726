/*
 * Creates the frameless, top-level visualization window with its name and title.
 */
#include "display/VisForm.h"

namespace orvel {

TVis::TVis(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TVis"));
    setWindowTitle(QStringLiteral("Orvel - Visualization"));
}

TVis::~TVis() = default;

} // namespace orvel
