#include "tests/storm.h"

#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/files.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// One random key, weighted towards what a user types most: text, Enter and the cursor keys,
// with the menus, help, calculator, Esc and the rare emergency keys mixed in.
void random_key(HeadlessHost& host, std::mt19937& rng) {
    static constexpr std::uint8_t kScans[] = {kScanUp,  kScanDown, kScanLeft, kScanRight, kScanHome, kScanEnd,
                                             kScanPgUp, kScanPgDn, kScanIns,  kScanDel,   kScanF4,   kScanF1};
    static constexpr char kAlts[] = "MMMCHPFL";
    static constexpr char kText[] = "0123456789012345678901234567890123456789.-,/ ABCXYZxyzYYYyyNnNn";
    int r = int(rng() % 1000);
    if (r < 420) {
        host.type(std::string(1, kText[rng() % (sizeof kText - 1)]));
    } else if (r < 520) {
        host.type("\r");
    } else if (r < 560) {
        host.type("\x1b");
    } else if (r < 590) {
        host.type("\x08");
    } else if (r < 860) {
        host.key(kScans[rng() % (sizeof kScans)]);
    } else if (r < 930) {
        host.alt(kAlts[rng() % (sizeof kAlts - 1)]);
    } else if (r < 960) {
        host.type(std::string(1, char('a' + rng() % 26)));
    } else if (r < 985) {
        // Any character the keyboard gives, controls and code page 437 too (DEL arrives as Backspace).
        std::uint8_t c = std::uint8_t(1 + rng() % 255);
        host.type(std::string(1, char(c == 0x7F ? 0x08 : c)));
    } else if (r < 996) {
        host.key(std::uint8_t(1 + rng() % 140));  // any extended key
    } else if (r < 998) {
        host.ctrl_c();
    } else {
        host.terminate();
    }
}

}  // namespace

std::vector<std::string> size_faults(const std::vector<SizeRule>& rules) {
    std::vector<std::string> faults;
    for (const auto& e : fs::recursive_directory_iterator(".")) {
        std::string name = e.path().filename().string();
        if (name[0] == '.' && name.find(".tmp") != std::string::npos)  // a save's temporary file
            faults.push_back(name + " left by a save");
        if (!e.is_regular_file()) continue;
        std::size_t size = std::size_t(e.file_size());
        for (const SizeRule& rule : rules) {
            if (!dos_match(rule.pattern, name)) continue;
            bool ok = rule.multiple ? size % rule.unit == 0 : size == rule.unit;
            if (!ok) faults.push_back(name + " has " + std::to_string(size) + " bytes");
        }
    }
    return faults;
}

StormReport run_storm(const StormTarget& target, unsigned seed, long keys) {
    TempDir dir;
    target.files();
    StormReport report;
    std::mt19937 rng(seed);
    while (report.keys < keys) {
        HeadlessHost host;
        host.record_screens = getenv("STORM_DEBUG") != nullptr;
        target.to_screen(host);
        const std::size_t before_storm = host.keys_left();
        const long storm = keys - report.keys;
        for (long i = 0; i < storm; ++i) random_key(host, rng);
        for (int i = 0; i < target.leave_repeats; ++i) target.leave(host);
        const std::size_t total = host.keys_left();
        ++report.starts;
        int status = -1;
        try {
            status = target.run(host);
        } catch (const ScriptExhausted&) {
            if (host.record_screens)
                for (std::size_t i = host.screens.size() > 8 ? host.screens.size() - 8 : 0; i < host.screens.size(); ++i)
                    report.faults.push_back(host.screens[i].substr(0, 82 * 8));
            report.faults.push_back("start " + std::to_string(report.starts) + ": the leaving keys did not end it; the screen:\n" +
                                     host.dump_text());
            return report;
        }
        if (status != 0) report.faults.push_back("exit status " + std::to_string(status));
        for (auto& f : size_faults(target.sizes)) report.faults.push_back(f);
        if (!report.faults.empty()) return report;
        long read = long(total - host.keys_left()) - long(before_storm);
        if (read <= 0) {
            // It ended before the storm began (the keys to the screen ended it): a broken target.
            report.faults.push_back("the program ended before the storm");
            return report;
        }
        // Ended during the storm: start again with the keys that are left. Ended by the leaving
        // keys: the storm is done.
        report.keys += std::min(read, storm);
    }
    return report;
}
