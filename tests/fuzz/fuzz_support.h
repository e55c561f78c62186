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

// Every .H97 in the directory is one whole Form 1042 record and every .J97 whole Forms 1042-S,
// and no temporary file of a save is left behind.
void fuzz_check_data_files();
