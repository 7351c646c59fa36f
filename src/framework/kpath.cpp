/*
 * Gives the temporary folder, falling back to /tmp, and joins two path pieces with exactly one
 * slash.
 */
#include "framework/kpath.h"

#include <QStandardPaths>

QString TempFolder() {
    // Qt gives no folder when $TMPDIR names one that does not exist.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return folder.isEmpty() ? QStringLiteral("/tmp") : folder;
}

QString PathJoin(QStringView folder, QStringView name) {
    // Stops at one character so that a root of "//" stays "/", and ("//", "a") gives "/a".
    while (folder.size() > 1 && folder.endsWith(u'/')) {
        folder.chop(1);
    }
    while (name.startsWith(u'/')) {
        name = name.sliced(1);
    }
    if (folder.isEmpty()) {
        return name.toString();
    }
    if (name.isEmpty()) {
        return folder.toString();
    }
    return folder == u"/" ? u'/' + name.toString() : folder.toString() + u'/' + name.toString();
}
