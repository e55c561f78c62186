// Benchmarks of the work users wait for: whole-file passes over the Forms 1042-S, and the cost of
// drawing a form page and handling a key on it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "prep/hook.h"
#include "platform/headless_host.h"
#include "returns/records.h"
#include "prep/return_file.h"
#include "prep/s1042_screen.h"
#include "toolkit/form_status.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

// Moves the process into a scratch directory for as long as the object lives, because write_forms
// and s1042_open name the return without a path. It must therefore be constructed before
// write_forms is called.
struct BenchDir {
    BenchDir() {
        old = std::filesystem::current_path();
        path = std::filesystem::temp_directory_path() / "talvo-bench";
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
    }
    ~BenchDir() {
        // Step out first, so that the directory being removed is no longer the current one.
        std::filesystem::current_path(old);
        std::filesystem::remove_all(path);
    }
    std::filesystem::path path, old;
};

// Writes n records that differ only in last name, numbered from 0: n = 9999 gives NAME00000 to
// NAME09998. The stream closes on return, so the bytes are in the file before a benchmark opens
// it.
void write_forms(int n) {
    std::ofstream out("BENCH.J97", std::ios::binary);
    Record1042S r{};
    std::strcpy(r.line1_gross, "   1000.00");
    std::strcpy(r.line1_tax_withheld, "    300.00");
    for (int i = 0; i < n; ++i) {
        std::snprintf(r.recipient_last_name, sizeof r.recipient_last_name, "NAME%05d", i);
        out.write(reinterpret_cast<const char*>(&r), sizeof r);
    }
}

void BM_Summarize(benchmark::State& state) {
    PrepContext ctx;
    BenchDir dir;
    HeadlessHost host;
    toolkit_attach(host);
    write_forms(int(state.range(0)));
    for (auto _ : state) {
        // The largest argument, 9999, fits a 16-bit count.
        ctx.rec.r1042.form_count = std::int16_t(state.range(0));
        s1042_open(ctx, "BENCH");
        form1042s_summarize(ctx);
    }
    // Counts forms rather than passes, so the 1000 and 9999 runs can be compared per form.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Summarize)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond);

void BM_Search(benchmark::State& state) {
    PrepContext ctx;
    BenchDir dir;
    write_forms(int(state.range(0)));
    HeadlessHost host;
    toolkit_attach(host);
    video_init();
    win_init();
    for (auto _ : state) {
        ctx.rec.r1042.form_count = std::int16_t(state.range(0));
        s1042_open(ctx, "BENCH");
        // Queued before the search so its prompt finds the phrase and Enter waiting. Of 9999
        // forms, only the last nine, NAME09990 to NAME09998, have names starting with this phrase.
        host.type("NAME0999\r");
        benchmark::DoNotOptimize(s1042_search(ctx));
        s1042_close(ctx);
    }
}
BENCHMARK(BM_Search)->Arg(9999)->Unit(benchmark::kMillisecond);

// One key on the Forms 1042-S page: the page is drawn, the key read and the field checked.
void BM_FormPageKey(benchmark::State& state) {
    PrepContext ctx;
    HeadlessHost host;
    toolkit_attach(host);
    video_init();
    win_init();
    const FormEngine& engine = ctx.engine;
    ctx.rec = PrepRecords{};
    for (auto _ : state) {
        host.key(kScanPgDn);
        // Set on each pass, so the starting state does not depend on what the previous form_edit
        // left here.
        toolkit().ed.resume_field_alt = kLine1IncomeCodeIndex;
        benchmark::DoNotOptimize(form_edit(engine, form1042s_page(ctx), 2));
    }
}
BENCHMARK(BM_FormPageKey)->Unit(benchmark::kMicrosecond);

}  // namespace
