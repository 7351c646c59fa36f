/*
 * Reads files built into the program's Qt resources under ":/shipped/", giving empty bytes for any
 * that cannot be opened, and bundles the desktop entry, MIME package and icon.
 */
#include "resources/shippedfiles.h"

#include <QFile>

QByteArray ShippedFile(const QString& path) {
    QFile file(QStringLiteral(":/shipped/") + path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

CDesktopFiles ShippedDesktopFiles() {
    return {QString::fromUtf8(ShippedFile(QStringLiteral("desktop/zorvic-quillex.desktop.in"))),
            ShippedFile(QStringLiteral("desktop/zorvic-quillex.xml")),
            ShippedFile(QStringLiteral("desktop/zorvic-quillex.svg"))};
}
