// The presets dialog on the offscreen platform: listing, applying, saving and Winamp files.
#include "sound/EqPresetsDialog.h"
#include "sound/WinampEqf.h"

#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace orvel;
using orvel::sound::BandPositions;
using orvel::testing::readFile;
using orvel::testing::TempDir;

namespace {

class PresetsDialog : public ::testing::Test {
protected:
    // This writes the presets file only when text is given, so an empty call opens the dialog on a
    // missing or existing file. Applying stores the positions in `sliders` and counts each call.
    std::unique_ptr<TfrmEQPresets> open(const std::string& text = {}) {
        if (!text.empty())
            dir.write("pressets.ini", text);
        auto d = std::make_unique<TfrmEQPresets>(
            QString::fromStdString(path), [this] { return sliders; },
            [this](const BandPositions& p) {
                sliders = p;
                ++applied;
            });
        // Without this, closing the dialog would delete an object the unique_ptr still owns.
        d->setAttribute(Qt::WA_DeleteOnClose, false); // owned here
        return d;
    }
    TempDir dir;
    // `dir` is declared first, so it exists when this path is built.
    std::string path = dir.file("pressets.ini");
    BandPositions sliders{};
    int applied = 0;
};

TEST_F(PresetsDialog, AClickAppliesAPresetAndLoadAppliesAndCloses) {
    auto d = open("[Rock]\neq1=4\neq18=-4\n[Jazz]\neq7=20\n");
    EXPECT_EQ(d->windowTitle(), "EQ Presets");
    ASSERT_EQ(d->lstPresets->count(), 2);
    EXPECT_EQ(d->lstPresets->item(1)->text(), "Jazz");
    EXPECT_TRUE(d->btnLoad->isDefault());
    EXPECT_TRUE(d->Panel1->isHidden());

    d->lstPresets->setCurrentRow(1);
    d->lstPresetsClick();
    // Row 1 is Jazz, and index 6 is eq7.
    EXPECT_EQ(sliders[6], 15) << "a value of 20 puts the slider at 15";
    EXPECT_EQ(sliders[0], 0);
    d->show();
    d->lstPresets->setCurrentRow(0);
    d->btnLoad->click();
    EXPECT_EQ(sliders[0], 4);
    EXPECT_EQ(sliders[17], -4);
    // One apply came from the click and one from Load.
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(PresetsDialog, SavingStoresTheSlidersAndLoadingThemBackRestoresAll18) {
    auto d = open("[Old]\neq1=1\n");
    // This fills the sliders with -9..8, so each band differs.
    for (int b = 0; b < 18; ++b)
        sliders[b] = b - 9;
    const BandPositions saved = sliders;
    d->Button1->click();
    EXPECT_FALSE(d->Panel1->isHidden());
    for (QWidget* w : {static_cast<QWidget*>(d->btnLoad), static_cast<QWidget*>(d->Button1),
                       static_cast<QWidget*>(d->btnCancel), static_cast<QWidget*>(d->lstPresets)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(d->Edit1->text(), "No Name");
    d->Edit1->setText("  Mine  ");
    d->Button2->click();
    EXPECT_TRUE(d->Panel1->isHidden());
    EXPECT_TRUE(d->btnLoad->isEnabled());
    ASSERT_EQ(d->lstPresets->count(), 2);
    EXPECT_EQ(d->lstPresets->currentItem()->text(), "Mine");
    // The name is trimmed to "Mine", and eq1 holds sliders[0] = -9.
    EXPECT_NE(readFile(path).find("[Mine]\neq1=-9\n"), std::string::npos);

    sliders.fill(3);
    d->lstPresets->setCurrentRow(1);
    d->lstPresetsClick();
    EXPECT_EQ(sliders, saved);

    // Cancel only hides the panel.
    const std::string before = readFile(path);
    d->Button1->click();
    d->Edit1->setText("Other");
    d->Button3->click();
    EXPECT_TRUE(d->Panel1->isHidden());
    EXPECT_EQ(readFile(path), before);
}

TEST_F(PresetsDialog, AFailedSaveExplainsAndKeepsThePanelOpen) {
    std::string text;
    // One hundred presets fill the list, so any new name is refused.
    for (int i = 0; i < 100; ++i)
        text += "[P" + std::to_string(i) + "]\neq1=1\n";
    auto d = open(text);
    d->Button1->click();
    d->Edit1->setText("Another");
    d->Button2->click();
    EXPECT_FALSE(d->Panel1->isHidden());
    EXPECT_TRUE(d->lastMessage().contains("at most 100")) << d->lastMessage().toStdString();
    d->Edit1->setText("   ");
    d->Button2->click();
    EXPECT_EQ(d->lastMessage(), "Please type a name for the preset.");
    EXPECT_EQ(readFile(path), text);
}

TEST_F(PresetsDialog, ListRowsAlternateWithTheButtonColour) {
    auto d = open("[A]\n[B]\n[C]\n");
    d->show();
    d->lstPresets->clearSelection();
    d->lstPresets->setCurrentRow(-1);
    const QImage shot = d->lstPresets->viewport()->grab().toImage();
    const QRect row1 = d->lstPresets->visualItemRect(d->lstPresets->item(1));
    const QRect row0 = d->lstPresets->visualItemRect(d->lstPresets->item(0));
    const QPalette pal = d->lstPresets->palette();
    // The selection and current row are cleared so highlighting does not cover the colours. Pixels
    // are sampled near each row's right end: odd rows use Button and even rows use Base.
    EXPECT_EQ(shot.pixelColor(row1.right() - 2, row1.center().y()), pal.color(QPalette::Button));
    EXPECT_EQ(shot.pixelColor(row0.right() - 2, row0.center().y()), pal.color(QPalette::Base));
}

TEST_F(PresetsDialog, WinampFilesImportAndExport) {
    auto d = open("[Mine]\neq3=7\neq4=-7\n");
    // Export the stored preset; it imports back to the same positions under its name.
    d->lstPresets->setCurrentRow(0);
    EXPECT_TRUE(d->btnExport->isEnabled());
    const QString eqf = QString::fromStdString(dir.file("mine.eqf"));
    ASSERT_TRUE(d->ExportFile(eqf)) << d->lastMessage().toStdString();
    const auto parsed = sound::ParseWinampEqf(readFile(eqf.toStdString()));
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.presets[0].name, "Mine");

    auto fresh = open("[Other]\neq1=2\n");
    ASSERT_TRUE(fresh->ImportFile(eqf)) << fresh->lastMessage().toStdString();
    ASSERT_EQ(fresh->lstPresets->count(), 2);
    EXPECT_EQ(fresh->lstPresets->currentItem()->text(), "Mine");
    // Indexes 2 and 3 are eq3 and eq4; their exact values come back through the stored block.
    EXPECT_EQ(fresh->presets().presets()[1].values[2], 7);
    EXPECT_EQ(fresh->presets().presets()[1].values[3], -7);

    // A nameless preset takes the file's name.
    std::string bytes = readFile(eqf.toStdString());
    // Byte 31 starts the first record, and its 257 name bytes are zeroed. This also erases the
    // exact block, so the bands alone give the positions.
    std::fill(bytes.begin() + 31, bytes.begin() + 31 + 257, '\0');
    const std::string nameless = dir.write("Soft Rock.eqf", bytes);
    ASSERT_TRUE(fresh->ImportFile(QString::fromStdString(nameless)));
    EXPECT_EQ(fresh->lstPresets->currentItem()->text(), "Soft Rock");

    // A damaged file imports nothing and says why.
    const std::string before = readFile(path);
    // 200 bytes is shorter than the 31-byte header plus one 268-byte record.
    const std::string cut = dir.write("cut.eqf", bytes.substr(0, 200));
    EXPECT_FALSE(fresh->ImportFile(QString::fromStdString(cut)));
    EXPECT_TRUE(fresh->lastMessage().contains("truncated")) << fresh->lastMessage().toStdString();
    EXPECT_FALSE(fresh->ImportFile(QString::fromStdString(dir.file("missing.eqf"))));
    // Neither failed import touched the presets file.
    EXPECT_EQ(readFile(path), before);
}

} // namespace
