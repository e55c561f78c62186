// Building field tables: pages are data (rows of prompts and fields) turned into FieldDef tables
// once, with the colours every page of the programs uses and the status line at the end.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "forms/form.h"

struct PageBuilder {
    std::vector<FieldDef> entries;

    // A prompt with no field (title, label, rule line); bright for title lines.
    PageBuilder& label(int col, int row, const char* prompt, bool bright = false);
    // A label drawn in the status colours.
    PageBuilder& status_label(int col, int row, const char* prompt);
    // An input field after its prompt.
    PageBuilder& input(int col, int row, const char* prompt, char* buffer, int width);
    // A width-8 field that is not a date.
    PageBuilder& input_not_date(int col, int row, const char* prompt, char* buffer, int width);
    // A read-only field (a computed total): the cursor stops on it, typing does nothing.
    PageBuilder& read_only(int col, int row, const char* prompt, char* buffer, int width);
    // A display-only status field.
    PageBuilder& status(int col, int row, const char* prompt, char* buffer, int width);
    // A prompt whose text is made here; it lives as long as the program.
    const char* keep(std::string text);

    // Ends the table: the status line ("<Esc>Exit ...", "FORM:", "FILE:") and the terminator.
    std::vector<FieldDef> finish();
    // Ends the table with the terminator alone, for pages that place their own status entries.
    std::vector<FieldDef> end();

};

// Storage for the texts of generated prompts, which must outlive the tables.
std::deque<std::string>& page_texts();
