#pragma once
// The skinned visualization window that slides out below the main window.
#include <QWidget>

namespace orvel {

class TVis : public QWidget {
    Q_OBJECT
public:
    explicit TVis(QWidget* parent = nullptr);
    ~TVis() override;
};

} // namespace orvel
