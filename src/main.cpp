#include "app/firstpaintprobe.h"
#include "app/programidentity.h"
#include "app/theapp.h"
#include "framework/klog.h"
#include "framework/kmemory.h"
#include "platform/pkcs11module.h"
#include "platform/websandbox.h"
#include "platform/webschemes.h"

#include <QApplication>

#include <clocale>
#include <cstdio>

int main(int argc, char* argv[]) {
    // Asked about the program, it answers without a window (or a display).
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (const std::optional<QString> answer = AnswerWithoutStarting(arguments)) {
        std::fputs(answer->toLocal8Bit().constData(), stdout);
        return 0;
    }

    kSetUpAllocator();
    // The web engine takes its schemes, context sharing and sandbox setting
    // before the QApplication exists.
    RegisterWebSchemes();
    const bool runningAsRoot = TurnOffWebSandboxForRoot();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    SetApplicationIdentity();
    QApplication application(argc, argv);
    // Number formatting and parsing must never depend on the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    CFirstPaintProbe::InstallIfAsked();
    int result = 0;
    {
        CTheApp app;
        if (runningAsRoot) {
            kWarningLog(u"Running as root: the web engine's sandbox is off.\n");
        }
        if (app.InitInstance(QApplication::arguments().mid(1))) {
            QApplication::exec();
        }
        result = app.ExitInstance();
    }
    // Once every worker has stopped, and before the modules' own statics go.
    CPkcs11Module::FinalizeAll();
    return result;
}
