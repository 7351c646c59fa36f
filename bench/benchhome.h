#pragma once

// A home of the benchmark's own for the program it starts, so that the
// program reads and writes no user settings.

#include <QFile>
#include <QString>

inline void UseOwnHome(const QString& home) {
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("TMPDIR", QFile::encodeName(home));
}
