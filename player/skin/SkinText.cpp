#include "skin/SkinText.h"

#include "skin/SkinModule.h"

#include <cctype>

namespace orvel::skin {

std::optional<QByteArray> ReadSkinValue(const QByteArray& text, const QString& key) {
    const QByteArray wanted = key.toUtf8().toLower();
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArray line = text.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0 && line.left(eq).toLower() == wanted)
            return line.mid(eq + 1);
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<int> ReadSkinInt(const QByteArray& text, const QString& key) {
    const auto value = ReadSkinValue(text, key);
    if (!value || value->isEmpty())
        return std::nullopt;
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
    if (i != head.size() || i == digitsFrom)
        throw SkinError("'" + head.toStdString() + "' is not a valid integer value");
    return negative ? -n : n;
}

std::optional<QColor> ParseSkinColor(const QByteArray& value) {
    if (value.isEmpty())
        return std::nullopt;
    bool ok = value.size() >= 7;
    const QByteArray hex = value.mid(1, 6);
    for (char c : hex)
        ok = ok && std::isxdigit(static_cast<unsigned char>(c));
    if (!ok)
        throw SkinError("'" + value.toStdString() + "' is not a valid colour value");
    const unsigned int rgb = hex.toUInt(nullptr, 16);
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::optional<QColor> ReadSkinColorText(const QByteArray& text, const QString& key) {
    const auto value = ReadSkinValue(text, key);
    return value ? ParseSkinColor(*value) : std::nullopt;
}

std::optional<QColor> ReadSkinColor(const SkinResourceModule& module, int resource,
                                    const QString& key) {
    return ReadSkinColorText(module.data(QString::number(resource)), key);
}

} // namespace orvel::skin
