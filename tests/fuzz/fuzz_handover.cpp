// Fuzzes the launcher's hand-over file: any bytes as mag3.tmp. Checks that a name is taken only
// when it is a plain base name, and that a refusal says why.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/launcher.h"
#include "platform/return_name.h"
#include "toolkit/file_label.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_fresh_dir();
    fuzz_write(kHandOverFile, data, size);
    std::string name, why;
    if (read_hand_over(name, why)) {
        fuzz_check(file_name_ok(name), "a name that fails the base-name check was taken");
        fuzz_check(name.find('/') == std::string::npos && name.size() <= 12, "a path was taken as a name");
    } else {
        fuzz_check(!why.empty(), "a refusal without a reason");
    }
    return 0;
}
