// The ICY response head and metadata demultiplexing, fed the way a network delivers bytes.
#include "../src/IcyParse.h"

#include <gtest/gtest.h>

using namespace orvel::audio;

namespace {

TEST(IcyParse, HeadLinesTagsAndNumbers) {
    const std::string text =
        "ICY 200 OK\r\nicy-name:Radio One\r\nicy-br:128\r\nicy-metaint:16000\r\n"
        "Content-Length: 12\r\n\r\nBODY";
    HeadParser p;
    size_t used = 0;
    // The head ends at the blank line, so feed returns Done and sets used to the offset just past
    // it; what follows is left for the body, as the "BODY" check shows.
    ASSERT_EQ(p.feed(reinterpret_cast<const uint8_t*>(text.data()), text.size(), used),
              HeadParser::Done);
    EXPECT_EQ(text.substr(used), "BODY");
    ResponseHead h;
    ASSERT_TRUE(p.finish(h));
    EXPECT_TRUE(h.icy);
    EXPECT_EQ(h.code, 200);
    EXPECT_EQ(h.metaint, 16000u);
    EXPECT_EQ(h.contentLength, 12);
    using namespace std::string_literals;
    // icyTags holds every head line with CR LF removed, the status line and Content-Length
    // included, each ended by a NUL, with one more NUL after the last line.
    EXPECT_EQ(
        h.icyTags,
        "ICY 200 OK\0icy-name:Radio One\0icy-br:128\0icy-metaint:16000\0Content-Length: 12\0\0"s);
    // Over-long lines, NUL bytes and other protocols are refused.
    for (const std::string& bad :
         {std::string(9000, 'a') + "\n", std::string("HTTP/1.0 200\0OK\r\n\r\n", 18)}) {
        // The second input is cut to 18 bytes, which stops before its final LF, so Bad has to come
        // from the embedded NUL and not from a finished head; the first is a 9000-byte line.
        HeadParser q;
        EXPECT_EQ(q.feed(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), used),
                  HeadParser::Bad);
    }
    HeadParser ftp;
    const std::string other = "220 FTP ready\r\n\r\n";
    ASSERT_EQ(ftp.feed(reinterpret_cast<const uint8_t*>(other.data()), other.size(), used),
              HeadParser::Done);
    // A head that parses to Done is still rejected by finish when its status line is neither ICY
    // nor HTTP.
    EXPECT_FALSE(ftp.finish(h));
}

TEST(IcyParse, MetadataBlocksAreSplitOutWhereverTheChunksBreak) {
    std::string meta = "StreamTitle='Artist - Song';StreamUrl='';";
    meta.resize(48, '\0');
    const std::string stream =
        "AAAAAAAA" + std::string(1, '\x03') + meta + "BBBBBBBB" + std::string(1, '\0') + "CCCC";
    // Every split point from 0 to the full length, so the break falls before, inside and after
    // each length byte and inside the metadata block.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        // With a metaint of 8: 8 audio bytes, a length byte of 3 meaning 3 * 16 = 48 metadata
        // bytes (hence the NUL padding to 48), 8 more audio bytes, a length byte of 0 meaning no
        // metadata, then audio again.
        IcyDemuxer d(8);
        std::string audio;
        std::vector<std::string> metas;
        auto a = [&](const uint8_t* p, size_t n) {
            audio.append(reinterpret_cast<const char*>(p), n);
            return true;
        };
        auto m = [&](const std::string& t) { metas.push_back(t); };
        const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
        d.feed(bytes, cut, a, m);
        d.feed(bytes + cut, stream.size() - cut, a, m);
        EXPECT_EQ(audio, "AAAAAAAABBBBBBBBCCCC") << cut;
        ASSERT_EQ(metas.size(), 1u) << cut;
        // The NUL padding of the block is stripped from the text handed to the callback.
        EXPECT_EQ(metas[0], "StreamTitle='Artist - Song';StreamUrl='';") << cut;
    }
}

} // namespace
