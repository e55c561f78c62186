// The terminal host: the programs' screen and keyboard in a Linux terminal, through ncursesw.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

// Opens the terminal (alternate screen, raw keys, colours). Returns null and an explanation when
// the program cannot run there (not a terminal). A terminal smaller than 80 x 25 is told so on the
// screen until it is made larger.
std::unique_ptr<Host> terminal_host_open(std::string& error);

// Puts the terminal back as it was; safe to call more than once. Also run on crash signals.
void terminal_host_close();
