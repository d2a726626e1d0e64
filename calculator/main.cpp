// kalnor: the program starts by loading its main window.
#include "calculator/form1.h"
#include "kalnor/buildinfo.h"
#include "platform/desktop/fonts.h"
#include "platform/desktop/platformstart.h"
#include "platform/desktop/qtwindowsystem.h"
#include "platform/desktop/translations.h"
#include "platform/os/endsignals.h"
#include "platform/os/processsetup.h"
#include "platform/os/quietnotices.h"

#include <QApplication>
#include <QFont>
#include <QSessionManager>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// The session manager's "die" (the session really ends) reaches the program as the
// application's Quit event. Qt would close the windows one by one, and a resident window only
// hides: it ends as at the end of the session instead.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    std::function<void()> sessionEnds;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Quit && sessionEnds) {
            sessionEnds();
            return true;
        }
        return QApplication::event(e);
    }
};

} // namespace

int main(int argc, char** argv) {
    // First, before anything can wait: the descriptors, the end signals, the session bus.
    kalnor::platform::PrepareProcess();
    kalnor::platform::QuietRuntimeFolderNotices();
    // A platform plug-in that cannot start ends the program with one line in Japanese.
    auto platformStart = std::make_unique<kalnor::platform::PlatformStart>();
    Application app(argc, argv);
    platformStart.reset();
    // SIGTERM, SIGHUP and SIGINT, caught since the start, arrive from here on. Until the window
    // has loaded they end the program as they would uncaught: nothing is unsaved yet, and a
    // second copy's notice goes with them.
    kalnor::platform::EndSignals endSignals;
    QObject::connect(&endSignals, &kalnor::platform::EndSignals::received, &app,
                     &kalnor::platform::EndSignals::EndAsUncaught);
    kalnor::platform::InstallQtJapanese(app);
    QApplication::setApplicationName(QStringLiteral("kalnor"));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(kalnor::buildinfo::kAppId));
    QApplication::setApplicationVersion(QString::fromUtf8(kalnor::buildinfo::kVersion));
    // The program stays resident in the notification area when its window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    kalnor::platform::InstallFontSubstitutions();
    // Menus, tooltips and the message box are Japanese: draw them in the Gothic face, so that no
    // Latin default font is loaded only to fall back from it.
    QApplication::setFont(QFont(kalnor::platform::kGothic, 9));

    kalnor::platform::QtWindowSystem ws;
    kalnor::Form1 form(ws, kalnor::SettingsPlace::OfThisProgram(), kalnor::platform::SystemClock());
    if (!form.Form_Load())
        return 0;
    // The session manager saves (a checkpoint, or the first step of a logout that may still be
    // cancelled): the settings are written and the program runs on.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, &kalnor::Form1::IniWrite);
    app.sessionEnds = [&form] { form.SessionEnding(); };
    // From now on they end the program as the end of the session does: the settings written
    // first.
    QObject::disconnect(&endSignals, &kalnor::platform::EndSignals::received, &app, nullptr);
    QObject::connect(&endSignals, &kalnor::platform::EndSignals::received, &form,
                     &kalnor::Form1::SessionEnding);
    const int code = app.exec();
    app.sessionEnds = nullptr;
    return code;
}
