// Shared by the fuzz targets: a private working directory, the program run on the headless host
// with a fixed key script, and checks that end the run at once (libFuzzer keeps the input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless_host.h"

// Stops the run (and keeps the input) when a promise is broken.
void fuzz_check(bool ok, const char* what);

// Moves into a fresh empty directory, made once per process; later calls empty it again.
void fuzz_fresh_dir();

void fuzz_write(const std::string& name, const void* data, std::size_t size);
// The size of a file, -1 when there is none.
long long fuzz_size(const std::string& name);

// Runs prep1042 with its arguments on the host; a script that runs out ends the run (returns -1).
int fuzz_run_prep(HeadlessHost& host, std::vector<const char*> args);

// Runs magmedia on the host in the same way.
int fuzz_run_mag(HeadlessHost& host, std::vector<const char*> args);

// Every data file in the directory has its exact size (.H97 1058, .J97 whole forms of 561, .X97
// 388, .K97 463, .ad3 1340, "wdprnt" 8, "mag3.tmp" 13), and no temporary file of a save is left.
void fuzz_check_data_files();

// A printer set up on LPT1 (Epson), so that printing asks nothing.
void fuzz_write_printer_config();

// Fuzzes the file of Form 4419 (.X97, main-menu key 'g') or 2758 (.K97, 'r'): loaded into the form,
// paged through, printed and saved.
int fuzz_aux_form(const std::uint8_t* data, std::size_t size, const char* ext, char menu_key, std::size_t record_size);
