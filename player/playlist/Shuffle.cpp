#include "playlist/Shuffle.h"

#include <algorithm>
#include <chrono>

namespace orvel::playlist {
namespace {

std::uint32_t ClockSeed() {
    return static_cast<std::uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

} // namespace

TUSShuffle::TUSShuffle(int first) : TUSShuffle(first, ClockSeed()) {}

TUSShuffle::TUSShuffle(int first, std::uint32_t seed) : rng_(seed) {
    if (first >= 0) {
        Append(first);
        position_ = 0;
    }
}

int TUSShuffle::Append(int value) {
    items_.push_back(value);
    if (value >= 0) {
        if (static_cast<std::size_t>(value) >= inHistory_.size())
            inHistory_.resize(static_cast<std::size_t>(value) + 1, false);
        inHistory_[static_cast<std::size_t>(value)] = true;
    }
    return Count() - 1;
}

bool TUSShuffle::InHistory(int value) const {
    return value >= 0 && static_cast<std::size_t>(value) < inHistory_.size() &&
           inHistory_[static_cast<std::size_t>(value)];
}

// A value of 0 .. range - 1 not yet in the history, each equally likely (what drawing uniformly
// and drawing again on a value already drawn gives), without the endless redraws near the end of
// a long playlist.
int TUSShuffle::DrawUnused(int range) {
    std::uniform_int_distribution<int> any(0, range - 1);
    for (int attempt = 0; attempt < 32; ++attempt) {
        const int r = any(rng_);
        if (!InHistory(r))
            return r;
    }
    int unused = 0;
    for (int v = 0; v < range; ++v)
        unused += InHistory(v) ? 0 : 1;
    if (unused == 0)
        return -1;
    int k = std::uniform_int_distribution<int>(0, unused - 1)(rng_);
    for (int v = 0; v < range; ++v) {
        if (InHistory(v))
            continue;
        if (k-- == 0)
            return v;
    }
    return -1;
}

int TUSShuffle::Next(int range) {
    if (range <= 0)
        return -1;
    if (range < Count()) {
        // The playlist shrank: keep the first `range` draws and answer the same row again.
        for (std::size_t i = static_cast<std::size_t>(range); i < items_.size(); ++i)
            if (items_[i] >= 0)
                inHistory_[static_cast<std::size_t>(items_[i])] = false;
        items_.resize(static_cast<std::size_t>(range));
        position_ = std::min(position_, Count() - 1);
        return position_ >= 0 ? items_[static_cast<std::size_t>(position_)] : -1;
    }
    if (Count() == 0 || position_ >= Count() - 1) {
        if (range == Count())
            return -1; // every row has been drawn
        const int r = DrawUnused(range);
        if (r < 0)
            return -1;
        position_ = Append(r);
        return r;
    }
    ++position_; // the user had gone back: replay the history forward
    return items_[static_cast<std::size_t>(position_)];
}

int TUSShuffle::Previous() {
    if (Count() > 0 && position_ > 0) {
        --position_;
        return items_[static_cast<std::size_t>(position_)];
    }
    return -1;
}

void TUSShuffle::Clear() {
    position_ = -1;
    items_.clear();
    items_.shrink_to_fit();
    inHistory_.clear();
    inHistory_.shrink_to_fit();
}

} // namespace orvel::playlist
