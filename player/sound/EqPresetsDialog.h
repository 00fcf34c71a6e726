#pragma once
// The equalizer presets dialog ("EQ Presets"): the stored presets on the page "Load", a click on
// one applies it, "Load" applies it and closes; "Save" stores the sliders' positions under a
// name; "Import..." and "Export..." exchange presets with Winamp preset files (.eqf). Opened
// modally by the equalizer window's presets button, freed when closed.
#include "sound/EqPresets.h"

#include <functional>
#include <QDialog>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace orvel {

class TfrmEQPresets : public QDialog {
    Q_OBJECT
public:
    using Positions = sound::BandPositions;
    // `current` gives the sliders' positions; `apply` sets them.
    TfrmEQPresets(const QString& presetsFile, std::function<Positions()> current,
                  std::function<void(const Positions&)> apply, QWidget* parent = nullptr);
    ~TfrmEQPresets() override;

    QTabWidget* PageControl1;
    QListWidget* lstPresets;
    QPushButton *btnLoad, *Button1, *btnCancel, *btnImport, *btnExport;
    QGroupBox* Panel1;
    QLineEdit* Edit1;
    QPushButton *Button2, *Button3;

    // Handlers.
    void LoadList();
    void lstPresetsClick();
    void btnLoadClick();
    void Button1Click(); // shows the save panel
    void Button2Click(); // saves
    void Button3Click(); // hides the save panel
    void btnImportClick();
    void btnExportClick();

    // The work of Import and Export once a file is chosen. True on success; otherwise the
    // reason was shown (and is in lastMessage()).
    bool ImportFile(const QString& path);
    bool ExportFile(const QString& path);

    const sound::EqPresetFile& presets() const { return file_; }
    // The text of the last message box shown (for tests).
    const QString& lastMessage() const { return lastMessage_; }

private:
    void setSaving(bool saving);
    void showMessage(const QString& text);
    int selectedRow() const;

    sound::EqPresetFile file_;
    std::function<Positions()> current_;
    std::function<void(const Positions&)> apply_;
    QString lastMessage_;
};

} // namespace orvel
