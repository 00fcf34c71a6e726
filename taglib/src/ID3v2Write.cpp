// Writing and removing the ID3v2 tag. Written tags are ID3v2.3; frames of an existing 2.3 or
// 2.4 tag that are not written here are carried over, so editing a title keeps the album art.
#include "FileRewrite.h"
#include "ID3v2Text.h"
#include "orvel/taglib/ID3v2.h"
#include "orvel/taglib/Source.h"
#include "Text.h"

#include <cstring>

namespace orvel::taglib {
namespace {

// Size a new tag is padded up to, header included, and also the largest old tag SaveToFile will
// overwrite in place.
constexpr uint64_t kDefaultTagSize = 4096;

// Frame layout: the id, the data size as a plain, not synchsafe, 32-bit value, the status and
// format bytes, then the data.
void putFrame(std::string& out, std::string_view id, std::string_view data, uint8_t status = 0,
              uint8_t format = 0) {
    out.append(id);
    bytes::putBe32(out, uint32_t(data.size()));
    out.push_back(char(status));
    out.push_back(char(format));
    out.append(data);
}

void putTextFrame(std::string& out, std::string_view id, std::string_view value) {
    // An empty value writes no frame, and because writtenHere drops old frames of these ids,
    // clearing a property removes it from the file.
    if (value.empty())
        return;
    const int encoding = id3::chooseEncoding({value});
    // The body is the encoding byte followed by the text with no terminator.
    putFrame(out, id, char(encoding) + id3::encode(value, encoding, false));
}

// URLs are ISO-8859-1 in every version; other characters are percent-encoded as UTF-8.
std::string urlBytes(std::string_view utf8) {
    std::string latin1;
    // When everything fits ISO-8859-1 the URL is kept as it is; otherwise every byte of 0x80 or
    // above is written as %XX of its UTF-8 byte, so é (C3 A9) becomes %C3%A9 and ASCII is
    // unchanged.
    if (text::utf8ToLatin1(utf8, latin1))
        return latin1;
    std::string out;
    static const char* hex = "0123456789ABCDEF";
    for (const char c : utf8) {
        if (uint8_t(c) < 0x80) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[uint8_t(c) >> 4]);
            out.push_back(hex[uint8_t(c) & 15]);
        }
    }
    return out;
}

// Joins the parts from index `from` on with '/', e.g. {a, b, c} from 1 gives b/c; a `from` at or
// past the end gives an empty string.
std::string join(const std::vector<std::string>& parts, size_t from) {
    std::string out;
    for (size_t i = from; i < parts.size(); ++i)
        out += (i > from ? "/" : "") + parts[i];
    return out;
}

// ID3v2.3 knows only encodings 0 and 1: frames of a 2.4 tag in UTF-16BE or UTF-8 are encoded
// again. Frames of other layouts are carried as they are.
std::string toV23Encoding(std::string_view id, std::string_view data) {
    // Only encodings 2 and 3 need rewriting; empty data and encodings 0 and 1 pass through.
    if (data.empty() || (data[0] != 2 && data[0] != 3))
        return std::string(data);
    const int from = data[0];
    std::string_view rest = data.substr(1);
    // Text frames: every terminated string is decoded and the list is joined with '/', since the
    // written frame holds one unterminated value.
    if (id[0] == 'T') {
        const auto parts = id3::decodeAll(rest, from);
        if (id == "TXXX") {
            // TXXX keeps its first string as the description and joins the rest as the value, both
            // re-encoded with one shared encoding.
            const std::string value = join(parts, 1);
            const int to = id3::chooseEncoding({parts[0], value});
            return char(to) + id3::encode(parts[0], to, true) + id3::encode(value, to, false);
        }
        const std::string value = join(parts, 0);
        const int to = id3::chooseEncoding({value});
        return char(to) + id3::encode(value, to, false);
    }
    // After the encoding byte come 3 language bytes, copied unchanged, then a terminated
    // description and the text.
    if ((id == "COMM" || id == "USLT") && rest.size() >= 3) {
        std::string_view head;
        const std::string_view body = id3::splitTerminated(rest.substr(3), from, head);
        const std::string description = id3::decode(head, from), value = id3::decode(body, from);
        const int to = id3::chooseEncoding({description, value});
        return char(to) + std::string(rest.substr(0, 3)) + id3::encode(description, to, true) +
               id3::encode(value, to, false);
    }
    if (id == "APIC") {
        std::string_view mime;
        // The MIME type is split at a single zero byte, as encoding 0, whatever the frame's
        // encoding; with nothing after it the frame is kept as it is.
        std::string_view after = id3::splitTerminated(rest, 0, mime);
        if (after.empty())
            return std::string(data);
        // One picture-type byte follows, then a description in the frame's encoding, then the
        // picture bytes, which are copied untouched.
        const char pictureType = after[0];
        std::string_view head;
        const std::string_view picture = id3::splitTerminated(after.substr(1), from, head);
        const std::string description = id3::decode(head, from);
        const int to = id3::chooseEncoding({description});
        return char(to) + std::string(mime) + '\0' + pictureType +
               id3::encode(description, to, true) + std::string(picture);
    }
    return std::string(data);
}

