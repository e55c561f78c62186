// Keyboard, bell and tone.

#include "toolkit/kbd.h"

#include "platform/printer_port.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

Host* host() { return toolkit().video.host; }

[[noreturn]] void terminate_now() {
    if (!toolkit().kbd.terminating) {
        toolkit().kbd.terminating = true;
        if (toolkit().kbd.on_terminate) toolkit().kbd.on_terminate();
    }
    host_exit(0);
}

KeyEvent wait_for_key() {
    Host* h = host();
    if (!h || toolkit().kbd.terminating) host_exit(0);
    printer_port_flush_all();
    h->present();
    KeyEvent ev;
    if (h->read_key(ev, true) == KeyRead::Terminate) terminate_now();
    return ev;
}

}  // namespace

void kbd_getkey_raw(std::uint8_t& ch, std::uint8_t& scan) {
    KeyEvent ev = wait_for_key();
    ch = ev.ch;
    if (ch == 0) scan = ev.scan;
}

void kbd_getkey(std::uint8_t& ch, std::uint8_t& scan) {
    KeyEvent ev = wait_for_key();
    // Ctrl-C at a key read is Ctrl-C/Break: the program's handler takes over and never returns.
    if (ev.ch == kKeyCtrlC && toolkit().kbd.on_break && !toolkit().kbd.in_break) {
        toolkit().kbd.in_break = true;
        toolkit().kbd.on_break();
    }
    ch = ev.ch;
    if (ch == 0) scan = ev.scan;
}

int kbd_polled_key(KeyRead read, const KeyEvent& ev) {
    switch (read) {
    case KeyRead::None: return 0;
    case KeyRead::Terminate: terminate_now();
    case KeyRead::Key: break;
    }
    return ev.ch ? ev.ch : 0x100 + ev.scan;
}

int kbd_poll() {
    Host* h = host();
    if (!h) return 0;
    h->present();
    KeyEvent ev;
    return kbd_polled_key(h->read_key(ev, false), ev);
}

void beep_tone(int freq, int ms) {
    // The PC timed its tone with a busy loop calibrated at the first tone; the host plays a tone of
    // the asked length directly, so no calibration is needed.
    if (freq == 0) freq = 1;
    if (host()) host()->tone(freq, ms);
}

void beep_click() { beep_tone(400, 10); }
