// kalnor: the program starts by loading its main window.
#include "calculator/form1.h"
#include "platform/fonts.h"
#include "platform/qtwindowsystem.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalnor"));
    // The program stays resident in the notification area when its window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::InstallFontSubstitutions();

    platform::QtWindowSystem ws;
    kalnor::Form1 form(ws, platform::SystemClock());
    if (!form.Form_Load())
        return 0;
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     &kalnor::Form1::SessionEnding);
    return app.exec();
}