// True for the frames SaveToFile writes itself (`grouped`: a group byte precedes the data): the
// text frames of the properties (and TDRC, whose year the written TYER replaces), and the comment
// and link without a description.
bool writtenHere(std::string_view id, std::string_view data, bool opaque, bool grouped) {
    // Drops the group byte so that the encoding byte is at data[0]; std::min keeps substr in range
    // on empty data.
    if (grouped)
        data = data.substr(std::min<size_t>(1, data.size()));
    static constexpr const char* ids[] = {"TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON",
                                          "TCOM", "TENC", "TCOP", "TLAN", "TDRC"};
    for (const char* own : ids)
        if (id == own)
            return true;
    // COMM and WXXX are replaced only when their description is empty, so frames with a
    // description survive; opaque data cannot be inspected and is always carried.
    if ((id == "COMM" || id == "WXXX") && !opaque && !data.empty()) {
        const int encoding = uint8_t(data[0]);
        std::string_view description;
        if (id == "COMM") {
            // A COMM too short to hold the encoding and language bytes counts as written here, so
            // it is dropped.
            if (data.size() < 4)
                return true;
            id3::splitTerminated(data.substr(4), encoding, description);
        } else {
            id3::splitTerminated(data.substr(1), encoding, description);
        }
        // The description is decoded before the test, so emptiness goes by its text rather than
        // its raw bytes.
        return id3::decode(description, encoding).empty();
    }
    return false;
}

// The frames of an existing 2.3 or 2.4 tag that the new tag keeps, as ID3v2.3 frames.
std::string carriedFrames(std::string_view oldTag) {
    std::string out;
    // Anything that isn't a full ID3 header, or is another major version, carries nothing.
    if (oldTag.size() < 10 || oldTag.compare(0, 3, "ID3") != 0)
        return out;
    const int version = uint8_t(oldTag[3]);
    const uint8_t flags = uint8_t(oldTag[5]);
    if (version != 3 && version != 4)
        return out;
    // The stated size counts the bytes after the 10-byte header; capping it at the bytes read
    // means a tag claiming more than it holds is parsed only as far as it goes.
    const uint64_t stated = bytes::synchsafe(oldTag.data() + 6) + 10ull;
    std::string body(oldTag.substr(10, size_t(std::min<uint64_t>(stated, oldTag.size()) - 10)));
    // In 2.3 the unsynchronisation flag covers the whole body, so it is undone before frames are
    // parsed; in 2.4 it is per frame (format bit 0x02 below).
    if (version == 3 && (flags & 0x80))
        body = id3::resynchronise(body);
    size_t pos = 0;
    // Skips the extended header: its size is a plain 32-bit value plus its own 4 size bytes in
    // 2.3, and synchsafe in 2.4.
    if ((flags & 0x40) && body.size() >= 4) {
        const uint64_t ext =
            version == 3 ? bytes::be32(body.data()) + 4ull : bytes::synchsafe(body.data());
        pos = size_t(std::min<uint64_t>(ext, body.size()));
    }
    while (pos + 10 <= body.size()) {
        const char* fh = body.data() + pos;
        const std::string_view id(fh, 4);
        bool idOk = true;
        // The scan stops at the first id that isn't four uppercase letters or digits, or that
        // starts with a digit, which also ends it at zero padding.
        for (const char c : id)
            idOk = idOk && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        if (!idOk || fh[0] < 'A')
            break;
        const uint64_t size = version == 3 ? bytes::be32(fh + 4) : bytes::synchsafe(fh + 4);
        // A frame running past the body ends the scan; comparing against the remaining bytes
        // avoids overflow from a huge size.
        if (size > body.size() - pos - 10)
            break;
        std::string data = body.substr(pos + 10, size_t(size));
        pos += 10 + size_t(size);
        uint8_t status = uint8_t(fh[8]), format = uint8_t(fh[9]);
        if (version == 3) {
            if (status & 0x80) // to be discarded when the tag changes
                continue;
        } else {
            if ((status & 0x40) || (format & 0x0C)) // discard on change; compressed, encrypted
                continue;
            std::string group;
            // In 2.4, format 0x40 marks a group byte, 0x01 a 4-byte data length indicator that is
            // dropped, and 0x02 frame unsynchronisation; the group byte is set aside so the
            // encoding conversion sees the encoding byte first, then put back in front.
            if (format & 0x40) {
                if (data.empty())
                    continue;
                group = data.substr(0, 1);
                data.erase(0, 1);
            }
            if (format & 0x01) {
                if (data.size() < 4)
                    continue;
                data.erase(0, 4);
            }
            if (format & 0x02)
                data = id3::resynchronise(data);
            data = group + toV23Encoding(id, data);
            // Flags move to their 2.3 positions: 2.4 status 0x20 becomes 0x40, 0x10 becomes 0x20,
            // a kept group byte sets format 0x20, and every other flag is cleared.
            status = uint8_t((status & 0x20 ? 0x40 : 0) | (status & 0x10 ? 0x20 : 0));
            format = group.empty() ? 0 : 0x20;
        }
        // Compressed or encrypted 2.3 frames cannot be looked into; they are kept.
        const bool opaque = version == 3 && (format & 0xC0);
        // Format 0x20 is the 2.3 grouping bit for frames from either version, so writtenHere skips
        // the group byte.
        if (writtenHere(id, data, opaque, format & 0x20))
            continue;
        putFrame(out, id, data, status, format);
    }
    return out;
}

