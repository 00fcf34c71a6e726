/*
 * A dialog for picking, saving, importing and exporting equalizer presets over one EqPresetFile.
 * Clicking a row applies it at once through apply_, and Load applies it and accepts. Save switches
 * to a mode in which Panel1 shows the name editor and most other controls are disabled; Button2
 * then stores current_()'s positions under the cleaned name. Import parses a Winamp preset file
 * and saves all of its presets with one SaveAll. Export writes the selected preset as a one-preset
 * file, and failures go to a non-modal warning box.
 */
#include "sound/EqPresetsDialog.h"

#include "sound/WinampEqf.h"

#include "orvel/platform/AtomicFile.h"

#include <fstream>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace orvel {

namespace {

// The size is checked before anything is read, so a huge file is rejected without loading it.
constexpr qint64 kLargestEqf = 1 << 20; // far above 100 presets of 268 bytes

// Rows in the list's colours, every second unselected row in the button colours; the name a
// quarter of the width of "Mi" from the left, centred vertically.
class PresetRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        QColor back = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
        QColor text = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
        // Odd rows are striped only while unselected; a selected row always takes the highlight
        // colours.
        if (!selected && index.row() % 2 == 1) {
            back = pal.color(QPalette::Button);
            text = pal.color(QPalette::ButtonText);
        }
        p->fillRect(option.rect, back);
        p->setPen(text);
        p->setFont(option.font);
        // If "Mi" is 20 pixels wide, the name starts 5 pixels in.
        const int margin = option.fontMetrics.horizontalAdvance(QStringLiteral("Mi")) / 4;
        p->drawText(option.rect.adjusted(margin, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data().toString());
    }
};

} // namespace

