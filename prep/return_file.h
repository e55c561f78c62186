// prep1042's return in memory and its files: the context's records loaded and saved through the
// ReturnStore, the user told of what fails with the program's boxes.
#pragma once

#include <functional>
#include <string>

#include "returns/records.h"
#include "returns/return_store.h"

struct PrepContext;

// Form 1042: one record, the whole file.
void record1042_clear(PrepContext& ctx);
// Clears the record and reads <name>.H97 over it (a short file as far as it goes). A missing file
// leaves the empty record and, with tell_missing, shows the "No file in current directory." box.
bool record1042_load(PrepContext& ctx, const char* name, bool tell_missing);
// Writes the record to <name>.H97 as a whole: the old file stays intact unless the new one is
// completely written. A failed save is reported with the "DISK SPACE" box; returns false then.
bool record1042_save(PrepContext& ctx, const char* name);
// Saves, then empties the records in memory when the current return's clear_after_save is set and the save
// succeeded.
bool record1042_save_and_reset(PrepContext& ctx, const char* name);
// Deletes every file of the return and empties the Form 1042 and 1042-S records in memory.
void return_delete(PrepContext& ctx, const char* name);

// Forms 1042-S: record k (1-based) in slot k of <name>.J97, which stays open while the entry
// screen runs.
bool s1042_open(PrepContext& ctx, const char* name);  // opens it, or creates it when missing
// Opens an existing <name>.J97 for reading only (printing reads the records and never writes,
// nor creates the file); false when there is none or it cannot be read.
bool s1042_open_existing(PrepContext& ctx, const char* name);
void s1042_close(PrepContext& ctx);
bool s1042_is_open(PrepContext& ctx);
bool s1042_read(PrepContext& ctx, int k);             // into the record in memory
bool s1042_read_into(PrepContext& ctx, int k, Record1042S& out);
bool s1042_write(PrepContext& ctx, int k);            // from the record in memory; "DISK SPACE" box on failure
bool s1042_write_from(PrepContext& ctx, int k, const Record1042S& in);
// Whole-file passes read and write in blocks of many records, not one seek and one read per record.
// Calls visit(k, record) for records 1 to count in order, until it returns false; slots the file
// does not hold read as empty. False when the file is not open or cannot be read.
bool s1042_for_each(PrepContext& ctx, int count, const std::function<bool(int, const Record1042S&)>& visit);
// Moves the records of slots from to to one slot down (record j to slot j - 1); "DISK SPACE" box
// on failure. The record in memory becomes the last one moved.
bool s1042_move_down(PrepContext& ctx, int from, int to);
// Empties the record in memory but for Void, Corrected, agent state and agent ZIP.
void s1042_clear(PrepContext& ctx);

// Recounts and resums the Forms 1042-S of the open file into Form 1042, closes the file and
// recomputes the return. Returns the message naming a total that does not fit its field, or an
// empty text.
std::string form1042s_summarize(PrepContext& ctx);
