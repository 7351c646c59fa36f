#include "support/fakeftpserver.h"

#include "support/sanitizedbuild.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
constexpr int kStartLimitMs = 20000;
}

FakeFtpServer::FakeFtpServer(const QString& folder, const QString& user, const QString& password) {
    QStringList arguments{QStringLiteral("-m"), QStringLiteral("pyftpdlib"),
                          QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("-p"), QStringLiteral("0"),
                          QStringLiteral("-d"), folder};
    // Without a user neither -u nor -P is passed, and `password` is ignored.
    if (!user.isEmpty()) {
        arguments << QStringLiteral("-u") << user << QStringLiteral("-P") << password;
    }
    // pyftpdlib comes from Debian's packages, which serve Debian's Python.
    const QString debianPython = QStringLiteral("/usr/bin/python3");
    // Debian's interpreter is preferred when present; otherwise "python3" is looked up on the
    // PATH.
    if (!m_process.Start(QFileInfo::exists(debianPython) ? debianPython : QStringLiteral("python3"),
                         arguments, ChildProcess::Output::Captured)) {
        m_output = m_process.ErrorText();
        return;
    }
    // pyftpdlib announces ">>> starting FTP server on 127.0.0.1:PORT, pid=...".
    static const QRegularExpression announcement(QStringLiteral(R"(on 127\.0\.0\.1:(\d+))"));
    // The bound is stretched in the sanitized builds by scaledWait.
    const QDeadlineTimer deadline(scaledWait(kStartLimitMs));
    // The pattern is matched against all output gathered so far, not just the latest read, so an
    // announcement split across two reads is still found.
    while (!deadline.hasExpired()) {
        const QByteArray output = m_process.Read(deadline);
        if (output.isEmpty()) {
            break;  // the server ended or stayed silent
        }
        m_output += QString::fromUtf8(output);
        const QRegularExpressionMatch match = announcement.match(m_output);
        if (match.hasMatch()) {
            // "-p 0" lets the system pick a free port, so the announcement is the only place the
            // real port is known.
            m_port = match.captured(1).toInt();
            return;
        }
    }
}

QString FakeFtpServer::BaseUrl() const {
    return QStringLiteral("ftp://127.0.0.1:") + QString::number(m_port);
}
