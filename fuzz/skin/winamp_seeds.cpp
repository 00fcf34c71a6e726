// Builds the seeds of the Winamp import fuzz target from the Debian skin and the default skin's
// playlist colours, in the member format of SkinMembers.h:
//   winamp_seeds OUTPUT_FOLDER DEBIAN_SKIN_FOLDER DEFAULT_SKIN_TEXTS_FOLDER
// Pictures are stored as 8-bit BMP files to keep the seeds small.
#include "SkinMembers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <QBuffer>
#include <QImage>

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string bmp8(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
        .save(&buffer, "BMP");
    return bytes.toStdString();
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

bool write(const fs::path& path, const Files& files) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = orvel::fuzz::joinMembers(files);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: winamp_seeds OUTPUT_FOLDER DEBIAN_FOLDER TEXTS_FOLDER\n");
        return 2;
    }
    const fs::path out = argv[1], debian = argv[2], texts = argv[3];
    fs::create_directories(out);

    // The skin as shipped, names as they are.
    Files shipped;
    std::vector<fs::path> entries(fs::directory_iterator(debian), fs::directory_iterator{});
    std::sort(entries.begin(), entries.end());
    for (const fs::path& p : entries) {
        const std::string name = p.filename().string();
        if (p.extension() == ".bmp")
            shipped.emplace_back(name, bmp8(QImage(QString::fromStdString(p.string()))));
        else if (p.extension() == ".txt")
            shipped.emplace_back(name, readAll(p));
    }

    // In a subfolder, upper case, NUMBERS.BMP instead of NUMS_EX.BMP, the default skin's
    // playlist colours as pledit.txt.
    Files variant;
    for (const auto& [name, bytes] : shipped) {
        if (name == "nums_ex.bmp") {
            const QImage digits =
                QImage::fromData(QByteArray::fromStdString(bytes)).copy(0, 0, 99, 13);
            variant.emplace_back("Debian/NUMBERS.BMP", bmp8(digits));
        } else if (name == "pledit.txt") {
            variant.emplace_back("Debian/PLEDIT.TXT", readAll(texts / "100.txt"));
        } else {
            variant.emplace_back("Debian/" + upper(name), bytes);
        }
    }

    // Every file the import reads, each a tiny picture.
    Files tiny;
    QImage dot(3, 2, QImage::Format_RGB32);
    dot.fill(0xFFFF00FF);
    dot.setPixel(1, 1, 0xFF2C96ED);
    for (const char* name :
         {"CBUTTONS.BMP", "SHUFREP.bmp", "titlebar.bmp", "MAIN.BMP", "NUMS_EX.BMP", "posbar.BMP",
          "VOLUME.bmp", "balance.bmp", "eqmain.BMP", "pledit.BMP"})
        tiny.emplace_back(name, bmp8(dot));
    tiny.emplace_back("pledit.txt", readAll(debian / "pledit.txt"));

    const bool ok = write(out / "debian.skin", shipped) && write(out / "variant.skin", variant) &&
                    write(out / "tiny.skin", tiny);
    return ok ? 0 : 1;
}
