// The small screen steps the filing run repeats: waiting for a key with the cursor hidden, and
// writing whole lines of a run window.
#pragma once

#include <string_view>

// Hides the cursor, waits for one key, sets the normal cursor.
void run_wait_key();
// Writes text at column 2 of a row of window h, blanks after it to the window's right edge (a
// longer text is cut there).
void run_line(int h, int row, std::string_view text, int width);

struct FilingProgress;
// The progress of the filing run on the screen: a window for each payer that names its file and
// the form being filed.
FilingProgress run_progress_window();
