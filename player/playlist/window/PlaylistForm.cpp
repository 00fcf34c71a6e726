#include "playlist/window/PlaylistForm.h"

namespace orvel {

TPlaylistForm::TPlaylistForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TPlaylistForm"));
    setWindowTitle(QStringLiteral("Orvel - Playlist"));
}

TPlaylistForm::~TPlaylistForm() = default;

} // namespace orvel
