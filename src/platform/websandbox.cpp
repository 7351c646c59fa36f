/*
 * Disables the web engine sandbox by environment variable under root.
 */
#include "platform/websandbox.h"

#include <QtGlobal>

#include <unistd.h>

bool TurnOffWebSandboxForRoot() {
    if (::geteuid() != 0) {
        return false;
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}
