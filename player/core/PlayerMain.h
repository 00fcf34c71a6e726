#pragma once
// The skinned main window: transport buttons, sliders, title and time displays, the panel.
#include <QWidget>

namespace orvel {

class TPlayerMain : public QWidget {
    Q_OBJECT
public:
    explicit TPlayerMain(QWidget* parent = nullptr);
    ~TPlayerMain() override;
};

} // namespace orvel
