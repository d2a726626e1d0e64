// Test main for widget tests: Qt's offscreen platform unless a display is chosen, and Qt's own
// texts in Japanese as in the program.
#include "platform/desktop/translations.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Wine keeps the QT_* variables of a test's environment from the program: tests/windows/
    // wine-run passes them as KALNOR_WINE_QT_*, named back here before Qt reads them.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString renamed = QStringLiteral("KALNOR_WINE_");
    for (const QString& name : env.keys()) {
        if (name.startsWith(renamed))
            qputenv(name.mid(renamed.size()).toLocal8Bit(), env.value(name).toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kalnor::platform::InstallQtJapanese(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
