// The history's cost as it grows: the main window on Qt's offscreen platform with 10,000 and
// 100,000 entries already calculated, then one more Enter at a time (the expression written,
// Calculate, the event loop run as after a key press, so that the list's deferred work is paid
// for too). Reported per Enter, and the heap bytes each entry holds (glibc's count of bytes in
// use, before and after the entries were added). The window is not shown: painting the boxes
// costs about 0.7 ms an Enter whatever the history's length and would hide the history's share.
// Checks, exiting with 1 when one is missed:
//   - an Enter with 100,000 entries costs at most kMaxGrowth times one with 10,000 (a cost that
//     grows with the list, as an insert that moves every row does, shows as about 10 times);
//   - an entry of an 11-character expression holds at most kMaxBytesPerEntry bytes (the text's
//     own UTF-16 copy is 22 bytes plus its header; 2 KB per entry is what an item per row costs).
#include "calculator/form1.h"
#include "calculator/settingsplace.h"
#include "platform/desktop/qtwindowsystem.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr double kMaxGrowth = 2.0;
constexpr double kMaxBytesPerEntry = 160;
// 11 characters, each entry its own text and none the same, as typed ones mostly are.
QString expression(long i) {
    return QStringLiteral("%1+6*9").arg(1'000'000 + i);
}

// Heap bytes in use, small blocks and mapped large ones.
size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

struct Figures {
    double secondsPerEnter = 0; // the median
    double bytesPerEntry = 0;
};
std::map<long, Figures> measured;

void enter(kalnor::Form1& form, long i) {
    form.Text1->setText(expression(i));
    form.Calculate();
    QCoreApplication::processEvents();
}

void BM_Enter(benchmark::State& state) {
    const long entries = state.range(0);
    kalnor::platform::QtWindowSystem ws;
    auto form = std::make_unique<kalnor::Form1>(ws, kalnor::SettingsPlace::OfThisProgram(),
                                                kalnor::platform::SystemClock());
    QCoreApplication::processEvents();
    const size_t before = heapInUse();
    for (long i = 0; i < entries; ++i) {
        form->Text1->setText(expression(i));
        form->Calculate();
    }
    QCoreApplication::processEvents();
    const double bytes = static_cast<double>(heapInUse() - before) / entries;
    if (form->Combo1->count() != entries)
        state.SkipWithError("the history lost entries");

    std::vector<double> times;
    times.reserve(static_cast<size_t>(state.max_iterations));
    long i = entries;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        enter(*form, i++);
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    // The median Enter: the typical cost, which a busy moment of the rest of the machine moves
    // less than the mean.
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    const double median = times[times.size() / 2];
    state.counters["bytes_per_entry"] = bytes;
    state.counters["median_us"] = median * 1e6;
    measured[entries] = {median, bytes};
}
BENCHMARK(BM_Enter)->Arg(10'000)->Arg(100'000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool ok = true;
    const auto small = measured.find(10'000), large = measured.find(100'000);
    if (small == measured.end() || large == measured.end()) {
        std::printf("FAIL  history figures missing\n");
        return 1;
    }
    const double growth = large->second.secondsPerEnter / small->second.secondsPerEnter;
    const bool timeOk = growth <= kMaxGrowth;
    std::printf("%s  an Enter at 100,000 entries within %.1fx of one at 10,000: %.1f us / %.1f us"
                " = %.2fx\n",
                timeOk ? "PASS" : "FAIL", kMaxGrowth, large->second.secondsPerEnter * 1e6,
                small->second.secondsPerEnter * 1e6, growth);
    const double bytes = std::max(small->second.bytesPerEntry, large->second.bytesPerEntry);
    const bool bytesOk = bytes <= kMaxBytesPerEntry;
    std::printf("%s  at most %.0f bytes per entry: %.0f at 10,000, %.0f at 100,000\n",
                bytesOk ? "PASS" : "FAIL", kMaxBytesPerEntry, small->second.bytesPerEntry,
                large->second.bytesPerEntry);
    ok = timeOk && bytesOk;
    return ok ? 0 : 1;
}
