#include "calculator/pseudonumlock.h"

namespace kalnor {

namespace {

// Applied row by row, each row seeing what the rows before left, so a typed "0" ends as "*" and a
// typed "m" as "0".
struct NumLockRow {
    short typed1, typed2, becomes;
};
constexpr NumLockRow kNumLock[] = {
    {'j', 'J', '1'}, {'k', 'K', '2'}, {'l', 'L', '3'}, {'u', 'U', '4'}, {'i', 'I', '5'},
    {'o', 'O', '6'}, {'7', '7', '7'}, {'8', '8', '8'}, {'9', '9', '9'}, {'.', '>', '.'},
    {'/', '?', '/'}, {';', '+', '+'}, {'p', 'P', '-'}, {'0', '0', '*'}, {'m', 'M', '0'},
};

} // namespace

short PseudoNumLock(short keyAscii) {
    for (const NumLockRow& row : kNumLock) {
        if (keyAscii == row.typed1 || keyAscii == row.typed2)
            keyAscii = row.becomes;
    }
    return keyAscii;
}

} // namespace kalnor
