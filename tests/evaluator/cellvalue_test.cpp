/*
 * Checks how a CellValue converts to text and number, and that its kinds stay distinct when
 * compared.
 */
#include "evaluator/cellvalue.h"

#include <gtest/gtest.h>

namespace kalnor {
namespace {

TEST(CellValue, ConvertsToTextAndNumber) {
    struct Case {
        CellValue value;
        const char* text;
        double number;
    };
    // The sum 0.1 + 0.2 is slightly above 0.3 as a double: its text is rounded to "0.3", but
    // toNumber must keep the exact double.
    const Case cases[] = {
        {CellValue::Empty(), "", 0},
        {CellValue::Undefined(), "", 0},
        {CellValue::Number(0.1 + 0.2), "0.3", 0.1 + 0.2},
        {CellValue::Number(-1e20), "-1E+20", -1e20},
        {CellValue::Text("12.5abc"), "12.5abc", 12.5},
        {CellValue::Text("abc"), "abc", 0},
        {CellValue::Text("&H1F"), "&H1F", 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.toText(), c.text) << c.text;
        EXPECT_EQ(c.value.toNumber(), c.number) << c.text;
    }
}

TEST(CellValue, KindsAreDistinct) {
    // A default-constructed value is Empty. Empty and Undefined both convert to "" and 0, yet must
    // compare unequal.
    const CellValue empty, undefined = CellValue::Undefined(), zero = CellValue::Number(0),
                           blank = CellValue::Text("");
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty, CellValue::Empty());
    EXPECT_NE(empty, undefined);
    EXPECT_NE(zero, empty);
    EXPECT_NE(blank, empty);
    EXPECT_EQ(CellValue::Number(2).kind(), CellValue::Kind::Number);
}

} // namespace
} // namespace kalnor
