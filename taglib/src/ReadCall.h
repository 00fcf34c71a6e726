#pragma once
// The frame of every reader's two read operations: start from a reset reader, open the file
// read-only, and let nothing escape (a failed allocation leaves the reader reset, result false).
#include "orvel/taglib/Source.h"

#include <string>

namespace orvel::taglib::detail {

template <class Reader, class Read>
bool readFile(Reader& reader, const std::string& fileName, Read read) {
    try {
        reader.ResetData();
        FileSource file;
        return file.open(fileName) && read(static_cast<const Source&>(file));
    } catch (...) {
        reader.ResetData();
        return false;
    }
}

template <class Reader, class Read>
bool readSource(Reader& reader, const Source& source, Read read) {
    try {
        reader.ResetData();
        return read(source);
    } catch (...) {
        reader.ResetData();
        return false;
    }
}

} // namespace orvel::taglib::detail
