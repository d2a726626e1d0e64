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
#include "platform/os/summons.h"

#include <QApplication>
#include <QFont>
#include <QSessionManager>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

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

// The command line: --show or --toggle, the command handed to a running copy (the last one
// given counts); anything else is left to Qt.
std::optional<kalnor::platform::Summons> askedOnTheCommandLine(int argc, char** argv) {
    std::optional<kalnor::platform::Summons> asked;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--show") == 0)
            asked = kalnor::platform::Summons::Show;
        else if (std::strcmp(argv[i], "--toggle") == 0)
            asked = kalnor::platform::Summons::Toggle;
    }
    return asked;
}

} // namespace

int main(int argc, char** argv) {
    // First, before anything can wait: the descriptors, the end signals, the session bus.
    kalnor::platform::PrepareProcess();
    kalnor::platform::QuietRuntimeFolderNotices();
    const std::optional<kalnor::platform::Summons> asked = askedOnTheCommandLine(argc, argv);
    // The right to activate a window this start was given, before Qt takes it from the
    // environment: a running copy summoned is handed it.
    const kalnor::platform::Activation activation = kalnor::platform::ActivationOfThisStart();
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

    kalnor::platform::QtWindowSystem ws(activation);
    kalnor::Form1 form(ws, kalnor::SettingsPlace::OfThisProgram(), kalnor::platform::SystemClock());
    if (!form.Form_Load(asked))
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
