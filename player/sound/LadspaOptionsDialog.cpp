/*
 * Builds the options window for the host's running LADSPA plug-in and maps slider steps to control
 * values. The constructor reads each control's current value from the host. It makes a check box
 * or a slider whose Scale is fixed from that value, and stores the widgets in rows_ at the
 * control's index. Every widget change calls changed, which sends the new value to the host and
 * shows the value the host then reports.
 */
#include "sound/LadspaOptionsDialog.h"

#include <cmath>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>

namespace orvel {

using sound::LadspaControl;

// A range that is not increasing, or that has a NaN bound, puts every value at step 0.
int LadspaOptionsDialog::Scale::toStep(float value) const {
    if (!(high > low))
        return 0;
    double t;
    // On the log scale, low 20, high 20000 and value about 632.5 give t = log(31.6) / log(1000) =
    // 0.5, which is step 500; the max sends values at or below low to step 0.
    if (logarithmic)
        t = std::log(std::max(value, low) / low) / std::log(high / low);
    else
        t = (value - low) / (high - low);
    // Clamping keeps values outside the range at the slider's ends rather than past them.
    return static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * kSteps));
}

float LadspaOptionsDialog::Scale::toValue(int step) const {
    const double t = static_cast<double>(step) / kSteps;
    // This inverts toStep, so step 500 of 20..20000 on the log scale gives about 632.5; integer
    // ports are then rounded to whole numbers.
    double v = logarithmic ? low * std::pow(high / low, t) : low + (high - low) * t;
    if (integer)
        v = std::nearbyint(v);
    return static_cast<float>(v);
}

LadspaOptionsDialog::Scale LadspaOptionsDialog::ScaleFor(const LadspaControl& c, unsigned long rate,
                                                         float value) {
    Scale s;
    s.integer = c.integer;
    // Ports open at one end get a range around their value.
    const float span = std::max(1.0f, std::fabs(value) * 4.0f);
    s.low = c.hasLower ? c.lowerAt(rate) : (c.hasUpper ? c.upperAt(rate) - span : value - span);
    s.high = c.hasUpper ? c.upperAt(rate) : s.low + 2.0f * span;
    if (!(s.high > s.low))
        s.high = s.low + 1.0f;
    // A log scale needs a positive low end, because low divides and feeds std::log.
    s.logarithmic = c.logarithmic && s.low > 0;
    return s;
}

LadspaOptionsDialog::LadspaOptionsDialog(sound::DspPluginHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("LadspaOptions"));
    const sound::LadspaPlugin* plugin = host.runningLadspa();
    setWindowTitle(plugin ? QString::fromStdString(plugin->name) : QStringLiteral("Options"));
    auto* form = new QFormLayout(this);
    if (!plugin || plugin->controls.empty()) {
        form->addRow(new QLabel(QStringLiteral("This plug-in has no settings."), this));
        return;
    }
    for (std::size_t i = 0; i < plugin->controls.size(); ++i) {
        const LadspaControl& c = plugin->controls[i];
        // The slider starts at the host's current value, not at the port's default, so reopening
        // the window shows earlier changes.
        const float value = host.LadspaControl(i);
        Row row;
        row.value = new QLabel(this);
        row.value->setMinimumWidth(70);
        auto* line = new QWidget(this);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        if (c.toggled) {
            row.toggle = new QCheckBox(line);
            row.toggle->setChecked(value > 0);
            layout->addWidget(row.toggle, 1);
            // Each control adds exactly one row, so the captured index i is both the port index
            // for the host and the index into rows_.
            connect(row.toggle, &QCheckBox::toggled, this, [this, i] { changed(i); });
        } else {
            row.scale = ScaleFor(c, host.ladspaRate(), value);
            row.slider = new QSlider(Qt::Horizontal, line);
            row.slider->setRange(0, kSteps);
            row.slider->setMinimumWidth(220);
            row.slider->setValue(row.scale.toStep(value));
            layout->addWidget(row.slider, 1);
            connect(row.slider, &QSlider::valueChanged, this, [this, i] { changed(i); });
        }
        layout->addWidget(row.value);
        row.value->setText(QString::number(value, 'g', 4));
        form->addRow(QString::fromStdString(c.name) + QLatin1Char(':'), line);
        rows_.push_back(row);
    }
}

void LadspaOptionsDialog::changed(std::size_t control) {
    Row& row = rows_[control];
    const float wanted = row.toggle ? (row.toggle->isChecked() ? 1.0f : 0.0f)
                                    : row.scale.toValue(row.slider->value());
    host_.SetLadspaControl(control, wanted);
    // The label shows the host's read-back rather than the wanted value, so it reflects whatever
    // the host stored.
    row.value->setText(QString::number(host_.LadspaControl(control), 'g', 4));
}

} // namespace orvel
