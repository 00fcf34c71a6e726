// orvel-tag: what the player reads from media files, and the ID3 writers of the tag editor.
//
//   orvel-tag FILE...                                    KEY=VALUE lines per file
//   orvel-tag --save-id3v1 [KEY=VALUE...] FILE           title artist album comment year track
//                                                        genre (number or name) lyrics author
//                                                        imagelink
//   orvel-tag --save-id3v2 [KEY=VALUE...] FILE           title artist album track year genre
//                                                        comment composer encoder copyright
//                                                        language link
//   orvel-tag --remove-id3v1 FILE | --remove-id3v2 FILE
//
// A save starts from the tags the file has, so keys not given keep their values.
#include "orvel/taglib/Genres.h"
#include "orvel/taglib/ID3v1.h"
#include "orvel/taglib/ID3v2.h"
#include "Print.h"

#include <functional>
#include <iostream>
#include <map>
#include <strings.h>
#include <vector>

namespace {

using namespace orvel::taglib;

// Returns 2, the same code save returns for a bad KEY=VALUE, while failures to read or write files
// return 1.
int usage() {
    std::cerr << "usage: orvel-tag FILE...\n"
                 "       orvel-tag --save-id3v1 [KEY=VALUE...] FILE\n"
                 "       orvel-tag --save-id3v2 [KEY=VALUE...] FILE\n"
                 "       orvel-tag --remove-id3v1 FILE\n"
                 "       orvel-tag --remove-id3v2 FILE\n";
    return 2;
}

// Accepts only 1 to 9 decimal digits, with no sign or spaces, so std::stol cannot overflow or
// throw. `out` is written even when it is above `max`: "300" with a max of 255 sets out to 300 and
// returns false.
bool number(const std::string& text, long max, long& out) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stol(text);
    return out <= max;
}

// An ID3v1 genre given as its index or its name (case ignored).
bool genreIndex(const std::string& text, long& out) {
    // Digits are tried first, so "17" means index 17. A name is then matched case-blind against
    // the kGenreCount entries of Genres(), and the first match wins.
    if (number(text, 255, out))
        return true;
    for (int i = 0; i < kGenreCount; ++i) {
        if (strcasecmp(Genres()[size_t(i)], text.c_str()) == 0) {
            out = i;
            return true;
        }
    }
    return false;
}

using Setter = std::function<bool(const std::string&)>;

// Applies KEY=VALUE arguments through `setters`; false (with a message) on a bad one.
bool apply(const std::vector<std::string>& pairs, const std::map<std::string, Setter>& setters) {
    // Pairs are applied in order, so a key given twice keeps its last value. The first bad pair
    // stops the loop; earlier pairs have changed the tag only in memory, because save returns
    // before SaveToFile.
    for (const auto& pair : pairs) {
        const auto eq = pair.find('=');
        // The key is the text before the first '=', so a value may itself contain '=': "title=a=b"
        // sets the title to "a=b". A pair without '=' is reported as an unknown key.
        const auto setter =
            eq == std::string::npos ? setters.end() : setters.find(pair.substr(0, eq));
        if (setter == setters.end()) {
            std::cerr << "orvel-tag: unknown key in " << pair << "\n";
            return false;
        }
        if (!setter->second(pair.substr(eq + 1))) {
            std::cerr << "orvel-tag: bad value in " << pair << "\n";
            return false;
        }
    }
    return true;
}

// Reads the file's tag, applies KEY=VALUE pairs through `setters`, and saves.
template <class Tag>
int save(Tag& tag, const std::vector<std::string>& pairs, const std::string& file,
         const std::map<std::string, Setter>& setters) {
    // The existing tag is read first so that keys not given keep their values. A failed read
    // returns 1 before any setter runs.
    if (!tag.ReadFromFile(file)) {
        std::cerr << "orvel-tag: Can not read tag from the file: " << file << "\n";
        return 1;
    }
    // A bad pair returns 2 and leaves the file unchanged.
    if (!apply(pairs, setters))
        return 2;
    if (!tag.SaveToFile(file)) {
        std::cerr << "orvel-tag: Can not save tag to the file: " << file << "\n";
        return 1;
    }
    return 0;
}

// Captures the tag by reference, so each setters map must not outlive its tag; both are locals of
// the same function. The comma expression makes every text value accepted.
template <class Tag> Setter text(Tag& tag, void (Tag::*set)(const std::string&)) {
    return [&tag, set](const std::string& v) { return (tag.*set)(v), true; };
}

