/*
 * Reads name=value lines out of a skin text held as raw bytes and turns the values into numbers
 * and colours. ReadSkinValue finds the first matching line, and ReadSkinInt and the colour readers
 * build on it. ReadSkinColor first fetches the text from a module's data resource. A missing key
 * gives nullopt, while a malformed number or colour raises SkinError.
 */
#include "skin/SkinText.h"

#include "skin/SkinModule.h"

#include <cctype>
#include <cstring>

namespace orvel::skin {

namespace {

char asciiLower(char c) {
    // Only A to Z are folded, so any other byte, including each byte of a UTF-8 multibyte
    // character, must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(const char* name, qsizetype length, const QByteArray& wanted) {
    // The lengths must agree first, so "Normal" does not match a line named "NormalBG".
    if (length != wanted.size())
        return false;
    for (qsizetype i = 0; i < length; ++i)
        if (asciiLower(name[i]) != asciiLower(wanted[i]))
            return false;
    return true;
}

} // namespace

std::optional<QByteArray> ReadSkinValue(const QByteArray& text, const QString& key) {
    const QByteArray wanted = key.toUtf8();
    const char* const bytes = text.constData();
    qsizetype start = 0;
    // The loop runs once more with start equal to the size, so a last line without a newline is
    // still read; start then passes the size and the loop ends. Empty text makes a single pass and
    // finds nothing.
    while (start <= text.size()) {
        const auto* feed =
            static_cast<const char*>(std::memchr(bytes + start, '\n', text.size() - start));
        const qsizetype end = feed ? feed - bytes : text.size();
        // A carriage return before the newline is dropped, so Windows line ends give the same
        // value.
        const qsizetype lineEnd = end > start && bytes[end - 1] == '\r' ? end - 1 : end;
        // Only the first "=" splits the line, so a value may itself contain "=".
        const auto* eq = static_cast<const char*>(std::memchr(bytes + start, '=', lineEnd - start));
        // For "Normal=#00FF00\r\n", the newline is at 15, lineEnd is 14 and "=" is at 6, so the
        // name is the 6 bytes before "=" and the value is mid(7, 7) = "#00FF00".
        if (eq && sameName(bytes + start, eq - bytes - start, wanted))
            return text.mid(eq - bytes + 1, lineEnd - (eq - bytes) - 1);
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<int> ReadSkinInt(const QByteArray& text, const QString& key) {
    const auto value = ReadSkinValue(text, key);
    if (!value || value->isEmpty())
        return std::nullopt;
    // At most three characters are read, so the magnitude never exceeds 999 and the sum cannot
    // overflow.
    const QByteArray head = value->left(3);
    qsizetype i = 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < head.size() && (head[i] == '-' || head[i] == '+'))
        negative = head[i++] == '-';
    const qsizetype digitsFrom = i;
    int n = 0;
    while (i < head.size() && head[i] >= '0' && head[i] <= '9')
        n = n * 10 + (head[i++] - '0');
    // Characters left over or no digits at all both raise: "12 " stops at 2 of 3, and "-" has no
    // digit after its sign.
    if (i != head.size() || i == digitsFrom)
        throw SkinError("'" + head.toStdString() + "' is not a valid integer value");
    return negative ? -n : n;
}

std::optional<QColor> ParseSkinColor(const QByteArray& value) {
    if (value.isEmpty())
        return std::nullopt;
    // The first character is not checked. Anything past the seventh is ignored, so "#123456xyz"
    // parses, while the six-character "#12345" raises.
    bool ok = value.size() >= 7;
    const QByteArray hex = value.mid(1, 6);
    for (char c : hex)
        ok = ok && std::isxdigit(static_cast<unsigned char>(c));
    if (!ok)
        throw SkinError("'" + value.toStdString() + "' is not a valid colour value");
    // For "1A2B3C" this gives 0x1A2B3C, that is red 0x1A, green 0x2B and blue 0x3C.
    const unsigned int rgb = hex.toUInt(nullptr, 16);
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::optional<QColor> ReadSkinColorText(const QByteArray& text, const QString& key) {
    const auto value = ReadSkinValue(text, key);
    // A missing key gives nullopt directly, and an empty value gets nullopt from ParseSkinColor.
    return value ? ParseSkinColor(*value) : std::nullopt;
}

std::optional<QColor> ReadSkinColor(const SkinResourceModule& module, int resource,
                                    const QString& key) {
    // The resource number is passed as text, 100 as "100", and data() raises SkinError when the
    // module lacks it.
    return ReadSkinColorText(module.data(QString::number(resource)), key);
}

} // namespace orvel::skin
