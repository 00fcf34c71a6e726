#pragma once
// The skinned equalizer window: eighteen band sliders, the preamp and the switches.
#include <QWidget>

namespace orvel {

class TEqualizerForm : public QWidget {
    Q_OBJECT
public:
    explicit TEqualizerForm(QWidget* parent = nullptr);
    ~TEqualizerForm() override;
};

} // namespace orvel