int saveID3v1(const std::vector<std::string>& pairs, const std::string& file) {
    TID3v1 tag;
    const std::map<std::string, Setter> setters = {
        {"title", text(tag, &TID3v1::SetTitle)},
        {"artist", text(tag, &TID3v1::SetArtist)},
        {"album", text(tag, &TID3v1::SetAlbum)},
        {"comment", text(tag, &TID3v1::SetComment)},
        {"year", text(tag, &TID3v1::SetYear)},
        {"lyrics", text(tag, &TID3v1::SetLyrics)},
        {"author", text(tag, &TID3v1::SetAuthor)},
        {"imagelink", text(tag, &TID3v1::SetImageLink)},
        {"track",
         [&](const std::string& v) {
             // An empty value leaves n at 0 and sets track 0. "7" sets 7, and "256" is rejected.
             long n = 0;
             return (v.empty() || number(v, 255, n)) && (tag.SetTrack(uint8_t(n)), true);
         }},
        {"genre", [&](const std::string& v) {
             // An empty value sets genre 255. Otherwise genreIndex accepts an index up to 255 or a
             // genre name.
             long n = 255;
             return (v.empty() || genreIndex(v, n)) && (tag.SetGenre(uint8_t(n)), true);
         }}};
    return save(tag, pairs, file, setters);
}

int saveID3v2(const std::vector<std::string>& pairs, const std::string& file) {
    TID3v2 tag;
    const std::map<std::string, Setter> setters = {{"title", text(tag, &TID3v2::SetTitle)},
                                                   {"artist", text(tag, &TID3v2::SetArtist)},
                                                   {"album", text(tag, &TID3v2::SetAlbum)},
                                                   {"year", text(tag, &TID3v2::SetYear)},
                                                   {"genre", text(tag, &TID3v2::SetGenre)},
                                                   {"comment", text(tag, &TID3v2::SetComment)},
                                                   {"composer", text(tag, &TID3v2::SetComposer)},
                                                   {"encoder", text(tag, &TID3v2::SetEncoder)},
                                                   {"copyright", text(tag, &TID3v2::SetCopyright)},
                                                   {"language", text(tag, &TID3v2::SetLanguage)},
                                                   {"link", text(tag, &TID3v2::SetLink)},
                                                   {"track", [&](const std::string& v) {
                                                        // ID3v2 allows tracks up to 65535, the range of the
                                                        // uint16_t setter. An empty value sets 0.
                                                        long n = 0;
                                                        return (v.empty() || number(v, 65535, n)) &&
                                                               (tag.SetTrack(uint16_t(n)), true);
                                                    }}};
    return save(tag, pairs, file, setters);
}

// Any `what` other than --remove-id3v1 removes the ID3v2 tag. main calls this only with the two
// remove flags.
int remove(const std::string& what, const std::string& file) {
    bool ok;
    if (what == "--remove-id3v1") {
        TID3v1 tag;
        ok = tag.RemoveFromFile(file);
    } else {
        TID3v2 tag;
        ok = tag.RemoveFromFile(file);
    }
    if (!ok) {
        std::cerr << "orvel-tag: Can not remove tag from the file: " << file << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage();
    const std::string& first = args.front();
    if (first == "--save-id3v1" || first == "--save-id3v2") {
        if (args.size() < 2)
            return usage();
        // Everything between the flag and the last argument is a pair, and the last argument is
        // the file. With only "--save-id3v1 FILE", begin()+1 equals end()-1, so no pairs are
        // applied.
        const std::vector<std::string> pairs(args.begin() + 1, args.end() - 1);
        return first == "--save-id3v1" ? saveID3v1(pairs, args.back())
                                       : saveID3v2(pairs, args.back());
    }
    if (first == "--remove-id3v1" || first == "--remove-id3v2")
        return args.size() == 2 ? remove(first, args[1]) : usage();
    // Only the first argument is checked for "--". Later arguments are taken as paths even if they
    // start with "--".
    if (first.rfind("--", 0) == 0)
        return usage();
    bool allFound = true;
    // A blank line separates the blocks of consecutive files.
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            std::cout << '\n';
        // printFile is called before the &&, so every file is printed even after a missing one.
        allFound = orvel::tagtool::printFile(std::cout, args[i]) && allFound;
    }
    std::cout.flush();
    // Returns 1 if any file was missing or writing to standard output failed.
    return std::cout && allFound ? 0 : 1;
}
