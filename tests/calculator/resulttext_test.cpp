// The result box's text for a value, plain and grouped by three, and a shown text made plain.
#include "calculator/resulttext.h"

#include <gtest/gtest.h>

namespace {

TEST(ResultText, PlainOrGroupedUpTo1E10) {
    const struct {
        double v;
        bool grouped;
        const char* shown;
    } rows[] = {
        {1234.5, false, "1234.5"},
        {1e21, false, "1E+21"},
        {1234, true, "1,234"},
        {1234.5, true, "1,234.5"},
        {0.5, true, ".5"},
        {-1234567, true, "-1,234,567"},
        {0, true, ""}, // a whole number loses the point: nothing is left
        {1.0 / 3, true, ".333333"},
        {2.0000001, true, "2."}, // rounded to six decimals, not whole: the point stays
        {1E10, true, "10,000,000,000"},
        {1E10 + 0.5, true, "10000000000.5"}, // just above: plain
        {12345678901, true, "12345678901"},
        {1e21, true, "1E+21"},
        {-1e20, true, "-100,000,000,000,000,000,000"}, // any negative value is grouped
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.v << (r.grouped ? " grouped" : " plain"));
        EXPECT_EQ(kalnor::ResultText(r.v, r.grouped), QString::fromUtf8(r.shown));
    }
}

TEST(PlainResultText, TheGroupedFormBecomesPlainAnythingElseStays) {
    const struct {
        const char* shown;
        double v;
        const char* plain;
    } rows[] = {
        {"1,234.5", 1234.5, "1234.5"},
        {"-1,234,567", -1234567, "-1234567"},
        {".5", 0.5, "0.5"},
        {"", 0, "0"},                              // grouped 0
        {".333333", 1.0 / 3, "0.333333333333333"}, // the plain form's 15 digits, not the six shown
        {"1234.5", 1234.5, "1234.5"},              // plain already (typing shows the plain form)
        {"1E+21", 1e21, "1E+21"},
        {"Error", 0, "Error"}, // an error is no value
        {"Error       ", 1, "Error       "},
        {"1,234", 99, "1,234"}, // not this value's text: left as shown
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.shown);
        EXPECT_EQ(kalnor::PlainResultText(QString::fromUtf8(r.shown), r.v),
                  QString::fromUtf8(r.plain));
    }
}

} // namespace
