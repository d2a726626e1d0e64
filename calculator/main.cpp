// kalnor: the program starts by loading its main window.
#include "calculator/form1.h"
#include "platform/fonts.h"
#include "platform/qtwindowsystem.h"

#include <QApplication>
#include <QFont>

#include <cstdlib>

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

} // namespace

int main(int argc, char** argv) {
    PreferX11OnWayland();
    PaintWithoutSharedMemory();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalnor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.kalnor.kalnor"));
    // The program stays resident in the notification area when its window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    kalnor::platform::InstallFontSubstitutions();
    // Menus, tooltips and the message box are Japanese: draw them in the Gothic face, so that no
    // Latin default font is loaded only to fall back from it.
    QApplication::setFont(QFont(kalnor::platform::kGothic, 9));

    kalnor::platform::QtWindowSystem ws;
    kalnor::Form1 form(ws, kalnor::platform::SystemClock());
    if (!form.Form_Load())
        return 0;
    // The end of the desktop session writes the settings and ends at once.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     &kalnor::Form1::SessionEnding);
    return app.exec();
}
