// The status of the form being edited, shared by the form-page editor, the calculator and the
// programs' screens: the field the cursor is on, where pages resume, how the last field was left,
// the result Alt+P pastes and the texts of the status line.
#pragma once

struct FormStatus {
    int cur_field = 0;         // entry being edited (also the drawing loop's index)
    int resume_field = 0;      // where start mode 1 begins
    int resume_field_alt = 0;  // where start mode 2 begins
    int moved_up = 0;          // 1 when the last field was left with Up
    char calc_result[14] = {}; // the calculator's last result, pasted by Alt+P
    // Status line of every form page.
    char key_help[50] = "<Esc>Exit  Alt + (M)enu (C)alc (H)elp            ";
    char form_label[7] = {};
    char file_label[13] = {};
};
