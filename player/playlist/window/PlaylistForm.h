#pragma once
// The skinned playlist window: tabs, rows, scroll bar and the five buttons.
#include <QWidget>

namespace orvel {

class TPlaylistForm : public QWidget {
    Q_OBJECT
public:
    explicit TPlaylistForm(QWidget* parent = nullptr);
    ~TPlaylistForm() override;
};

} // namespace orvel
