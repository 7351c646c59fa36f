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
    // Asked about the program, or given an option it does not know, it
    // answers without a window (or a display).
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const CommandLine commandLine = ReadCommandLine(arguments);
    if (const std::optional<CommandLineAnswer>& answer = commandLine.answer) {
        std::fputs(answer->text.toLocal8Bit().constData(),
                   answer->exitStatus == 0 ? stdout : stderr);
        return answer->exitStatus;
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
        app.EndsWithTheProgram();
        if (runningAsRoot) {
            kWarningLog(u"Running as root: the web engine's sandbox is off.\n");
        }
        if (app.InitInstance(commandLine.files)) {
            QApplication::exec();
        }
        result = app.ExitInstance();
    }
    // Once every worker has stopped, and before the modules' own statics go.
    CPkcs11Module::FinalizeAll();
    return result;
}
