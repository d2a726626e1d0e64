// One-shot evaluation speed: kalnor's evaluator (set Text, read Value once) against muparser
// (SetExpr + Eval on a reused parser) on the same expressions, and kalnor alone on flat sums
// of 1,000 to 100,000 terms. After Google Benchmark's own table it prints, per expression, both
// fastest CPU times of the repetitions and their ratio (interference from the rest of the
// machine only ever slows a repetition down, so the fastest is the steadiest figure), then checks
// the required figures and exits with 1 when one is missed:
//   - kalnor at least kRequiredRatio times faster than muparser on every expression;
//   - time per character of the flat sums within kMaxSpread from the shortest to the longest.
// Google Benchmark's flags (--benchmark_filter, ...) pass through; a filtered-out figure is
// reported as missing and fails its check.
#include "evaluator/evaluator.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double kRequiredRatio = 20;
constexpr double kMaxSpread = 0.20;
constexpr int kRepetitions = 9;
constexpr double kMinTime = 0.1; // seconds per repetition

struct Expression {
    std::string label;
    std::string kalnor;              // without the leading "="
    std::optional<std::string> peer; // muparser's syntax; none when it cannot take it
    long terms = 0;                  // a flat sum's terms, else 0
};

// The same expressions in both syntaxes: SQR/sqrt, LOG/ln, ATN/atan, SGN/sign; INT is floor in
// both (muparser gets it as a defined function).
std::vector<Expression> expressions() {
    std::vector<Expression> list = {
        {"1+2", "1+2", "1+2"},
        {"1+2*3", "1+2*3", "1+2*3"},
        {"(1+2)*3^2", "(1+2)*3^2", "(1+2)*3^2"},
        {"-2^2+10/4-3*(2-5)", "-2^2+10/4-3*(2-5)", "-2^2+10/4-3*(2-5)"},
        {"SQR(16)+ABS(-2.5)*3", "SQR(16)+ABS(-2.5)*3", "sqrt(16)+abs(-2.5)*3"},
        {"SIN(0.5)^2+COS(0.5)^2", "SIN(0.5)^2+COS(0.5)^2", "sin(0.5)^2+cos(0.5)^2"},
        {"62 characters, 7 functions",
         "EXP(1.5)*LOG(10)+SQR(2)*ATN(1)-TAN(0.25)/(1+INT(7.5))*SGN(-3)",
         "exp(1.5)*ln(10)+sqrt(2)*atan(1)-tan(0.25)/(1+int(7.5))*sign(-3)"},
    };
    // Flat sums of "123" terms. muparser refuses expressions of mu::MaxLenExpression characters
    // or more, so it takes only the shortest.
    for (long n : {1'000L, 10'000L, 100'000L}) {
        std::string sum = "123";
        for (long i = 1; i < n; ++i)
            sum += "+123";
        Expression e{"flat sum, " + std::to_string(n) + " terms", sum, std::nullopt, n};
        if (sum.size() < static_cast<std::size_t>(mu::MaxLenExpression))
            e.peer = sum;
        list.push_back(std::move(e));
    }
    return list;
}

double floorOf(double x) {
    return std::floor(x);
}

mu::Parser makePeer() {
    mu::Parser p;
    p.DefineFun("int", floorOf);
    return p;
}

// The fastest repetition of each benchmark, by name, in nanoseconds of CPU time.
class FastestCollector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> fastestTimes;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
                fastestTimes[r.run_name.function_name] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

std::optional<double> find(const std::map<std::string, double>& m, const std::string& key) {
    auto it = m.find(key);
    if (it == m.end())
        return std::nullopt;
    return it->second;
}

// kalnor and muparser must agree on every expression, or the comparison means nothing.
bool sameResults(const std::vector<Expression>& list) {
    bool ok = true;
    mu::Parser peer = makePeer();
    for (const Expression& x : list) {
        kalnor::Evaluator e;
        e.Text = "=" + x.kalnor;
        const kalnor::CellValue v = e.Value();
        if (!v.isNumber() || !e.FlgErr.empty()) {
            std::fprintf(stderr, "evaluator_bench: kalnor does not evaluate \"%s\"\n",
                         x.label.c_str());
            ok = false;
            continue;
        }
        if (!x.peer)
            continue;
        try {
            peer.SetExpr(*x.peer);
            const double w = peer.Eval();
            if (std::fabs(w - v.number()) > 1e-12 * std::max(1.0, std::fabs(w))) {
                std::fprintf(stderr, "evaluator_bench: \"%s\": kalnor %.17g, muparser %.17g\n",
                             x.label.c_str(), v.number(), w);
                ok = false;
            }
        } catch (const mu::Parser::exception_type& err) {
            std::fprintf(stderr, "evaluator_bench: muparser fails on \"%s\": %s\n", x.label.c_str(),
                         err.GetMsg().c_str());
            ok = false;
        }
    }
    return ok;
}

void registerAll(const std::vector<Expression>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string text = "=" + list[i].kalnor;
        benchmark::RegisterBenchmark(("kalnor/" + list[i].label).c_str(),
                                     [text](benchmark::State& state) {
                                         kalnor::Evaluator e;
                                         for (auto _ : state) {
                                             e.Text = text;
                                             benchmark::DoNotOptimize(e.Value());
                                         }
                                     })
            ->Unit(benchmark::kNanosecond)
            ->MinTime(kMinTime)
            ->Repetitions(kRepetitions)
            ->ComputeStatistics("min", fastest)
            ->ReportAggregatesOnly(true);
        if (!list[i].peer)
            continue;
        const std::string peerText = *list[i].peer;
        benchmark::RegisterBenchmark(("muparser/" + list[i].label).c_str(),
                                     [peerText](benchmark::State& state) {
                                         mu::Parser p = makePeer();
                                         for (auto _ : state) {
                                             p.SetExpr(peerText);
                                             benchmark::DoNotOptimize(p.Eval());
                                         }
                                     })
            ->Unit(benchmark::kNanosecond)
            ->MinTime(kMinTime)
            ->Repetitions(kRepetitions)
            ->ComputeStatistics("min", fastest)
            ->ReportAggregatesOnly(true);
    }
}

