#pragma once
// Qt's own texts (the context menus of the text boxes, the calendar, the message box's buttons) in
// Japanese, like the rest of the program, whatever the user's locale.
class QCoreApplication;

namespace kalnor::platform {

// Loads Qt's Japanese translation into the application. False when it is not installed (Debian
// package qt6-translations-l10n); Qt's English texts stay then.
bool InstallQtJapanese(QCoreApplication& app);

} // namespace kalnor::platform
