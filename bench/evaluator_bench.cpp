// One-shot evaluation speed: kalnor's evaluator (set Text, read Value once) against muparser
// (SetExpr + Eval on a reused parser) on the same expressions, and on flat sums of 1,000 to
// 100,000 terms against the limit: the same text read with std::from_chars one term at a time,
// which is the least any evaluator that reads the numbers must spend. After Google Benchmark's
// own table it prints the fastest CPU times of the repetitions and their ratios (interference
// from the rest of the machine only ever slows a repetition down, so the fastest is the steadiest
// figure; the repetitions of all benchmarks are interleaved at random), then checks the required
// figures and exits with 1 when one is missed:
//   - kalnor at least kRequiredRatio times faster than muparser on every expression;
//   - kalnor's time per byte of every flat sum within kMaxOverLimit times the limit's.
// Google Benchmark's flags (--benchmark_filter, ...) pass through; a filtered-out figure is
// reported as missing and fails its check.
#include "evaluator/evaluator.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kRequiredRatio = 60;
constexpr double kMaxOverLimit = 1.2;
// Many short repetitions, interleaved at random with those of the other benchmarks, so that a
// quiet moment of the machine reaches every benchmark.
constexpr int kRepetitions = 30;
constexpr double kMinTime = 0.03; // seconds per repetition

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

// The limit: a flat sum's terms read with std::from_chars and added up, one "+" skipped after
// each. text is the formula without its "=".
double fromCharsSum(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    double sum = 0;
    for (;;) {
        double term = 0;
        p = std::from_chars(p, end, term).ptr;
        sum += term;
        if (p >= end)
            return sum;
        ++p;
    }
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
        if (x.terms > 0 && fromCharsSum(x.kalnor) != v.number()) {
            std::fprintf(stderr, "evaluator_bench: \"%s\": kalnor %.17g, the limit %.17g\n",
                         x.label.c_str(), v.number(), fromCharsSum(x.kalnor));
            ok = false;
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

template <class Body> void registerOne(const std::string& name, Body body) {
    benchmark::RegisterBenchmark(name.c_str(), body)
        ->Unit(benchmark::kNanosecond)
        ->MinTime(kMinTime)
        ->Repetitions(kRepetitions)
        ->ComputeStatistics("min", fastest)
        ->ReportAggregatesOnly(true);
}

void registerAll(const std::vector<Expression>& list) {
    for (const Expression& x : list) {
        const std::string text = "=" + x.kalnor;
        registerOne("kalnor/" + x.label, [text](benchmark::State& state) {
            kalnor::Evaluator e;
            for (auto _ : state) {
                e.Text = text;
                benchmark::DoNotOptimize(e.Value());
            }
        });
        if (x.terms > 0) {
            registerOne("limit/" + x.label, [text](benchmark::State& state) {
                for (auto _ : state)
                    benchmark::DoNotOptimize(fromCharsSum(std::string_view(text).substr(1)));
            });
        }
        if (!x.peer)
            continue;
        const std::string peerText = *x.peer;
        registerOne("muparser/" + x.label, [peerText](benchmark::State& state) {
            mu::Parser p = makePeer();
            for (auto _ : state) {
                p.SetExpr(peerText);
                benchmark::DoNotOptimize(p.Eval());
            }
        });
    }
}

// Prints the comparison and the checks; false when a required figure is missed.
bool report(const std::vector<Expression>& list,
            const std::map<std::string, double>& fastestTimes) {
    bool ok = true;
    std::printf("\nOne-shot evaluation, fastest CPU time of %d runs\n", kRepetitions);
    std::printf("%-28s %8s %14s %14s %10s\n", "expression", "bytes", "kalnor ns", "muparser ns",
                "ratio");
    double leastRatio = INFINITY;
    std::string leastLabel;
    bool ratioMissing = false;
    for (const Expression& x : list) {
        const std::optional<double> k = find(fastestTimes, "kalnor/" + x.label);
        const std::optional<double> m =
            x.peer ? find(fastestTimes, "muparser/" + x.label) : std::nullopt;
        char kText[32] = "missing", mText[32] = "n/a", rText[32] = "-";
        if (k)
            std::snprintf(kText, sizeof kText, "%.1f", *k);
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
        std::printf("%-28s %8zu %14s %14s %10s\n", x.label.c_str(), x.kalnor.size() + 1, kText,
                    mText, rText);
    }
    std::printf("muparser n/a: it refuses expressions of %d characters or more.\n\n",
                mu::MaxLenExpression);

    std::printf("Flat sums against the limit (std::from_chars per term), ns per byte\n");
    std::printf("%-28s %8s %14s %14s %10s\n", "expression", "bytes", "kalnor", "limit", "ratio");
    double worstOverLimit = 0;
    std::string worstLabel;
    bool limitMissing = false;
    for (const Expression& x : list) {
        if (x.terms == 0)
            continue;
        const double bytes = static_cast<double>(x.kalnor.size() + 1); // with the "="
        const std::optional<double> k = find(fastestTimes, "kalnor/" + x.label);
        const std::optional<double> l = find(fastestTimes, "limit/" + x.label);
        char kText[32] = "missing", lText[32] = "missing", rText[32] = "-";
        if (k)
            std::snprintf(kText, sizeof kText, "%.3f", *k / bytes);
        if (l)
            std::snprintf(lText, sizeof lText, "%.3f", *l / bytes);
        if (k && l) {
            const double over = *k / *l;
            std::snprintf(rText, sizeof rText, "%.2fx", over);
            if (over > worstOverLimit) {
                worstOverLimit = over;
                worstLabel = x.label;
            }
        } else {
            limitMissing = true;
        }
        std::printf("%-28s %8.0f %14s %14s %10s\n", x.label.c_str(), bytes, kText, lText, rText);
    }
    std::printf("\n");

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
    if (limitMissing || worstLabel.empty()) {
        std::printf("FAIL  flat sums within %.1fx of the limit per byte: figures missing\n",
                    kMaxOverLimit);
        ok = false;
    } else {
        const bool pass = worstOverLimit <= kMaxOverLimit;
        std::printf("%s  flat sums within %.1fx of the limit per byte at every size "
                    "(most %.2fx, on \"%s\")\n",
                    pass ? "PASS" : "FAIL", kMaxOverLimit, worstOverLimit, worstLabel.c_str());
        ok &= pass;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Interleaving comes first, so that a flag given on the command line still overrides it.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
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
