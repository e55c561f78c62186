// The cursor of a form page: the field being edited, where a page starts and where each key that
// ends a field takes it. It paints nothing.
#pragma once

#include "forms/form.h"

class FormCursor {
public:
    FormCursor(const FieldDef* table, int count) : table_(table), count_(count) {}

    // Places the cursor for a start mode: 0 the first stop; 1 and 2 the first stop from `resume` or
    // `resume_alt` (the last stop when none follows); 4 the last stop. False when the page has no stop.
    bool start(int mode, int resume, int resume_alt);
    int field() const { return field_; }

    // After a message the cursor stays on its field: it steps back one (forward one when the field
    // was left with Up), so that the key that ended the field brings it back.
    void hold(bool moved_up);

    // The key that ended the edit of the field `here`: 0 while the page goes on (the cursor on the
    // field edited next), else the key the page ends with (kFormAltH for Alt+H).
    int apply(int key, int here);

    // The first stop at or after `from` (count when none), the last at or before it (-1 when none).
    int next_stop(int from) const;
    int prev_stop(int from) const;

private:
    const FieldDef* table_;
    int count_;
    int field_ = 0;
};
