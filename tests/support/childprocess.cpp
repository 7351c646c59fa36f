/*
 * Runs a child program with posix_spawnp, optionally reading its standard output, and error,
 * through a pipe, and tracks its end with waitpid. All methods share m_pid, m_output, m_status and
 * m_ended. reap is the only place the exit status is collected, and IsRunning, ExitCode and
 * EndSignal each call it non-blocking first. Kill, which Start and the destructor also call, ends
 * the child and closes the pipe, so one object can start programs again and again.
 */
#include "support/childprocess.h"

#include "platform/posixspawn.h"
#include "support/sanitizedbuild.h"

#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

ChildProcess::~ChildProcess() {
    Kill();
}

bool ChildProcess::Start(const QString& program, const QStringList& arguments, Output output,
                         const QProcessEnvironment& environment) {
    // A previous child is killed and reaped, and its pipe closed, before m_pid and m_output are
    // overwritten.
    Kill();
    m_ended = false;
    m_status = 0;
    const CSpawnStrings argv(QStringList{program} + arguments);
    const CSpawnStrings envp(environment.toStringList());

    CSpawnFileActions actions;
    int pipeEnds[2] = {-1, -1};
    const bool captured = output != Output::Forwarded;
    if (captured) {
        // O_CLOEXEC keeps both pipe ends out of the program and out of other children; the dup2
        // copies on descriptors 1 and 2 do not carry the flag and so stay open in the child.
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
            m_errorText = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        posix_spawn_file_actions_adddup2(actions.get(), pipeEnds[1], STDOUT_FILENO);
        if (output == Output::Captured) {
            posix_spawn_file_actions_adddup2(actions.get(), pipeEnds[1], STDERR_FILENO);
        }
    }
    // posix_spawnp looks the program up in PATH and returns an error number instead of setting
    // errno.
    const int failure =
        posix_spawnp(&m_pid, argv.get()[0], actions.get(), nullptr, argv.get(), envp.get());
    if (captured) {
        // The parent's copy of the write end must close so that read sees end-of-file once the
        // child closes its own. On a failed start the read end still stays in m_output until the
        // next Kill closes it.
        close(pipeEnds[1]);
        m_output = pipeEnds[0];
    }
    if (failure != 0) {
        m_pid = -1;
        m_errorText = QString::fromLocal8Bit(std::strerror(failure));
        return false;
    }
    return true;
}

QByteArray ChildProcess::Read(int timeoutMs) {
    return Read(QDeadlineTimer(scaledWait(timeoutMs)));
}

QByteArray ChildProcess::Read(QDeadlineTimer deadline) {
    if (m_output < 0) {
        return {};
    }
    pollfd ready{m_output, POLLIN, 0};
    // remainingTime is -1 for a deadline that never expires, which poll takes as waiting without
    // limit. A time-out or poll error returns empty, the same as end-of-output.
    if (poll(&ready, 1, static_cast<int>(deadline.remainingTime())) <= 0) {
        return {};
    }
    char buffer[4096];
    const ssize_t count = read(m_output, buffer, sizeof buffer);
    // read returns 0 at end-of-file, which also yields an empty array.
    return count > 0 ? QByteArray(buffer, count) : QByteArray();
}

void ChildProcess::reap(bool block) {
    if (m_pid < 0 || m_ended) {
        return;
    }
    pid_t reaped = 0;
    do {
        // The call is retried when a signal interrupts it. With WNOHANG it returns 0 while the
        // child runs, leaving m_ended false.
        reaped = waitpid(m_pid, &m_status, block ? 0 : WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    // Once the child is reaped its status cannot be fetched again, so the early return above keeps
    // m_status from being overwritten.
    m_ended = reaped == m_pid;
}

bool ChildProcess::IsRunning() {
    reap(false);
    return m_pid >= 0 && !m_ended;
}

bool ChildProcess::WaitForEnd(int timeoutMs) {
    return WaitForEnd(QDeadlineTimer(scaledWait(timeoutMs)));
}

bool ChildProcess::WaitForEnd(QDeadlineTimer deadline) {
    // The wait polls every 10 ms.
    while (IsRunning() && !deadline.hasExpired()) {
        QThread::msleep(10);
    }
    return !IsRunning();
}

int ChildProcess::ExitCode() {
    reap(false);
    return m_ended && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

int ChildProcess::EndSignal() {
    reap(false);
    return m_ended && WIFSIGNALED(m_status) ? WTERMSIG(m_status) : 0;
}

void ChildProcess::Terminate() {
    if (IsRunning()) {
        kill(m_pid, SIGTERM);
    }
}

void ChildProcess::Kill() {
    if (IsRunning()) {
        // After SIGKILL the blocking reap returns once the child has ended and stores its status.
        kill(m_pid, SIGKILL);
        reap(true);
    }
    if (m_output >= 0) {
        close(m_output);
        m_output = -1;
    }
}

int RunChildProcess(const QString& program, const QStringList& arguments, QByteArray& output,
                    int timeoutMs) {
    ChildProcess child;
    if (!child.Start(program, arguments, ChildProcess::Output::StandardOutputCaptured)) {
        return -1;
    }
    const QDeadlineTimer deadline(scaledWait(timeoutMs));
    // Chunks are collected until one comes back empty, at end of output or at the deadline.
    for (QByteArray chunk; !(chunk = child.Read(deadline)).isEmpty();) {
        output += chunk;
    }
    // The output ended: the program is ending too, unless it closed its
    // standard output early or the time ran out.
    child.WaitForEnd(deadline);
    return child.ExitCode();
}
