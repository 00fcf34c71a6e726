/*
 * Loads a resource image, from bytes or from a whole file, into a SkinResourceModule that owns the
 * bytes and a PE resource reader over them, and hands out its bitmap and data resources by textual
 * name. fromFile reads the file and passes the bytes to fromBytes. Each name goes through
 * platform::resourceIdFromText before the lookup. The find methods return nullopt for an absent
 * resource, while bitmap and data raise SkinError instead.
 */
#include "skin/SkinModule.h"

#include "skin/SkinImage.h"

#include <QFile>

namespace orvel::skin {

std::unique_ptr<SkinResourceModule> SkinResourceModule::fromBytes(QByteArray bytes,
                                                                  QString* error) {
    // The constructor is private, so the module is made with new. bytes_ is filled before the span
    // is built, so the view refers to the module's own buffer, which lives as long as the module,
    // and not to the caller's array.
    std::unique_ptr<SkinResourceModule> m(new SkinResourceModule);
    m->bytes_ = std::move(bytes);
    const std::span<const std::uint8_t> span(
        reinterpret_cast<const std::uint8_t*>(m->bytes_.constData()),
        static_cast<std::size_t>(m->bytes_.size()));
    // On failure the half-built module is freed by the unique_ptr and the caller gets nullptr.
    if (!m->pe_.open(span)) {
        if (error)
            *error = QStringLiteral("Not a resource module");
        return nullptr;
    }
    return m;
}

std::unique_ptr<SkinResourceModule> SkinResourceModule::fromFile(const QString& path,
                                                                 QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString());
        return nullptr;
    }
    // Any failure in fromBytes has its generic message replaced with one that names the path.
    auto m = fromBytes(file.readAll(), error);
    if (!m && error)
        *error = QStringLiteral("%1 is not a valid skin file").arg(path);
    return m;
}

std::optional<QImage> SkinResourceModule::findBitmap(const QString& name) const {
    const auto bytes =
        pe_.find(platform::kResourceBitmap, platform::resourceIdFromText(name.toStdString()));
    if (!bytes)
        return std::nullopt;
    QImage image = imageFromDib(*bytes);
    // An absent bitmap gives nullopt, but one that is present and does not decode raises
    // SkinError, so callers of findBitmap must still be ready to catch.
    if (image.isNull())
        throw SkinError("Bitmap " + name.toStdString() + " is not a readable picture");
    return image;
}

QImage SkinResourceModule::bitmap(const QString& name) const {
    if (auto image = findBitmap(name))
        return *image;
    throw SkinError("Resource " + name.toStdString() + " not found");
}

std::optional<QByteArray> SkinResourceModule::findData(const QString& name) const {
    const auto bytes =
        pe_.find(platform::kResourceRcData, platform::resourceIdFromText(name.toStdString()));
    if (!bytes)
        return std::nullopt;
    // The resource bytes are copied into a QByteArray of the same length.
    return QByteArray(reinterpret_cast<const char*>(bytes->data()),
                      static_cast<qsizetype>(bytes->size()));
}

QByteArray SkinResourceModule::data(const QString& name) const {
    if (auto d = findData(name))
        return *d;
    throw SkinError("Resource " + name.toStdString() + " not found");
}

} // namespace orvel::skin
