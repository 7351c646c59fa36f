/*
 * Keeps one running instance per settings folder. A start-up lock file is taken without waiting,
 * and a local socket in the same folder lets a running instance receive paths. A starting instance
 * sends its path with HandOff and waits for "OK\n". Listen fails when another instance already
 * answers on the socket. Each connection carries one UTF-8 line. It is answered "OK\n" only when
 * the receiver accepts the path; otherwise it is aborted, and the sender reports failure.
 */
#include "app/singleinstance.h"

#include "framework/klog.h"
#include "platform/filelock.h"
#include "platform/paths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>

namespace {

// A path longer than this is no script path; the reader stops there.
constexpr qint64 kMaxHandOffBytes = 64 * 1024;
constexpr char kAnswer[] = "OK\n";

}  // namespace

CSingleInstance::CSingleInstance(QString settingsFolder) : m_folder(std::move(settingsFolder)) {
    connect(&m_server, &QLocalServer::newConnection, this, &CSingleInstance::onConnection);
}

CSingleInstance::~CSingleInstance() {
    // The start-up lock is held at most as long as this object.
    ReleaseStartupLock();
}

QString CSingleInstance::LockFilePath() const {
    return PathJoin(m_folder, u"Quillex.lock");
}

QString CSingleInstance::SocketPath() const {
    return PathJoin(m_folder, u"Quillex.socket");
}

bool CSingleInstance::AcquireStartupLock() {
    if (HoldsStartupLock()) {
        return true;
    }
    // A zero wait makes the attempt fail at once when another process holds the lock.
    auto lock = std::make_unique<CFileLock>(LockFilePath(), std::chrono::milliseconds(0));
    if (!lock->IsHeld()) {
        m_error =
            lock->WasBusy() ? QStringLiteral("another instance is starting") : lock->ErrorText();
        return false;
    }
    // The lock is kept only on success; a later call while holding it returns true without locking
    // again.
    m_lock = std::move(lock);
    return true;
}

void CSingleInstance::ReleaseStartupLock() {
    m_lock.reset();
}

bool CSingleInstance::HoldsStartupLock() const {
    return m_lock != nullptr;
}

bool CSingleInstance::Listen(std::function<bool(const QString&)> receiver) {
    // The receiver is stored even when listening fails below.
    m_receiver = std::move(receiver);
    QLocalSocket probe;
    probe.connectToServer(SocketPath());
    // The probe waits up to 1000 ms; any instance that accepts the connection counts as listening.
    if (probe.waitForConnected(1000)) {
        // An earlier instance already takes the hand-offs.
        m_error = QStringLiteral("another instance listens");
        return false;
    }
    // Nobody answers: whatever socket file is left belongs to an ended instance.
    QLocalServer::removeServer(SocketPath());
    // Connections are limited to the same user as this process.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(SocketPath())) {
        m_error = m_server.errorString();
        return false;
    }
    return true;
}

void CSingleInstance::onConnection() {
    // All pending connections are taken. Each socket deletes itself after disconnecting.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // Without a complete line, it waits for more data, but aborts once over 64 KiB is
            // buffered.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxHandOffBytes) {
                    kWarningLog(u"CSingleInstance: hand-off refused, the path is too long.\n");
                    socket->abort();
                }
                return;
            }
            // A line cut at the limit would hand over another path: refuse it.
            const QByteArray line = socket->readLine(kMaxHandOffBytes);
            if (!line.endsWith('\n')) {
                kWarningLog(u"CSingleInstance: hand-off refused, the path is too long.\n");
                socket->abort();
                return;
            }
            // chopped(1) removes only the final "\n".
            const QString path = QString::fromUtf8(line.chopped(1));
            // A sender that gave up waiting runs the script itself.
            if (socket->state() != QLocalSocket::ConnectedState) {
                kWarningLog(u"CSingleInstance: the sender of %s left before the answer.\n", path);
                return;
            }
            // Without a receiver, or when it refuses, the socket is aborted with no answer, so the
            // sender reports failure.
            if (!m_receiver || !m_receiver(path)) {
                kWarningLog(u"CSingleInstance: hand-off of %s not taken.\n", path);
                socket->abort();
                return;
            }
            // The sender accepts exactly these three bytes.
            socket->write(kAnswer);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

bool CSingleInstance::HandOff(const QString& path, int timeoutMs) {
    // A path containing a line break is refused before any connection is made.
    if (path.contains(u'\n')) {
        m_error = QStringLiteral("a path with a line break cannot be handed over");
        return false;
    }
    // The deadline starts before connecting, so the time spent connecting counts against the write
    // and the answer.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(timeoutMs)) {
        m_error = socket.errorString();
        return false;
    }
    socket.write(path.toUtf8() + '\n');
    // A negative timeout makes the deadline never expire; remainingTime is then -1, which the
    // waits take as no limit.
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
        m_error = socket.errorString();
        return false;
    }
    QByteArray answer;
    // Reading stops at a line break, at the deadline, or when no more data arrives in time.
    while (!answer.endsWith('\n') && !deadline.hasExpired() &&
           socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        answer += socket.readAll();
    }
    // Anything but exactly "OK\n" is a failure, including extra bytes or a connection closed
    // without an answer.
    if (answer != kAnswer) {
        m_error = QStringLiteral("the running instance did not answer");
        socket.abort();
        return false;
    }
    return true;
}
