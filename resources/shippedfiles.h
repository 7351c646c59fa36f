#pragma once

// The files the program ships beside its binary (cmake/QuillexInstall.cmake
// installs them) and also carries inside: the licence notices, and the
// desktop entry, MIME package and icon that a program run where it was built
// registers for its user.

#include "platform/filetypes.h"

#include <QByteArray>
#include <QString>

// The file's bytes, by its path under resources/ ("NOTICE",
// "desktop/zorvic-quillex.xml"); empty for a file the program does not carry.
QByteArray ShippedFile(const QString& path);

CDesktopFiles ShippedDesktopFiles();
