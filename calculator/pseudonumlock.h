#pragma once
// The pseudo-NumLock keypad: the right-hand letters typed as the digits and operators of a
// keypad. A plain function of the key.

namespace kalnor {

// The character a typed key becomes ("j" -> "1", "m" -> "0", "0" -> "*"); any other key is
// returned unchanged.
short PseudoNumLock(short keyAscii);

} // namespace kalnor
