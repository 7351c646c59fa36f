#pragma once

// Where the program keeps its files on Linux, and the path tests that stand in
// for the drive-letter checks of the original platform.

#include "framework/kpath.h"

#include <QString>
#include <QStringView>

// The desktop's base folders: the variable when it holds an absolute path,
// else the default under the home folder (a relative value is ignored, as
// the XDG base directory rules ask). Not created here.
// $XDG_CONFIG_HOME, else ~/.config.
QString XdgConfigHome();
// $XDG_DATA_HOME, else ~/.local/share.
QString XdgDataHome();

// The per-user application data folder: XdgConfigHome() followed by
// "/Zorvic/QVX". Not created here.
QString AppDataFolder();

// True for an absolute path, and for any text that does not begin with a URL
// scheme ("http:", "ftp:", "curl:" ...). A one-letter prefix such as "c:" is a
// drive of a file written on Windows, not a scheme.
bool IsLocalPath(QStringView path);

// Whether the path is a pipe, a socket or a device (the "/dev/fd/63" of a
// shell's "<(...)" among them): its bytes are gone once read, so it can be
// read only once.
bool IsReadOnce(const QString& path);
