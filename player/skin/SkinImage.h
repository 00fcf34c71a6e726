#pragma once
// Pictures of skins: decoding into QImage, the fuchsia key, window shapes and keyed copies.
#include <cmath>
#include <QImage>
#include <QRegion>
#include <span>

namespace orvel::skin {

// The transparent key colour of every skin picture.
inline constexpr QRgb kFuchsia = 0xFFFF00FF;

// Rounds to the nearest integer, halves to the even neighbour.
inline int roundEven(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// A bitmap resource's bytes (a DIB without file header) or a BMP file's bytes as an RGB32
// picture; a null image when they do not decode.
QImage imageFromDib(std::span<const std::uint8_t> dib);
QImage imageFromBmpFile(std::span<const std::uint8_t> file);

// The shape of a picture: every pixel whose red, green and blue each lie between the key's
// component and that component plus `tolerance` (capped at 255) is left out; the rest becomes the
// region, one rectangle per run of kept pixels on each row.
QRegion WindowRegionFromBitmap(const QImage& image, QRgb key = kFuchsia, int tolerance = 1);

// Copies `source` onto `target` at x, y, leaving out every pixel exactly equal to `key`.
void TransparentBlit(QImage& target, int x, int y, const QImage& source, QRgb key = kFuchsia);

} // namespace orvel::skin
