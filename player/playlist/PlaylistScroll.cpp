// The first visible row and the scroll range of the playlist model.
#include "playlist/PlaylistSet.h"

#include <algorithm>

namespace orvel::playlist {

void PlaylistSet::SetPageRows(int rows) {
    // A negative height counts as 0 rows.
    pageRows_ = std::max(rows, 0);
}

int PlaylistSet::VisibleRows() const {
    return std::min(pageRows_, RowCount());
}

int PlaylistSet::NormalizeTopRow() {
    const int before = topRow_;
    const int visible = VisibleRows();
    // The view follows the current entry only while the user has not scrolled; a current entry
    // below the page becomes the first visible row.
    if (!userScrolled_) {
        if (currentEntry_ < topRow_)
            topRow_ = currentEntry_;
        if (currentEntry_ >= topRow_ + visible)
            topRow_ = currentEntry_;
    }
    // The last page stays full: with 20 rows and 8 visible, a top of 15 becomes 12.
    if (topRow_ > RowCount() - visible - 1)
        topRow_ = RowCount() - visible;
    // An empty playlist or a current entry of -1 would give a negative top, so it is raised to 0.
    topRow_ = std::max(topRow_, 0);
    if (topRow_ != before)
        Notify(kScrollChanged);
    return topRow_;
}

void PlaylistSet::SetTopRowFromUser(int row) {
    userScrolled_ = true;
    if (RowCount() == 0)
        return;
    topRow_ = std::clamp(row, 0, RowCount() - 1);
    Notify(kScrollChanged);
}

int PlaylistSet::ScrollMax() const {
    // With 20 rows and 8 visible, the maximum is 13.
    return RowCount() - VisibleRows() + 1;
}

bool PlaylistSet::ScrollToCurrent() {
    userScrolled_ = false;
    NormalizeTopRow();
    // SetTopRowFromUser sets userScrolled_ again, so the view follows only this once.
    SetTopRowFromUser(topRow_);
    return topRow_ >= 0;
}

} // namespace orvel::playlist