// Filled by readOldTag: `bytes` holds the whole old tag, header and any footer included, and
// `fileSize` the file length.
struct OldTag {
    uint64_t fileSize = 0;
    uint64_t size = 0; // 0 when the file has no tag
    std::string bytes;
};

bool readOldTag(const std::string& fileName, OldTag& old) {
    FileSource file;
    if (!file.open(fileName))
        return false;
    old.fileSize = file.size();
    uint8_t header[10];
    // A short file, or one not starting with ID3, reads as having no tag rather than failing.
    if (file.readExact(0, header, sizeof header) && std::memcmp(header, "ID3", 3) == 0) {
        // Tag length is the synchsafe body size plus 10 header bytes, plus 10 more when flag 0x10
        // marks a footer; e.g. a body of 1000 with a footer gives 1020.
        const uint64_t size = bytes::synchsafe(header + 6) + 10ull + (header[5] & 0x10 ? 10 : 0);
        if (size <= old.fileSize) { // a tag running past the end of the file is no tag
            old.size = size;
            old.bytes.resize(size_t(size));
            if (!file.readExact(0, old.bytes.data(), old.bytes.size()))
                return false;
        }
    }
    return true;
}

} // namespace

// The written properties come first, then the frames of the old tag that are not replaced here.
std::string TID3v2::RenderFrames(std::string_view oldTag) const {
    std::string out;
    putTextFrame(out, "TIT2", title_);
    putTextFrame(out, "TPE1", artist_);
    putTextFrame(out, "TALB", album_);
    if (track_ != 0)
        putTextFrame(out, "TRCK", std::to_string(track_));
    putTextFrame(out, "TYER", year_);
    putTextFrame(out, "TCON", genre_);
    if (!comment_.empty()) {
        const int encoding = id3::chooseEncoding({comment_});
        // Encoding byte, language eng, an empty terminated description, then the comment; the
        // empty description is what lets writtenHere replace this frame on the next save.
        putFrame(out, "COMM",
                 char(encoding) + std::string("eng") + id3::encode({}, encoding, true) +
                     id3::encode(comment_, encoding, false));
    }
    putTextFrame(out, "TCOM", composer_);
    putTextFrame(out, "TENC", encoder_);
    putTextFrame(out, "TCOP", copyright_);
    putTextFrame(out, "TLAN", language_);
    if (!link_.empty())
        putFrame(out, "WXXX", std::string(2, '\0') + urlBytes(link_));
    return out + carriedFrames(oldTag);
}

bool TID3v2::SaveToFile(const std::string& fileName) {
    try {
        OldTag old;
        if (!readOldTag(fileName, old))
            return false;
        const std::string frames = RenderFrames(old.bytes);
        const uint64_t total = 10 + frames.size();
        // In place needs an existing tag at least as large as the new one and no larger than
        // kDefaultTagSize, and the gap becomes padding; otherwise the tag is padded up to
        // kDefaultTagSize, or not at all when larger. E.g. old 4096 and total 510 give padding
        // 3586 in place; no old tag and total 5010 give padding 0.
        const bool inPlace = old.size > 0 && old.size >= total && old.size <= kDefaultTagSize;
        const uint64_t padding =
            inPlace ? old.size - total : (total < kDefaultTagSize ? kDefaultTagSize - total : 0);
        // The synchsafe size field holds 28 bits, so a larger body can't be written.
        if (total + padding - 10 > 0x0FFFFFFF)
            return false;
        // Major version 3, then revision 0 and flags 0 as the two zero bytes, then the synchsafe
        // size excluding the 10-byte header.
        std::string tag = "ID3\x03";
        tag.append(2, '\0');
        bytes::putSynchsafe(tag, uint32_t(total + padding - 10));
        tag += frames;
        tag.append(size_t(padding), '\0');
        // The old tag bytes are not needed any more, so they are freed before the file is written.
        old.bytes.clear();
        const bool ok = inPlace ? detail::overwriteStart(fileName, tag)
                                : detail::rewriteFile(fileName, old.size, old.fileSize, tag, {});
        // The cached tag state changes only after a successful write, and then describes the 2.3
        // tag now in the file.
        if (ok) {
            exists_ = true;
            version_ = 3;
            size_ = int32_t(tag.size());
        }
        return ok;
    } catch (...) {
        return false;
    }
}

bool TID3v2::RemoveFromFile(const std::string& fileName) {
    try {
        OldTag old;
        // Fails when the file has no tag to remove.
        if (!readOldTag(fileName, old) || old.size == 0)
            return false;
        old.bytes.clear();
        if (!detail::rewriteFile(fileName, old.size, old.fileSize, {}, {}))
            return false;
        exists_ = false;
        size_ = 0;
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace orvel::taglib
