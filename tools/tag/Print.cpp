/*
 * Prints a media file's tag and stream properties as KEY=VALUE lines, one property per line, each
 * reader's lines under its own dotted prefix. printFile asks TTagInfo to read the file and stops
 * after the "file" and "exists" lines if that fails. Otherwise it prints TTagInfo's summary and
 * then one section for each of the MPEG, Ogg, WMA and WAV readers that TTagInfo holds. It also
 * prints two sections from full Ogg and WMA readers, which its helpers build and which read the
 * path again on their own. Every section goes through Lines, which adds the prefix, escapes the
 * value and formats numbers, so all sections share one line format. The sections come in a fixed
 * order and each is printed whatever the file's format is.
 */
#include "Print.h"

#include "orvel/taglib/MPEGaudio.h"
#include "orvel/taglib/OggVorbis.h"
#include "orvel/taglib/OggVorbisFull.h"
#include "orvel/taglib/OrvelWMAFile.h"
#include "orvel/taglib/TagInfo.h"
#include "orvel/taglib/WAVfile.h"
#include "orvel/taglib/WMAfile.h"

#include <cstdio>
#include <string>

namespace orvel::tagtool {
namespace {

using namespace orvel::taglib;

// One line per value; line breaks and backslashes in values are escaped.
class Lines {
public:
    // Holds a reference to the stream, so a Lines must not outlive `out`. The prefix goes before
    // every key, so "id3v1." and "title" give the line "id3v1.title=...".
    Lines(std::ostream& out, std::string prefix) : out_(out), prefix_(std::move(prefix)) {}
    void operator()(const char* key, const std::string& value) {
        out_ << prefix_ << key << '=';
        // Backslashes are doubled before line breaks are turned into \n or \r, so each value stays
        // on one output line and can be read back without ambiguity. For example, a value of a, a
        // line feed, b and a backslash prints as a\nb\\.
        for (const char c : value) {
            if (c == '\\')
                out_ << "\\\\";
            else if (c == '\n')
                out_ << "\\n";
            else if (c == '\r')
                out_ << "\\r";
            else
                out_ << c;
        }
        out_ << '\n';
    }
    // Without this overload, a string literal or a const char* result would bind to the bool
    // overload, because a pointer-to-bool conversion is chosen over the user-defined conversion to
    // std::string.
    void operator()(const char* key, const char* value) { (*this)(key, std::string(value)); }
    // Booleans print as 1 or 0 and go through the const char* overload above.
    void operator()(const char* key, bool value) { (*this)(key, value ? "1" : "0"); }
    // Goes through std::to_string, so N must be a type that std::to_string accepts.
    template <class N> void number(const char* key, N value) {
        (*this)(key, std::to_string(value));
    }
    // Fixed three decimals, so 183.5 prints as "183.500". snprintf cuts the text at the buffer's
    // size rather than writing past it.
    void real(const char* key, double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", value);
        (*this)(key, std::string(text));
    }

private:
    std::ostream& out_;
    std::string prefix_;
};

// Every field is printed even when "exists" is 0, so the set of keys does not depend on the file.
void printID3v1(std::ostream& out, const TID3v1& t) {
    Lines l(out, "id3v1.");
    l("exists", t.Exists());
    l.number("version", int(t.Version()));
    l("title", t.Title());
    l("artist", t.Artist());
    l("album", t.Album());
    l("year", t.Year());
    l("comment", t.Comment());
    l.number("track", int(t.Track()));
    l.number("genre", int(t.Genre()));
    l("genretext", t.GenreText());
    l("haslyrics3", t.HasLyrics3());
    // Lyrics3 size goes through number because it is not a string.
    l.number("lyrics3size", t.Lyrics3Size());
    l("lyrics", t.Lyrics());
    l("author", t.Author());
    l("imagelink", t.ImageLink());
    l.number("size", t.Size());
}

// The track is printed twice: once as the number Track() and once as the text TrackText().
void printID3v2(std::ostream& out, const TID3v2& t) {
    Lines l(out, "id3v2.");
    l("exists", t.Exists());
    l.number("version", int(t.Version()));
    l.number("size", t.Size());
    l("title", t.Title());
    l("artist", t.Artist());
    l("album", t.Album());
    l.number("track", t.Track());
    l("tracktext", t.TrackText());
    l("year", t.Year());
    l("genre", t.Genre());
    l("comment", t.Comment());
    l("composer", t.Composer());
    l("encoder", t.Encoder());
    l("copyright", t.Copyright());
    l("language", t.Language());
    l("link", t.Link());
    l("sizetext", t.SizeText());
}

// The frame fields come from the frame the MPEG reader located. The key "audioend" carries
// LastFrame(), so the key names do not follow the method names here.
void printMPEG(std::ostream& out, const TMPEGaudio& m) {
    Lines l(out, "mpeg.");
    l("valid", m.Valid());
    l.number("filelength", m.FileLength());
    l("frame.found", m.Frame().Found);
    l.number("frame.position", m.Frame().Position);
    l.number("frame.size", m.Frame().Size);
    l("version", m.VersionText());
    l("layer", m.LayerText());
    l("protection", m.Frame().ProtectionBit);
    l("padding", m.Frame().PaddingBit);
    l("private", m.Frame().PrivateBit);
    l("channelmode", m.ChannelModeText());
    l.number("modeextension", int(m.Frame().ModeExtensionID));
    l("copyright", m.Frame().CopyrightBit);
    l("original", m.Frame().OriginalBit);
    l("emphasis", m.EmphasisText());
    l("vbr.found", m.VBR().Found);
    l("vbr.id", m.VBR().ID);
    l.number("vbr.frames", m.VBR().Frames);
    l.number("vbr.bytes", m.VBR().Bytes);
    l.number("vbr.quality", int(m.VBR().Scale));
    l("vbr.vendor", m.VBR().VendorID);
    l("encodername", m.EncoderName());
    l("encoder", m.EncoderText());
    l.number("firstframe", m.FirstFrame());
    l.number("audioend", m.LastFrame());
    l.number("bitrate", m.BitRate());
    l.number("samplerate", m.SampleRate());
    l.real("duration", m.Duration());
    // The ID3 sections use their own Lines objects, so their keys start with "id3v1." and
    // "id3v2.", not "mpeg.".
    printID3v1(out, m.ID3v1());
    printID3v2(out, m.ID3v2());
}

// Reports the Ogg reader that TTagInfo filled while reading the file.
void printOgg(std::ostream& out, const TOggVorbis& o) {
    Lines l(out, "ogg.");
    l("valid", o.Valid());
    l.number("filesize", o.FileSize());
    l.number("channels", int(o.Channels()));
    l("channelmode", o.ChannelModeText());
    l.number("samplerate", o.SampleRate());
    l.number("bitratenominal", o.BitRateNominal());
    l.number("samples", o.Samples());
    l.real("duration", o.Duration());
    l("title", o.Title());
    l("artist", o.Artist());
    l("album", o.Album());
    l.number("track", o.Track());
    l("date", o.Date());
    l("genre", o.Genre());
    l("comment", o.Comment());
    l("vendor", o.Vendor());
}

// A separate full::TOggVorbis reads the file from its path. ReadFromFile's result is not checked
// here; its outcome shows only in the "valid" line.
void printOggFull(std::ostream& out, const std::string& path) {
    full::TOggVorbis o;
    o.ReadFromFile(path);
    Lines l(out, "oggfull.");
    l("valid", o.Valid());
    l.number("filesize", o.FileSize());
    l.number("id3v2size", o.ID3v2Size());
    l.number("channels", int(o.Channels()));
    l("channelmode", o.ChannelModeText());
    l.number("samplerate", o.SampleRate());
    l.number("bitratenominal", o.BitRateNominal());
    l.number("bitrate", o.BitRate());
    l.number("samples", o.Samples());
    l.real("duration", o.Duration());
    l("title", o.Title());
    l("artist", o.Artist());
    l("album", o.Album());
    l.number("track", o.Track());
    l("date", o.Date());
    l("genre", o.Genre());
    l("comment", o.Comment());
    l("composer", o.Composer());
    l("lyrics", o.Lyrics());
    l("url", o.URL());
    l("copyright", o.Copyright());
    l("vendor", o.Vendor());
}

// Reports the WMA reader held by TTagInfo, unlike printWMAFull, which reads the file itself.
void printWMA(std::ostream& out, const TWMAfile& w) {
    Lines l(out, "wma.");
    l("valid", w.Valid());
    l.number("filesize", w.FileSize());
    l.number("channels", w.Channels());
    l("channelmode", w.ChannelModeText());
    l.number("samplerate", w.SampleRate());
    l.number("bitrate", w.BitRate());
    l.real("duration", w.Duration());
    l("title", w.Title());
    l("artist", w.Artist());
    l("album", w.Album());
    l.number("track", w.Track());
    l("year", w.Year());
    l("genre", w.Genre());
    l("comment", w.Comment());
}

// A TWMAFile reads the file again from the path. Its "exists" and "valid" lines show how that read
// went.
void printWMAFull(std::ostream& out, const std::string& path) {
    TWMAFile w;
    w.ReadFromFile(path);
    Lines l(out, "wmafull.");
    l("exists", w.Exists());
    l("valid", w.Valid());
    l.number("filesize", w.FileSize());
    l.number("headersize", w.HeaderSize());
    l.number("channels", w.Channels());
    l("channelmode", w.ChannelModeText());
    l.number("samplerate", w.SampleRate());
    l.number("maxbitrate", w.MaxBitRate());
    l.number("bitrate", w.BitRate());
    l.real("duration", w.Duration());
    // The text properties are listed in output order, and the loop below prints each one through
    // the std::string overload.
    const std::pair<const char*, const std::string&> texts[] = {{"title", w.Title()},
                                                                {"artist", w.Artist()},
                                                                {"album", w.Album()},
                                                                {"track", w.Track()},
                                                                {"year", w.Year()},
                                                                {"genre", w.Genre()},
                                                                {"comment", w.Comment()},
                                                                {"sdkversion", w.SDKVersion()},
                                                                {"genreid", w.GenreID()},
                                                                {"promotionurl", w.PromotionURL()},
                                                                {"copyright", w.Copyright()},
                                                                {"rating", w.Rating()},
                                                                {"encoder", w.Encoder()},
                                                                {"streamtype", w.StreamType()},
                                                                {"lyrics", w.Lyrics()},
                                                                {"composer", w.Composer()},
                                                                {"codec1", w.Codec1()},
                                                                {"codec2", w.Codec2()},
                                                                {"picture.mime", w.PictureMime()}};
    for (const auto& [key, value] : texts)
        l(key, value);
    // Only the picture's byte count is printed, never its bytes.
    l.number("picture.size", w.Picture().size());
}

// Bitrate and duration go through real, so they print with three decimals while the other WAV
// fields print as integers.
void printWAV(std::ostream& out, const TWAVfile& w) {
    Lines l(out, "wav.");
    l("valid", w.Valid());
    l.number("fmtsize", w.FmtSize());
    l.number("formattag", w.FormatTag());
    l.number("channels", w.Channels());
    l.number("samplerate", w.SampleRate());
    l.number("bytespersecond", w.BytesPerSecond());
    l.number("blockalign", w.BlockAlign());
    l.number("bitspersample", w.BitsPerSample());
    l.number("sampleframes", w.SampleFrames());
    l.number("headersize", w.HeaderSize());
    l.number("filesize", w.FileSize());
    l.real("bitrate", w.BitRate());
    l.real("duration", w.Duration());
}

} // namespace

// The "file" line is printed before the read, so even a missing file gets "file=" and "exists=0"
// lines.
bool printFile(std::ostream& out, const std::string& path) {
    TTagInfo info;
    Lines l(out, "");
    l("file", path);
    const bool exists = info.ReadFromFile(path);
    l("exists", exists);
    if (!exists)
        return false;
    l("valid", info.Valid());
    l("artist", info.Artist(""));
    l("title", info.Title());
    // The same length is printed raw and as text formatted by TTagInfo::FormatLength.
    l.number("length", info.Length());
    l("lengthtext", TTagInfo::FormatLength(info.Length()));
    l("displaytitle", info.DisplayTitle());
    printMPEG(out, info.MPEG());
    printOgg(out, info.Ogg());
    // The full readers take the path rather than TTagInfo's readers because they open the file
    // themselves.
    printOggFull(out, path);
    printWMA(out, info.WMA());
    printWMAFull(out, path);
    printWAV(out, info.WAV());
    return true;
}

} // namespace orvel::tagtool
