/*
 * Turns decoded DIB or BMP bytes into RGB32 QImages, derives a window's shape from a keyed
 * picture, and copies one picture onto another while skipping keyed pixels. Both decoders go
 * through toQImage, which turns a failed decode into a null image. The region and blit functions
 * convert their input to RGB32 first, so any source format is read as 32-bit rows.
 */
#include "skin/SkinImage.h"

#include "orvel/platform/Dib.h"

#include <vector>

namespace orvel::skin {

namespace {

// Copies the decoded pixels one row at a time through scanLine; row y takes the width values that
// start at y * width in the pixel buffer.
QImage toQImage(const std::optional<platform::DibImage>& dib) {
    if (!dib)
        return {};
    QImage image(static_cast<int>(dib->width), static_cast<int>(dib->height), QImage::Format_RGB32);
    for (std::uint32_t y = 0; y < dib->height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        std::copy_n(dib->pixels.data() + std::size_t{y} * dib->width, dib->width, row);
    }
    return image;
}

} // namespace

QImage imageFromDib(std::span<const std::uint8_t> dib) {
    return toQImage(platform::decodeDib(dib));
}

QImage imageFromBmpFile(std::span<const std::uint8_t> file) {
    return toQImage(platform::decodeBmpFile(file));
}

QRegion WindowRegionFromBitmap(const QImage& source, QRgb key, int tolerance) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    // A component matches when it lies in [k, k + tolerance], capped at 255. With the fuchsia key
    // and tolerance 1, red and blue must be 255 and green must be 0 or 1.
    auto within = [tolerance](int v, int k) { return v >= k && v <= std::min(k + tolerance, 255); };
    const int kr = qRed(key), kg = qGreen(key), kb = qBlue(key);
    std::vector<QRect> rects;
    QRegion region;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            // Skips the run of keyed pixels, then the next loop takes the run of kept pixels; a
            // row that ends in key colour leaves an empty run, which adds nothing.
            while (x < image.width() && within(qRed(row[x]), kr) && within(qGreen(row[x]), kg) &&
                   within(qBlue(row[x]), kb))
                ++x;
            const int start = x;
            while (x < image.width() && !(within(qRed(row[x]), kr) && within(qGreen(row[x]), kg) &&
                                          within(qBlue(row[x]), kb)))
                ++x;
            if (x > start)
                rects.emplace_back(start, y, x - start, 1);
        }
        // Gathered in blocks, as one huge list of rectangles is slow to combine.
        if (rects.size() >= 2000) {
            QRegion block;
            block.setRects(rects.data(), static_cast<int>(rects.size()));
            region += block;
            rects.clear();
        }
    }
    // Flushes the rows gathered since the last block of at least 2000 rectangles.
    if (!rects.empty()) {
        QRegion block;
        block.setRects(rects.data(), static_cast<int>(rects.size()));
        region += block;
    }
    return region;
}

void TransparentBlit(QImage& target, int x, int y, const QImage& source, QRgb key) {
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    for (int sy = 0; sy < src.height(); ++sy) {
        const int ty = y + sy;
        if (ty < 0 || ty >= target.height())
            continue;
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(ty));
        for (int sx = 0; sx < src.width(); ++sx) {
            const int tx = x + sx;
            // Compares with alpha forced to opaque, so a key-coloured pixel matches whatever its
            // alpha. Written pixels are made opaque, and pixels falling outside the target are
            // clipped.
            if (tx >= 0 && tx < target.width() && (in[sx] | 0xFF000000u) != (key | 0xFF000000u))
                out[tx] = in[sx] | 0xFF000000u;
        }
    }
}

} // namespace orvel::skin
