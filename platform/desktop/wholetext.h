#pragma once
// A one-line box that shows its whole text however wide it is: while the text is wider than the
// box, the box draws it in the largest smaller size of its own font that fits, so that no part of
// it (a minus sign, an exponent) scrolls out of sight; a text that fits is drawn in the box's own
// font. Only the drawing changes: the text, its copy and what a screen reader hears stay whole.
class QLineEdit;

namespace kalnor::platform {

// From now on, for as long as the box lives; its font then is the one it shows a text that fits
// in (a font set later becomes that one).
void ShowTextWhole(QLineEdit* box);

} // namespace kalnor::platform
