#include "framework/loggableaction.h"

#include "framework/klog.h"

#include <algorithm>

namespace {

// A command whose argument holds a password, and how many "/" stand before
// the password in it.
struct SecretField {
    QStringView command;
    int slashesBefore;
};

constexpr SecretField kSecretFields[] = {
    {u"login=", 1},
    {u"newserver=", 5},
};

// Where the password of the command's first occurrence begins, or -1 when
// the text holds no such password. A later occurrence cannot begin its
// password earlier.
qsizetype passwordStart(const QString& action, const SecretField& field) {
    qsizetype at = action.indexOf(field.command, 0, Qt::CaseInsensitive);
    if (at < 0) {
        return -1;
    }
    at += field.command.size();
    for (int slash = 0; slash < field.slashesBefore; ++slash) {
        at = action.indexOf(u'/', at);
        if (at < 0) {
            return -1;
        }
        ++at;
    }
    return at;
}

}  // namespace

QString LoggableAction(const QString& action) {
    qsizetype secret = action.size();
    for (const SecretField& field : kSecretFields) {
        const qsizetype start = passwordStart(action, field);
        if (start >= 0) {
            secret = std::min(secret, start);
        }
    }
    // A password may hold any character ("/", "|" and "," included), so
    // all that follows its start is masked.
    return secret < action.size() ? action.left(secret) + kSecretMask.toString() : action;
}
