#pragma once
// What screen readers are told where Qt's defaults mislead: a plain top-level widget is exposed as
// a "filler" rather than a frame, and an editable combo box takes its edit text as its name, so a
// history whose edit is hidden would be read by that hidden text.
class QComboBox;
class QWidget;

namespace kalnor::platform {

// The top-level widget is exposed as a frame (role Window), named by its title.
void ExposeAsFrame(QWidget* window);
// The combo box is named by its accessible name, its value is the chosen entry, and only its list
// is offered as a child (its edit stays out of reach).
void ExposeAsNamedList(QComboBox* box);

} // namespace kalnor::platform
