#pragma once
// The skin texts: the layout text ("INIFILE") and the colour texts (resources 100 and 101), and
// Winamp's pledit.txt. Lines name=value; a name is the part before the first "=", compared
// without regard to case and without trimming; the first matching line wins.
#include <optional>
#include <QByteArray>
#include <QColor>
#include <QString>

namespace orvel::skin {

class SkinResourceModule;

// The value of `key`, or nullopt when no line defines it.
std::optional<QByteArray> ReadSkinValue(const QByteArray& text, const QString& key);

// A number from at most the first three characters of the value ("600" 600, "-100" -10, "1000"
// 100); blanks before the digits are allowed, after them not. Nullopt when the key is missing or
// empty; SkinError when the characters are not a number.
std::optional<int> ReadSkinInt(const QByteArray& text, const QString& key);

// "#RRGGBB" (characters 2 to 7 hexadecimal; the first may be anything) as a colour. Nullopt when
// the value is missing or empty; SkinError when it is malformed.
std::optional<QColor> ParseSkinColor(const QByteArray& value);
std::optional<QColor> ReadSkinColorText(const QByteArray& text, const QString& key);
// The same from the data resource `resource` (100 or 101) of a module; SkinError when the module
// lacks the resource.
std::optional<QColor> ReadSkinColor(const SkinResourceModule& module, int resource,
                                    const QString& key);

// The platform colour value 0x00BBGGRR of a colour.
inline unsigned int platformColor(const QColor& c) {
    return static_cast<unsigned int>(c.red()) | (static_cast<unsigned int>(c.green()) << 8) |
           (static_cast<unsigned int>(c.blue()) << 16);
}

} // namespace orvel::skin
