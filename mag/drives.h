// The target drive of a filing run: the drive prompt, the disk capacity and estimate, the free
// space, the numbered file names of further disks, the disk change and the two diskette boxes.
//
// A drive letter names a directory: TALVO_DRIVE_A .. TALVO_DRIVE_Z when set, else the folder named
// by the upper-case letter in the current directory (./A). A letter whose directory does not exist
// is a drive that does not exist. No letter at all (an empty answer) is the current directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mag/filing_run.h"
#include "mag/maginfo.h"

// The directory of a drive letter ("." for NUL); empty for a character that is no drive letter.
std::string drive_dir(char letter);

// The name of the magnetic-media file on disk n: "1042TAX", or with the disk number as its
// extension (1042TAX.001, 1042TAX.010, 1042TAX.100).
std::string disk_file_name(int disk, bool numbered);
// That file on the drive of the letter (empty when the letter is no drive).
std::string disk_file_path(char letter, int disk, bool numbered);

// The disk capacity in bytes the filing information names: the first marked of 1.44M, 1.2M, 360K
// and HD; 360K when none is marked.
long disk_capacity(const MagInfo& info);

// Disks needed for the current file and the further payer files, or 0 after box_too_large.
int estimate_disks(const std::vector<std::string>& further_payers, long capacity);

// The free bytes on the drive's file system, clamped to the 32-bit count (0 when unknown): a disk
// with gigabytes free never wraps round into a small or negative figure.
std::int32_t free_disk_bytes(char letter);
// Where free_disk_bytes measures, so that tests can give any figure (default: free_space).
extern std::int64_t (*g_free_space_probe)(const std::string& dir);

// Asks for the drive letter: the character typed (NUL when none), or -1 for Esc.
int ask_drive_letter();

// Flushes the run's disk file to the device and closes it: 1 when all of it is on the disk (or no
// file is open), 0 when the flush or the close failed.
int close_disk_file(FilingRun& run);

// Closes the run's disk file and opens the next disk's (the first disk's file is renamed with the
// extension 001); 1 when it is open, 0 after box_write_error (the file could not be flushed, closed
// or renamed, or the next one created).
int change_disk(FilingRun& run);

void box_too_large();
void box_write_error();

// Creates (or truncates) a magnetic-media file for writing; nullptr when it cannot be created.
std::FILE* mag_file_create(const std::string& path);
