#pragma once

// A folder whose writes or syncs wait, as on a slow network share, until
// the test lets them go: a FUSE file system (Debian's python3-fusepy, the
// script heldfolder.py) mounted over the folder, passing every operation
// through to a folder of its own. Mounting needs root: when it cannot
// mount, IsMounted() is false and SkipReason() says why. The folder is
// unmounted when the object goes, whatever the test did; an operation still
// held then goes on.

#include "support/childprocess.h"

#include <QString>
#include <QTemporaryDir>

class HeldFolder {
public:
    enum class Operation { Writes, Syncs };

    // Mounts over the folder, which is created when missing. An operation
    // waits `limitMs` at most, so that a test whose program never lets it
    // go fails rather than hangs.
    HeldFolder(const QString& folder, int limitMs);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    bool IsMounted() const { return m_mounted; }
    QString SkipReason() const { return m_reason; }

    // From now on each of these operations waits until Release().
    bool Hold(Operation operation);
    // Whether an operation waits now.
    bool IsHolding() const;
    // Lets every waiting operation go, and those to come.
    void Release();

private:
    QString controlFile(const QString& name) const;

    QString m_folder;
    QTemporaryDir m_backing;
    QTemporaryDir m_control;
    ChildProcess m_process;
    QString m_reason;
    bool m_mounted = false;
};
