#pragma once

// An exclusive flock on a lock file, held from construction until the object
// goes: it keeps other processes of the same user (another instance) out of
// the work it guards. The file is created when missing and never removed, so
// that every process locks the same file.

#include <QString>

#include <chrono>

class CFileLock {
public:
    // Tries to take the lock for up to `wait` (at once only, for zero).
    CFileLock(const QString& path, std::chrono::milliseconds wait);
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    bool IsHeld() const { return m_fd >= 0; }
    // Another process held the lock for the whole wait.
    bool WasBusy() const { return m_busy; }
    // Why the lock is not held; empty when it is.
    const QString& ErrorText() const { return m_error; }
    void Release();

private:
    int m_fd = -1;
    bool m_busy = false;
    QString m_error;
};
