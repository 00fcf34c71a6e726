// Hand-off records arrive from another process over a local socket, in arbitrary pieces.
#include "app/HandOff.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Fed whole, then byte by byte: both must yield the same records.
    std::string whole = input, pieces;
    std::string seenWhole, seenPieces;
    orvel::HandOffRecord record;
    orvel::TakeResult r;
    while ((r = orvel::takeHandOffRecord(whole, record)) == orvel::TakeResult::Record)
        seenWhole += record.text + '\n';
    for (const char c : input) {
        pieces.push_back(c);
        while ((r = orvel::takeHandOffRecord(pieces, record)) == orvel::TakeResult::Record)
            seenPieces += record.text + '\n';
        if (r == orvel::TakeResult::Invalid)
            break;
    }
    if (seenWhole != seenPieces)
        std::abort();
    return 0;
}
