/*
 * Reads what an internet radio station says about itself: the song title from a metadata packet,
 * the station name and bit rate from a block of NUL-ended header lines, and the text for display.
 * HeaderBlock measures the library's header block so that StationHeaders can walk it inside a
 * bounded view. StationText can be applied to any of these texts before they are shown. The
 * functions share no state.
 */
#include "engine/RadioText.h"

#include "media/MediaText.h"

#include <QStringDecoder>

namespace orvel {

std::optional<std::string> ReadStreamTitle(std::string_view packet) {
    static constexpr std::string_view kKey = "StreamTitle=";
    const std::size_t key = packet.find(kKey);
    if (key == std::string_view::npos)
        return std::nullopt;
    std::size_t start = key + kKey.size();
    // The quote is optional: "StreamTitle=abc;" gives "abc;", since no "';" follows.
    if (start < packet.size() && packet[start] == '\'')
        ++start;
    // For "StreamTitle='A - B';StreamUrl='';" the title runs from after the quote to the first
    // "';", giving "A - B". For "StreamTitle='A'" no "';" is found, so the rest of the packet is
    // kept, closing quote and all: "A'".
    const std::size_t end = packet.find("';", start);
    return std::string(
        packet.substr(start, end == std::string_view::npos ? packet.npos : end - start));
}

std::vector<StationHeader> StationHeaders(std::string_view block) {
    static constexpr std::string_view kName = "icy-name:";
    static constexpr std::string_view kBitRate = "icy-br:";
    std::vector<StationHeader> out;
    while (!block.empty()) {
        // When no NUL is left, npos makes the substring run to the end, so a last line without its
        // NUL is still read.
        const std::size_t nul = block.find('\0');
        const std::string_view line = block.substr(0, nul);
        // An empty line (two NULs in a row) ends the block, and so do any lines after it.
        if (line.empty())
            break;
        if (line.substr(0, kName.size()) == kName)
            out.push_back({kRadioStation, std::string(line.substr(kName.size()))});
        else if (line.substr(0, kBitRate.size()) == kBitRate)
            out.push_back({kRadioBitRate, "bitrate: " + std::string(line.substr(kBitRate.size()))});
        if (nul == std::string_view::npos)
            break;
        // Steps past the NUL, so the next find starts at the next line.
        block.remove_prefix(nul + 1);
    }
    return out;
}

std::string_view HeaderBlock(const char* lines) {
    if (!lines)
        return {};
    const char* p = lines;
    // Each pass skips one line and its NUL. For "a\0bc\0\0", p goes 0, 2, 5 and stops on the empty
    // line's NUL, so the view is "a\0bc\0" (5 bytes).
    while (*p)
        p += std::char_traits<char>::length(p) + 1;
    return std::string_view(lines, static_cast<std::size_t>(p - lines));
}

std::string StationText(std::string_view text) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    // Only when the UTF-8 decoder reports an error is every byte read as one Latin-1 character: a
    // lone byte 0xE9 becomes "é".
    if (utf8.hasError())
        decoded = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    return media::CleanTitle(decoded.toStdString());
}

} // namespace orvel
