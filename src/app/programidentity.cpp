#include "app/programidentity.h"

#include "framework/kformat.h"
#include "platform/filetypes.h"
#include "platform/paths.h"
#include "settings/buildstamp.h"

#include <QGuiApplication>

void SetApplicationIdentity() {
    QCoreApplication::setApplicationName(QString::fromUtf16(kApplicationName));
    QCoreApplication::setApplicationVersion(ProductVersion());
    QCoreApplication::setOrganizationName(QString::fromUtf16(kOrganizationName));
    QGuiApplication::setDesktopFileName(DesktopEntryId());
}

std::optional<QString> AnswerWithoutStarting(const QStringList& arguments) {
    if (arguments.contains(u"--version")) {
        return kFormat(u"quillex %s\n", GetVersionString(false));
    }
    if (arguments.contains(u"--help")) {
        return kFormat(
            u"Usage: quillex [WORLD-VIEW.zwv | SCRIPT.curl]\n"
            u"The desktop console of the Velnix network performance-management system.\n"
            u"\n"
            u"  WORLD-VIEW.zwv  open this World View instead of the last one\n"
            u"  SCRIPT.curl     run this action script, then end: the exit status is 0\n"
            u"                  when every step succeeded, 1 when one failed\n"
            u"  --help          show this help and end\n"
            u"  --version       show the version and end\n"
            u"\n"
            u"Settings, the log Quillex.log and the debug-flag file Quillex.dbg live in\n"
            u"%s.\n",
            AppDataFolder());
    }
    return std::nullopt;
}
