#include "platform/os/processsetup.h"

#include "platform/os/posix/processsetupposix.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h> // nl_langinfo
#include <stdlib.h>   // setenv
#include <string>

namespace kalnor::platform {
namespace {

// On a Wayland session a window can neither place itself nor stay in front, which would lose
// the saved position and the in-front option. Run through XWayland when it is there, unless the
// user has chosen a platform.
void PreferX11OnWayland() {
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    const bool xwayland = std::getenv("DISPLAY") != nullptr;
    const bool chosen = std::getenv("QT_QPA_PLATFORM") != nullptr;
    if (wayland && xwayland && !chosen)
        setenv("QT_QPA_PLATFORM", "xcb", 0);
}

// A repaint through X shared memory waits for the server first (a round trip that wakes both of
// Qt's threads), which makes a blinking caret cost five wake-ups a second. For a window this small
// sending the pixels costs less and wakes nothing.
void PaintWithoutSharedMemory() {
    setenv("QT_XCB_NO_MITSHM", "1", 0);
}

bool setVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether the locale named (for the character classes) exists and writes UTF-8.
bool utf8Locale(const char* name) {
    if (std::setlocale(LC_CTYPE, name) == nullptr)
        return false;
    const char* codeset = nl_langinfo(CODESET);
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

// Qt writes the window's legacy title (WM_NAME, which pagers, task lists and window managers
// without EWMH read) in the character set of the environment's locale, and Qt 6.4 does not
// switch to a UTF-8 one by itself (its check of the character set never fails): with no locale
// set (C, which is ASCII) the Japanese title arrives garbled. When neither LC_ALL nor LC_CTYPE
// is set and LANG names no UTF-8 locale, the character classes alone are made UTF-8 (LANG's
// language in UTF-8, else C.UTF-8); messages, numbers, dates and sorting stay as the
// environment has them, and this program writes its numbers without the C library's locale.
void WriteTextInUtf8() {
    if (setVariable("LC_ALL") || setVariable("LC_CTYPE"))
        return;
    const char* langVariable = std::getenv("LANG");
    const std::string lang = langVariable != nullptr && *langVariable != '\0' ? langVariable : "C";
    if (!utf8Locale(lang.c_str())) {
        const std::string own = lang.substr(0, lang.find_first_of(".@")) + ".UTF-8";
        setenv("LC_CTYPE", utf8Locale(own.c_str()) ? own.c_str() : "C.UTF-8", 1);
    }
    std::setlocale(LC_CTYPE, "C"); // as the process started: Qt reads the environment itself
}

} // namespace

void PrepareProcess() {
    PreparePosixProcess();
    PreferX11OnWayland();
    PaintWithoutSharedMemory();
    WriteTextInUtf8();
}

} // namespace kalnor::platform
