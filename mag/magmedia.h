// magmedia: the magnetic-media filer, as a function of the host it runs on.
#pragma once

#include <string>

#include "mag/mag_context.h"
#include "platform/host.h"

// Runs the whole program; returns its exit status.
int magmedia_main(Host& host, int argc, const char* const* argv);

// The four filing-information pages of the context's return (the current file): edits them until
// Alt+M (returns 50) or Esc (returns 27).
int info_pages(MagContext& ctx, const std::string& file_name);
