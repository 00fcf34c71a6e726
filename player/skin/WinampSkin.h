#pragma once
// Dressing the windows in a Winamp 2.x skin that has been unpacked into a folder (the companion
// library's GetWinampSkinPath unpacks ".wsz" archives into a private folder).
//
// Real archives are messier than the classic layout: file names are matched without regard to
// case; a skin whose files all sit in one subfolder is read from there; names that kept Windows
// backslashes ("Skin\MAIN.BMP" unpacked as one file name) count by their last part; and when two
// files differ only in case, the one written later wins, as on Windows, where the later member
// of the archive overwrote the earlier.
#include "skin/SkinFaces.h"
#include "skin/SkinLoader.h"

#include <optional>
#include <QImage>
#include <QMap>
#include <QString>

namespace orvel::skin {

// The skin files of an unpacked folder, by lower-case name.
class WinampSkinFolder {
public:
    explicit WinampSkinFolder(const QString& folder);
    // The file's path, or nullopt.
    std::optional<QString> find(const QString& name) const;
    // The picture; SkinError when it is missing or not a readable BMP file.
    QImage image(const QString& name) const;
    // The text; SkinError when it is missing.
    QByteArray text(const QString& name) const;
    // The folder the skin was found in (the given one or its subfolder).
    const QString& base() const { return base_; }

private:
    void scan(const QString& folder, QMap<QString, QString>& into) const;
    QString base_;
    QMap<QString, QString> files_;
};

// Reads pledit.txt: the colours Normal, Current, NormalBG and SelectedBG, each set only when
// present and not empty, and Font, set even when missing (then empty). A malformed colour raises
// SkinError and changes nothing.
void ReadPleditText(const QByteArray& text, PlaylistSkin& skin);

// Applies the skin in `folder` (17 steps). `archivePath` becomes CurrentSkinPath once the folder
// turned out to hold a skin (CBUTTONS.BMP); a folder without one changes nothing. NUMS_EX.BMP is
// deleted from the folder after it was read. Never throws.
SkinLoadResult LoadWinampSkin(SkinTargets& targets, const QString& folder,
                              const QString& archivePath = {});

} // namespace orvel::skin
