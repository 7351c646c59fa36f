// The app floor's baseline: the program registers its file types and its
// desktop entry in the data folder at each start. The run points
// XDG_DATA_HOME at one folder beside the test binary, before the
// application and its threads exist, so the registration writes there once;
// later starts find the files unchanged and start no desktop database
// refresh that could still be writing when a test's home is emptied.

#include "support/baseline.h"

#include <QFile>
#include <QFileInfo>

namespace {

void ShareDataHome() {
    const QString binaryFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    qputenv("XDG_DATA_HOME", QFile::encodeName(binaryFolder + QStringLiteral("/app-xdg-data")));
}

[[maybe_unused]] const bool registered = baseline::AddSetup(&ShareDataHome);

}  // namespace
