// orvel-skinpack: builds a native skin file (a PE resource module, ".skn") from folders of
// pictures and texts, for skin authors and for the default skin of the companion library.
//
//   orvel-skinpack OUTPUT.skn FOLDER [FOLDER...]
//
// In each folder, NAME.bmp and NAME.png become the bitmap resource NAME (BMP files are stored as
// they are, PNG pictures as 24-bit bitmaps) and NAME.txt the data resource NAME; a NAME of digits
// is a numbered resource ("100.txt" is resource 100). A later folder's file replaces an earlier
// one of the same name.
#include "orvel/platform/AtomicFile.h"
#include "orvel/platform/Dib.h"
#include "PeResourceWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <QImage>
#include <string>

namespace fs = std::filesystem;
using orvel::platform::resourceIdFromText;

namespace {

std::vector<std::uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool addFile(const fs::path& path, std::vector<orvel::skinpack::Resource>& out) {
    const std::string ext = lower(path.extension().string());
    const std::string stem = path.stem().string();
    if (ext == ".txt") {
        out.push_back({orvel::platform::kResourceRcData, resourceIdFromText(stem), readAll(path)});
        return true;
    }
    if (ext == ".bmp") {
        const auto bytes = readAll(path);
        auto dib = orvel::platform::bmpFileToResource(bytes);
        if (!dib) {
            std::fprintf(stderr, "orvel-skinpack: %s is not a readable BMP file\n", path.c_str());
            return false;
        }
        out.push_back(
            {orvel::platform::kResourceBitmap, resourceIdFromText(stem), std::move(*dib)});
        return true;
    }
    if (ext == ".png") {
        QImage image(QString::fromStdString(path.string()));
        if (image.isNull()) {
            std::fprintf(stderr, "orvel-skinpack: %s is not a readable PNG file\n", path.c_str());
            return false;
        }
        image = image.convertToFormat(QImage::Format_RGB32);
        orvel::platform::DibImage dib;
        dib.width = static_cast<std::uint32_t>(image.width());
        dib.height = static_cast<std::uint32_t>(image.height());
        dib.pixels.reserve(std::size_t{dib.width} * dib.height);
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            dib.pixels.insert(dib.pixels.end(), row, row + image.width());
        }
        out.push_back({orvel::platform::kResourceBitmap, resourceIdFromText(stem),
                       orvel::platform::encodeDib24(dib)});
        return true;
    }
    return true; // other files (read-me texts of the folder, sources) are not resources
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: orvel-skinpack OUTPUT.skn FOLDER [FOLDER...]\n");
        return 2;
    }
    std::vector<orvel::skinpack::Resource> resources;
    for (int i = 2; i < argc; ++i) {
        std::error_code ec;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(argv[i], ec))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        if (ec) {
            std::fprintf(stderr, "orvel-skinpack: cannot read folder %s: %s\n", argv[i],
                         ec.message().c_str());
            return 1;
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files)
            if (!addFile(f, resources))
                return 1;
    }
    const auto image = orvel::skinpack::writeResourceModule(resources);
    const std::string text(image.begin(), image.end());
    if (!orvel::platform::writeFileAtomically(argv[1], text)) {
        std::fprintf(stderr, "orvel-skinpack: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
