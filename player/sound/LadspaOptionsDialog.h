#pragma once
// "Options" of a running LADSPA plug-in: one row per input control port, built from the port's
// hints (a slider between its bounds, on a logarithmic scale where the port asks for one; a
// check box for a switch), with the value beside it. Changes are heard at once. Closing the
// dialog keeps the values.
#include "sound/DspPluginHost.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QLabel;
class QSlider;

namespace orvel {

class LadspaOptionsDialog : public QDialog {
    Q_OBJECT
public:
    LadspaOptionsDialog(sound::DspPluginHost& host, QWidget* parent = nullptr);

    // The position of a slider for a value and back (steps 0 .. kSteps).
    static constexpr int kSteps = 1000;
    struct Scale {
        float low = 0, high = 1;
        bool logarithmic = false, integer = false;
        int toStep(float value) const;
        float toValue(int step) const;
    };
    static Scale ScaleFor(const sound::LadspaControl& control, unsigned long rate, float value);

    // The control's row widgets, in port order (for tests).
    struct Row {
        QSlider* slider = nullptr; // or
        QCheckBox* toggle = nullptr;
        QLabel* value = nullptr;
        Scale scale;
    };
    const std::vector<Row>& rows() const { return rows_; }

private:
    void changed(std::size_t control);

    sound::DspPluginHost& host_;
    std::vector<Row> rows_;
};

} // namespace orvel
