#pragma once
// The shuffle order: a history of drawn rows that Next extends with rows not drawn yet and that
// Previous walks back through.
#include <cstdint>
#include <random>
#include <vector>

namespace orvel::playlist {

class TUSShuffle {
public:
    // `first` >= 0 is put into the history as if drawn (the playlist window passes the row count,
    // which is not a row, so one cycle draws row count - 1 rows). The generator is seeded from
    // the clock unless a seed is given.
    explicit TUSShuffle(int first = -1);
    TUSShuffle(int first, std::uint32_t seed);

    // Appends a value to the history; returns its index.
    int Append(int value);
    // The next row for a playlist of `range` rows, or -1 when every row has been drawn.
    int Next(int range);
    // The row drawn before the current one, or -1 at the start of the history.
    int Previous();
    void Clear();

    int Count() const { return static_cast<int>(items_.size()); }
    int Position() const { return position_; }
    const std::vector<int>& Items() const { return items_; }

private:
    bool InHistory(int value) const;
    int DrawUnused(int range);

    std::vector<int> items_;
    std::vector<bool> inHistory_; // indexed by value
    int position_ = -1;
    std::mt19937 rng_;
};

} // namespace orvel::playlist
