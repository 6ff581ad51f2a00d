/*
 * Keeps a record of the pictures shown, with a cursor on the one on screen. shown appends a
 * picture, drops the oldest beyond the capacity and moves the cursor to the newest. back and
 * forward move the cursor one place and hand out the picture there. forget removes every copy of a
 * picture and puts the cursor back on a remaining entry.
 */
#include "engine/show/show_history.h"

void ShowHistory::shown(const ShownPicture& picture) {
    entries_.push_back(picture);
    while (entries_.size() > capacity_)
        entries_.pop_front();
    cursor_ = entries_.size() - 1;
}

bool ShowHistory::back(ShownPicture& picture) {
    if (entries_.empty() || cursor_ == 0)
        return false;
    --cursor_;
    picture = entries_[cursor_];
    return true;
}

bool ShowHistory::forward(ShownPicture& picture) {
    if (!steppedBack())
        return false;
    ++cursor_;
    picture = entries_[cursor_];
    return true;
}

bool ShowHistory::current(ShownPicture& picture) const {
    if (entries_.empty())
        return false;
    picture = entries_[cursor_];
    return true;
}

void ShowHistory::forget(const ShownPicture& picture) {
    size_t kept = 0;
    size_t cursor = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i] == picture)
            continue;
        // The one on screen moves to the last kept entry at or before it.
        if (i <= cursor_)
            cursor = kept;
        entries_[kept++] = entries_[i];
    }
    entries_.resize(kept);
    // For example, with entries A,B,A,C and the cursor on C (3), forgetting A keeps B,C, and the
    // cursor becomes 1, so C stays on screen.
    cursor_ = kept == 0 ? 0 : (cursor < kept ? cursor : kept - 1);
}
