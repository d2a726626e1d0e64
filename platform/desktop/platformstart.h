#pragma once
// Qt ends a program whose platform plug-in cannot start (none installed for QT_QPA_PLATFORM, no
// display to connect to) with a few lines in English and abort(). While a PlatformStart lives,
// such an end says so in one line in Japanese on stderr and exits with a failure status instead;
// what Qt said meanwhile is held back, and passed on as it was once the start has succeeded.
#include <QtGlobal>

namespace kalnor::platform {

class PlatformStart {
public:
    PlatformStart();  // before the application object is made
    ~PlatformStart(); // once it is: Qt's messages go where they went before
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;

private:
    QtMessageHandler previous_;
};

} // namespace kalnor::platform
