// The skin texts come from skin files and Winamp archives: the layout text, the colour texts
// (read from the text and from a resource module holding it) and Winamp's pledit.txt. Any bytes
// must read or fail with the readers' own error, and what they read must make sense.
#include "PeResourceWriter.h"
#include "skin/SkinModule.h"
#include "skin/SkinText.h"
#include "skin/WinampSkin.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace orvel;
using namespace orvel::skin;

namespace {

// The keys the loaders ask for, in the spellings they use: numbers, then colours.
const char* const kNumberKeys[] = {
    "panowner",
    "visw",
    "vish",
    "vist",
    "visl",
    "playleft",
    "NEXTtop",
    "Eq1Left",
    "Eq1TOp",
    "Eq12Left",
    "ekimgbtn1left",
    "fontsize ",
    "timerleft",
    "volw",
    "Visfw",
    "toprect1left",
    "botrect3bottom",
    "showvis",
    "eqmove",
    "closeplleft",
    "",
    "=",
    "[Text]",
};
const char* const kColourKeys[] = {
    "Hint1",     "Hint2",  "Menus1",  "Menus2",   "SpectrumBar", "SpectrumPeack",
    "FontColor", "Normal", "Current", "NormalBG", "SelectedBG",  "",
};

template <typename T, typename F> std::optional<T> orError(F read, bool& failed) {
    failed = false;
    try {
        return read();
    } catch (const SkinError&) {
        failed = true;
        return std::nullopt;
    }
}

void readNumber(const QByteArray& text, const QString& key) {
    const auto value = ReadSkinValue(text, key);
    if (value && !text.contains(*value))
        std::abort(); // a value is part of its line
    bool failed = false;
    const auto number = orError<int>([&] { return ReadSkinInt(text, key); }, failed);
    if (number && (*number < -99 || *number > 999))
        std::abort(); // three characters at most
    if (!value && (number || failed))
        std::abort(); // a missing key is no number and no error
}

void readColour(const QByteArray& text, const SkinResourceModule* module, const QString& key) {
    bool failed = false;
    const auto colour = orError<QColor>([&] { return ReadSkinColorText(text, key); }, failed);
    if (colour && !colour->isValid())
        std::abort();
    if (module) {
        // The same colour through the module's resource 101.
        bool moduleFailed = false;
        const auto viaModule =
            orError<QColor>([&] { return ReadSkinColor(*module, 101, key); }, moduleFailed);
        if (moduleFailed != failed || viaModule != colour)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // A module whose colour texts are the input.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto image =
        skinpack::writeResourceModule({{platform::kResourceRcData, std::uint16_t{101}, bytes},
                                       {platform::kResourceRcData, std::uint16_t{100}, bytes},
                                       {platform::kResourceRcData, std::string("INIFILE"), bytes}});
    const auto module = SkinResourceModule::fromBytes(QByteArray(
        reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())));
    if (!module || module->data("INIFILE") != text || module->data("101") != text)
        std::abort();

    for (const char* key : kNumberKeys)
        readNumber(text, QString::fromLatin1(key));
    for (const char* key : kColourKeys)
        readColour(text, module.get(), QString::fromLatin1(key));

    // The names the input itself defines are found.
    int lines = 0;
    for (const QByteArray& line : text.split('\n')) {
        if (++lines > 16)
            break;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray name = line.left(eq);
        const QString key = QString::fromUtf8(name);
        readNumber(text, key);
        readColour(text, nullptr, key);
        if (key.toUtf8() == name && !ReadSkinValue(text, key))
            std::abort();
    }

    PlaylistSkin playlist;
    const PlaylistSkin before = playlist;
    try {
        ReadPleditText(text, playlist);
    } catch (const SkinError&) {
        // A malformed colour changes nothing.
        if (playlist.Normal != before.Normal || playlist.Current != before.Current ||
            playlist.NormalBG != before.NormalBG || playlist.SelectedBG != before.SelectedBG ||
            playlist.Font != before.Font)
            std::abort();
    }
    return 0;
}
