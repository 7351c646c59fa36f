/*
 * Points HOME, XDG_CONFIG_HOME and TMPDIR at a fresh temporary folder for each test and puts them
 * back afterwards. SetUp records each variable's earlier value, set or not, in m_saved before
 * overwriting it. TearDown replays that record, so the two run as a pair around the test.
 */
#include "support/temphome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QByteArray kVariables[] = {"HOME", "XDG_CONFIG_HOME", "TMPDIR"};
}

void TempHomeTest::SetUp() {
    // If the temporary folder could not be made, this returns before any variable is saved or
    // changed, so TearDown has nothing to restore.
    ASSERT_TRUE(m_dir.isValid());
    for (const QByteArray& name : kVariables) {
        m_saved[name] = environmentValue(name.constData());
    }
    QDir(root()).mkpath(QStringLiteral(".config"));
    QDir(root()).mkpath(QStringLiteral("tmp"));
    qputenv("HOME", QFile::encodeName(root()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    qputenv("TMPDIR", QFile::encodeName(tempFolder()));
}

void TempHomeTest::TearDown() {
    // A variable that was unset before SetUp is unset again, not left empty.
    for (const auto& [name, value] : m_saved) {
        setEnvironmentValue(name.constData(), value);
    }
}

std::optional<QByteArray> TempHomeTest::environmentValue(const char* name) {
    return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
}

void TempHomeTest::setEnvironmentValue(const char* name, const std::optional<QByteArray>& value) {
    if (value) {
        qputenv(name, *value);
    } else {
        qunsetenv(name);
    }
}

QString TempHomeTest::configHome() const {
    return root() + QStringLiteral("/.config");
}

QString TempHomeTest::tempFolder() const {
    return root() + QStringLiteral("/tmp");
}

QString TempHomeTest::writeFile(const QString& relativePath, const QByteArray& contents) const {
    const QString path = root() + u'/' + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed open or short write is recorded without stopping the test, and the path is still
    // returned.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(contents) != contents.size()) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
    }
    return path;
}

QByteArray TempHomeTest::readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