TfrmEQPresets::TfrmEQPresets(const QString& presetsFile, std::function<Positions()> current,
                             std::function<void(const Positions&)> apply, QWidget* parent)
    : QDialog(parent), file_(presetsFile.toStdString()), current_(std::move(current)),
      apply_(std::move(apply)) {
    setObjectName(QStringLiteral("frmEQPresets"));
    setWindowTitle(QStringLiteral("EQ Presets"));
    // The dialog frees itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);

    PageControl1 = new QTabWidget(this);
    auto* page = new QWidget;
    lstPresets = new QListWidget(page);
    lstPresets->setObjectName(QStringLiteral("lstPresets"));
    lstPresets->setItemDelegate(new PresetRowDelegate(lstPresets));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(lstPresets);
    PageControl1->addTab(page, QStringLiteral("Load"));

    btnLoad = new QPushButton(QStringLiteral("&Load"), this);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnLoad->setDefault(true);
    Button1 = new QPushButton(QStringLiteral("Save"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    btnImport = new QPushButton(QStringLiteral("Import..."), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnExport = new QPushButton(QStringLiteral("Export..."), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    Panel1 = new QGroupBox(QStringLiteral("Save"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Edit1 = new QLineEdit(QStringLiteral("No Name"), Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button2 = new QPushButton(QStringLiteral("Save"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("Cancel"), Panel1);
    Button3->setObjectName(QStringLiteral("Button3"));
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->addWidget(Edit1, 1);
    panelLayout->addWidget(Button2);
    panelLayout->addWidget(Button3);
    Panel1->hide();

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnLoad, Button1, btnImport, btnExport})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    auto* top = new QHBoxLayout;
    top->addWidget(PageControl1, 1);
    top->addLayout(buttons);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addWidget(Panel1);

    connect(lstPresets, &QListWidget::itemClicked, this, [this] { lstPresetsClick(); });
    connect(lstPresets, &QListWidget::itemDoubleClicked, this, [this] { btnLoad->click(); });
    connect(lstPresets, &QListWidget::currentRowChanged, this,
            [this](int row) { btnExport->setEnabled(row >= 0 && lstPresets->isEnabled()); });
    connect(btnLoad, &QPushButton::clicked, this, &TfrmEQPresets::btnLoadClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmEQPresets::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmEQPresets::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmEQPresets::Button3Click);
    connect(btnImport, &QPushButton::clicked, this, &TfrmEQPresets::btnImportClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmEQPresets::btnExportClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    LoadList();
    resize(380, 300);
    // The size is fixed at 380 by 300, or larger if the layout needs more.
    setFixedSize(sizeHint().expandedTo(QSize(380, 300)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmEQPresets::~TfrmEQPresets() = default;

void TfrmEQPresets::LoadList() {
    lstPresets->clear();
    file_.Load();
    for (const sound::EqPreset& p : file_.presets())
        lstPresets->addItem(QString::fromStdString(p.name));
    // Clearing the list drops the selection, so Export stays off until a row is chosen.
    btnExport->setEnabled(false);
}

int TfrmEQPresets::selectedRow() const {
    const int row = lstPresets->currentRow();
    // Gives -1 for no selection, or for a row the current preset list does not have.
    return row >= 0 && row < static_cast<int>(file_.presets().size()) ? row : -1;
}

void TfrmEQPresets::lstPresetsClick() {
    const int row = selectedRow();
    if (row >= 0 && apply_)
        apply_(file_.presets()[static_cast<size_t>(row)].values);
}

void TfrmEQPresets::btnLoadClick() {
    if (selectedRow() < 0)
        return;
    lstPresetsClick();
    accept();
}

void TfrmEQPresets::setSaving(bool saving) {
    Panel1->setVisible(saving);
    for (QWidget* w : {static_cast<QWidget*>(btnLoad), static_cast<QWidget*>(Button1),
                       static_cast<QWidget*>(btnCancel), static_cast<QWidget*>(lstPresets),
                       static_cast<QWidget*>(btnImport)})
        w->setEnabled(!saving);
    btnExport->setEnabled(!saving && selectedRow() >= 0);
    if (saving) {
        Edit1->setFocus();
        Edit1->selectAll();
    }
}

void TfrmEQPresets::Button1Click() {
    setSaving(true);
}

void TfrmEQPresets::Button3Click() {
    setSaving(false);
}

void TfrmEQPresets::Button2Click() {
    const std::string name = sound::EqPresetFile::CleanName(Edit1->text().toStdString());
    std::string error;
    // Without a current_ callback, default positions are saved.
    const auto result = file_.Save(name, current_ ? current_() : Positions{}, &error);
    if (result != sound::EqPresetFile::SaveResult::Saved) {
        // For BadName a fixed prompt is shown instead of the error text.
        showMessage(QString::fromStdString(result == sound::EqPresetFile::SaveResult::BadName
                                               ? "Please type a name for the preset."
                                               : error));
        return;
    }
    LoadList();
    setSaving(false);
    // Find uses the cleaned name, the one actually stored.
    lstPresets->setCurrentRow(file_.Find(name));
}

void TfrmEQPresets::btnImportClick() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Import Winamp presets"), QString(),
        QStringLiteral("Winamp equalizer presets (*.eqf *.q1 *.EQF *.Q1);;All files (*)"));
    if (!path.isEmpty())
        ImportFile(path);
}

void TfrmEQPresets::btnExportClick() {
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString name = QString::fromStdString(file_.presets()[static_cast<size_t>(row)].name);
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export as a Winamp preset"), name + QStringLiteral(".eqf"),
        QStringLiteral("Winamp equalizer presets (*.eqf)"));
    if (!path.isEmpty())
        ExportFile(path);
}

bool TfrmEQPresets::ImportFile(const QString& path) {
    const QString what =
        QStringLiteral("Nothing was imported from ") + path + QStringLiteral(":\n");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        showMessage(what + f.errorString());
        return false;
    }
    if (f.size() > kLargestEqf) {
        showMessage(what + QStringLiteral("It is too large for a Winamp preset file."));
        return false;
    }
    const QByteArray bytes = f.readAll();
    const sound::WinampEqfResult parsed = sound::ParseWinampEqf(
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!parsed.ok()) {
        showMessage(what + QString::fromStdString(parsed.error));
        return false;
    }
    std::vector<sound::EqPreset> presets;
    for (const sound::WinampEqPreset& p : parsed.presets) {
        // The name is the preset's own cleaned name, else the file's base name cleaned, else
        // "Imported".
        std::string name = sound::EqPresetFile::CleanName(p.name);
        if (name.empty())
            name = QFileInfo(path).completeBaseName().toStdString();
        name = sound::EqPresetFile::CleanName(name);
        if (name.empty())
            name = "Imported";
        presets.push_back({name, sound::PositionsOf(p)});
    }
    std::string error;
    if (file_.SaveAll(presets, &error) != sound::EqPresetFile::SaveResult::Saved) {
        showMessage(what + QString::fromStdString(error));
        // SaveAll may already have reloaded file_ before failing, so the list is rebuilt to keep
        // its rows matching file_.presets().
        LoadList();
        return false;
    }
    LoadList();
    // Selects the row of the first imported preset.
    lstPresets->setCurrentRow(file_.Find(presets.front().name));
    return true;
}

bool TfrmEQPresets::ExportFile(const QString& path) {
    const int row = selectedRow();
    if (row < 0)
        return false;
    const sound::EqPreset& p = file_.presets()[static_cast<size_t>(row)];
    const std::string bytes = sound::WriteWinampEqf({sound::ToWinampPreset(p.name, p.values)});
    std::string error;
    // Written atomically, so a failed export leaves any existing file at path as it was.
    if (!platform::writeFileAtomically(path.toStdString(), bytes, &error)) {
        showMessage(QStringLiteral("Can not save the preset to ") + path + QStringLiteral(":\n") +
                    QString::fromStdString(error));
        return false;
    }
    return true;
}

void TfrmEQPresets::showMessage(const QString& text) {
    lastMessage_ = text;
    // open() returns at once. The box deletes itself when closed, and lastMessage_ keeps the text.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace orvel
