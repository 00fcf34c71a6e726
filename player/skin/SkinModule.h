#pragma once
// A skin module: a PE resource image (a ".skn" file or the companion library's resource image)
// held in memory and read as data: bitmaps and texts by name, names without regard to case.
#include "orvel/platform/PeResources.h"

#include <memory>
#include <optional>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <stdexcept>

namespace orvel::skin {

// Raised by the skin readers when a module lacks a resource, a picture does not decode, or a
// number or colour of a skin text is malformed. The skin loaders catch it and report it.
class SkinError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SkinResourceModule {
public:
    // Nullptr with `error` set when the bytes are not a resource module.
    static std::unique_ptr<SkinResourceModule> fromBytes(QByteArray bytes,
                                                         QString* error = nullptr);
    static std::unique_ptr<SkinResourceModule> fromFile(const QString& path,
                                                        QString* error = nullptr);

    // The bitmap resource `name`; raises SkinError when it is missing or unreadable.
    QImage bitmap(const QString& name) const;
    std::optional<QImage> findBitmap(const QString& name) const;
    // The data (RT_RCDATA) resource `name`; "100" names the number 100.
    QByteArray data(const QString& name) const;
    std::optional<QByteArray> findData(const QString& name) const;

private:
    SkinResourceModule() = default;
    QByteArray bytes_;
    platform::PeResources pe_;
};

} // namespace orvel::skin
