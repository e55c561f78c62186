// The cursor of a form page.

#include "forms/form_cursor.h"

#include <algorithm>

#include "platform/host.h"

// Moves a page's cursor over the table entries that is_stop accepts: start picks the first field,
// then apply turns the key that ended a field into the next one, after hold when a message was
// shown.
int FormCursor::next_stop(int from) const {
    for (int i = from; i < count_; ++i)
        if (is_stop(table_[i])) return i;
    return count_;
}

int FormCursor::prev_stop(int from) const {
    for (int i = from; i >= 0; --i)
        if (is_stop(table_[i])) return i;
    return -1;
}

bool FormCursor::start(int mode, int resume, int resume_alt) {
    int index = mode == 1 ? resume : mode == 2 ? resume_alt : 0;
    if (mode == 4) {
        index = prev_stop(count_ - 1);
    } else {
        // A remembered index may lie outside this table, hence the clamp; count_ itself is allowed
        // and makes next_stop return at once.
        index = next_stop(std::clamp(index, 0, count_));
        // A remembered field past the last stop resumes on the last one.
        if (index >= count_) index = prev_stop(count_ - 1);
    }
    if (index < 0) return false;
    field_ = index;
    return true;
}

// With field 5 refused, hold leaves 4 and Enter's next_stop(5) finds 5 again; after Up it leaves 6
// and prev_stop(5) does the same.
void FormCursor::hold(bool moved_up) {
    if (!moved_up) field_ = std::max(0, field_ - 1);
    else field_ = std::min(count_, field_ + 1);
}

int FormCursor::apply(int key, int here) {
    switch (key) {
    case kScanAltC:
    case kScanAltL:
    case kScanAltF:
    case kScanF4:
    case kScanAltM:
    case kKeyEsc:
    case kScanPgUp:
    case kScanPgDn: return key;
    case kScanAltH: return kFormAltH;
    // Setting `here` undoes any hold, so the page stays on the field.
    case kScanAltP: field_ = here; return 0;
    case kKeyEnter:
    case kScanDown: {
        int next = next_stop(field_ + 1);
        if (next >= count_) return key;
        field_ = next;
        return 0;
    }
    case kScanUp: {
        int prev = prev_stop(field_ - 1);
        if (prev < 0) return key;
        field_ = prev;
        return 0;
    }
    default: return 0;
    }
}