// Prints the comparison and the checks; false when a required figure is missed.
bool report(const std::vector<Expression>& list,
            const std::map<std::string, double>& fastestTimes) {
    bool ok = true;
    std::printf("\nOne-shot evaluation, fastest CPU time of %d runs\n", kRepetitions);
    std::printf("%-28s %8s %14s %14s %10s %9s\n", "expression", "chars", "kalnor ns", "muparser ns",
                "ratio", "ns/char");
    double leastRatio = INFINITY;
    std::string leastLabel;
    bool ratioMissing = false;
    std::vector<double> perChar;
    bool perCharMissing = false;
    for (const Expression& x : list) {
        const std::optional<double> k = find(fastestTimes, "kalnor/" + x.label);
        const std::optional<double> m =
            x.peer ? find(fastestTimes, "muparser/" + x.label) : std::nullopt;
        const double chars = static_cast<double>(x.kalnor.size() + 1); // with the "="
        char kText[32] = "missing", mText[32] = "n/a", rText[32] = "-", cText[32] = "-";
        if (k) {
            std::snprintf(kText, sizeof kText, "%.1f", *k);
            std::snprintf(cText, sizeof cText, "%.3f", *k / chars);
        }
        if (x.peer && !m)
            std::snprintf(mText, sizeof mText, "missing");
        if (m)
            std::snprintf(mText, sizeof mText, "%.1f", *m);
        if (k && m) {
            const double ratio = *m / *k;
            std::snprintf(rText, sizeof rText, "%.1fx", ratio);
            if (ratio < leastRatio) {
                leastRatio = ratio;
                leastLabel = x.label;
            }
        } else if (x.peer) {
            ratioMissing = true;
        }
        if (x.terms > 0) {
            if (k)
                perChar.push_back(*k / chars);
            else
                perCharMissing = true;
        }
        std::printf("%-28s %8.0f %14s %14s %10s %9s\n", x.label.c_str(), chars, kText, mText, rText,
                    cText);
    }
    std::printf("muparser n/a: it refuses expressions of %d characters or more.\n\n",
                mu::MaxLenExpression);

    if (ratioMissing || leastLabel.empty()) {
        std::printf("FAIL  kalnor >= %.0fx faster than muparser: figures missing\n",
                    kRequiredRatio);
        ok = false;
    } else {
        const bool pass = leastRatio >= kRequiredRatio;
        std::printf("%s  kalnor >= %.0fx faster than muparser on every expression "
                    "(least %.1fx, on \"%s\")\n",
                    pass ? "PASS" : "FAIL", kRequiredRatio, leastRatio, leastLabel.c_str());
        ok &= pass;
    }
    if (perCharMissing || perChar.size() < 2) {
        std::printf("FAIL  flat sums' time per character within %.0f%%: figures missing\n",
                    kMaxSpread * 100);
        ok = false;
    } else {
        const auto [lo, hi] = std::minmax_element(perChar.begin(), perChar.end());
        const double spread = *hi / *lo - 1;
        const bool pass = spread <= kMaxSpread;
        std::printf("%s  flat sums' time per character within %.0f%% from 1,000 to 100,000 "
                    "terms (%.3f to %.3f ns/char, spread %.1f%%)\n",
                    pass ? "PASS" : "FAIL", kMaxSpread * 100, *lo, *hi, spread * 100);
        ok &= pass;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    const std::vector<Expression> list = expressions();
    if (!sameResults(list))
        return 1;
    registerAll(list);
    FastestCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    return report(list, collector.fastestTimes) ? 0 : 1;
}
