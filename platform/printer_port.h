// The printer ports LPT1 and LPT2: what the PC's printer service was (send bytes to a printer,
// read its status byte), over destinations of this machine.
//
// Destination of LPTn: the environment variable TALVO_LPTn, read when a job starts:
//   PATH          bytes appended to that file or device (e.g. /dev/usb/lp0)
//   |COMMAND      each job piped to the standard input of COMMAND, run by /bin/sh -c
//                 (e.g. "|lp -d office" makes every job one job of the spooler). The command is
//                 the user's own setting; printed bytes never become part of a command line.
//   pdf:PATH      each job rendered by the PDF job sink registered by the program (see below)
//   unset/empty   LPT1.PRN / LPT2.PRN in the current directory
//
// A job runs from one status read (the driver's ready check) to the next status read of the same
// port, to printer_port_end_job, or to printer_port_close_all at the program's end. The status
// read ends the port's previous job and starts a new one; it returns the PC status bits:
//   kPrnIoError (08h)  the destination cannot be opened for writing, the command cannot be started
//                      (or stops at once), the PDF sink is missing or refuses the job, or the
//                      previous job on this port failed on the way (a broken pipe, a write error,
//                      a command that ended with a failure status or by a signal, a sink that
//                      could not finish its file)
//   kPrnPaperOut (20h) the destination's file system has no free space, or a write of the
//                      previous job failed for lack of it
//   0                  ready
// Writes are gathered into blocks of 64 KiB: a block goes out when it is full, at every status
// read (the driver's ready check before each form and copy), before the program waits for a key
// and at the end of the job, so a crash loses at most the form being printed. A regular file
// takes each block at once; once a job has been given a block, a writer process of its own takes its
// bytes through shared memory (platform/spool_writer.h): the ready checks mark how far they are
// the writer's, which it writes even when the program crashes, and before a wait for a key the
// file holds all of them. A command, a FIFO or a device is given it without ever waiting:
// what the destination does not take yet stays gathered, and the driver, which looks at the
// keyboard meanwhile, pumps it on (printer_port_behind, printer_port_pump), so a destination that
// reads slowly or not at all never holds the program. A destination that takes nothing for 30
// seconds, or does not take the last bytes at the end of the job, has failed. A failing write is
// remembered and reported at the next status read; it never stops or kills the program (SIGPIPE
// is ignored while a pipe is open). A command runs in a process group of its own, which is ended
// when its job is abandoned or failed for not reading, and at the program's end when it is still
// running after a short grace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/printer_codes.h"

constexpr std::uint8_t kPrnIoError = 0x08;
constexpr std::uint8_t kPrnPaperOut = 0x20;


// The PDF hook. The port never renders anything itself: a program that can make PDFs registers a
// sink, and every job of a "pdf:PATH" destination goes to one PrintJob the sink makes.
//   begin: PDF_SINK(path, language) makes the job, or returns null when it cannot (the status
//          read then reports kPrnIoError);
//   bytes: write() receives every byte of the job in order; false means the job has failed (the
//          port stops feeding it and reports kPrnIoError at the next status read);
//   end:   finish() is called once when the job ends (next status read or program end) and
//          writes the result; false (the PDF could not be written) is kPrnIoError at the next
//          status read. The job object is destroyed after finish().
// With no sink registered a "pdf:" destination reports kPrnIoError.
class PrintJob {
public:
    virtual ~PrintJob() = default;
    virtual bool write(const char* data, std::size_t size) = 0;
    virtual bool finish() = 0;
};
using PdfJobSink = std::unique_ptr<PrintJob> (*)(const std::string& path, PrinterLanguage language);
void printer_port_set_pdf_sink(PdfJobSink sink);

// Reads the status of port 0 (LPT1) or 1 (LPT2), ending its previous job and starting a new one
// in the given language. Any other port number is taken as LPT1.
std::uint8_t printer_port_status(int port, PrinterLanguage language);
// The status read inside a job that is to go on (several ready checks of one print command): a
// healthy job is kept and reported ready (paper out when a file destination's file system is
// full); a job that failed on the way is ended and reported, and a port without a job reads as
// printer_port_status does.
std::uint8_t printer_port_status_in_job(int port, PrinterLanguage language);
// Ends the port's job now (the command's output goes to the spooler, the PDF is written); a
// failure is reported at the next status read.
void printer_port_end_job(int port);
// Sends bytes to the port's current job (a job is started first when there is none); they are
// gathered and reach the destination in blocks, at the status reads and whenever the program waits.
// Returns printer_port_behind(port) after them.
bool printer_port_write(int port, const char* data, std::size_t size);
// True when the port's job holds a whole block its destination has not taken: the driver waits
// (printer_port_pump) before it sends more. printer_port_holding: it holds any byte not taken.
// A regular file takes every block at once, so neither holds for it.
bool printer_port_behind(int port);
bool printer_port_holding(int port);
// Gives the destination what it takes of the gathered bytes, waiting up to wait_ms for it.
void printer_port_pump(int port, int wait_ms);
// Ends the port's job at once, the user having stopped the print: the bytes a command, FIFO or
// device has not taken are dropped (a file keeps all that was printed) and a command still running
// is ended with its process group; nothing is reported for it.
void printer_port_abandon_job(int port);
// The failure of the port's ended jobs, to be told now instead of at the next status read; cleared.
std::uint8_t printer_port_take_failure(int port);
// Gives every job's destination what it takes of the gathered bytes now, without waiting; the
// keyboard does it before the program waits for a key, so whatever was printed before a question
// or a pause is on its way to the printer.
void printer_port_flush_all();
// Ends every open job (finishes the PDFs, gives the commands a moment to finish; one still busy
// after it is ended); the programs call it before they exit. Safe to call more than once.
void printer_port_close_all();

// The destination text of a port as it would be used now (the environment, or the default file).
std::string printer_port_destination(int port);
