// magmedia: the magnetic-media filer, as a function of the host it runs on.
#pragma once

#include <string>

#include "platform/host.h"

// Runs the whole program; returns its exit status.
int magmedia_main(Host& host, int argc, const char* const* argv);

// The four filing-information pages of the current file: edits them until Alt+M (returns 50) or
// Esc (returns 27).
int info_pages(const std::string& file_name);
