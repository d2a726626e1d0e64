/*
 * Compares what PseudoNumLock returns for typed characters with a table, including ones such as
 * 'a' and '(' that must come back unchanged.
 */
#include "calculator/pseudonumlock.h"

#include <gtest/gtest.h>

#include <utility>

namespace kalnor {
namespace {

TEST(PseudoNumLock, RightHandLettersAsAKeypad) {
    // The zero sits on 'm' in both cases, because '0' itself becomes '*'.
    const std::pair<char, char> rows[] = {
        {'j', '1'}, {'K', '2'}, {'l', '3'}, {'u', '4'}, {'I', '5'}, {'o', '6'},
        {'7', '7'}, {'m', '0'}, {'M', '0'}, {'0', '*'}, {'p', '-'}, {';', '+'},
        {'>', '.'}, {'?', '/'}, {'a', 'a'}, {'1', '1'}, {'(', '('},
    };
    for (const auto& [typed, becomes] : rows) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(PseudoNumLock(typed), becomes);
    }
}

} // namespace
} // namespace kalnor
