#pragma once

// A tiny tmpfs mounted over a folder, so that writes there meet ENOSPC the way
// they do on a full disk. Mounting needs root: when it cannot mount, IsMounted()
// is false and SkipReason() says why. The folder is unmounted when the object
// goes, whatever the test did.

#include <QString>

class FullFileSystem {
public:
    // Mounts over the folder, which is created when missing.
    explicit FullFileSystem(const QString& folder);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool IsMounted() const { return m_mounted; }
    QString SkipReason() const { return m_reason; }
    // Takes every free block but `blocksLeft`, so that a write to a new file
    // fails, or fails once it has written that many blocks; the files
    // already there stay as they are.
    bool Fill(int blocksLeft = 0);
    // Whether no block is left for a write.
    bool IsFull() const { return freeBlocks() == 0; }

private:
    // The blocks of the disk's size (the page size) still free; 0 when it
    // is not mounted.
    long long freeBlocks() const;

    QString m_folder;
    QString m_reason;
    bool m_mounted = false;
};
