#include "support/temphome.h"

#include "support/baseline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The run's home, made before the application exists and removed with
// everything in it when the run ends.
QTemporaryDir& RunHome() {
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillex-test-XXXXXX"));
    return home;
}

QString HomePath() {
    return RunHome().path();
}

QString ConfigPath() {
    return HomePath() + QStringLiteral("/.config");
}

QString TempPath() {
    return HomePath() + QStringLiteral("/tmp");
}

struct Variable {
    const char* name;
    QString (*value)();
};

const Variable kVariables[] = {
    {"HOME", &HomePath},
    {"XDG_CONFIG_HOME", &ConfigPath},
    {"TMPDIR", &TempPath},
};

void SetRunVariables() {
    for (const Variable& variable : kVariables) {
        qputenv(variable.name, QFile::encodeName(variable.value()));
    }
}

[[maybe_unused]] const bool registered = baseline::AddSetup(&SetRunVariables);

}  // namespace

void TempHomeTest::SetUp() {
    ASSERT_TRUE(RunHome().isValid());
    // What the test before left goes; a thread of the web engine that still
    // writes below the folder may keep a file of its own there.
    QDir(root()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(configHome()));
    ASSERT_TRUE(QDir().mkpath(tempFolder()));
}

void TempHomeTest::TearDown() {
    // Put back only what the test itself changed: setenv reallocates the
    // environment under the threads that may be reading it.
    for (const Variable& variable : kVariables) {
        const QByteArray value = QFile::encodeName(variable.value());
        if (qgetenv(variable.name) != value) {
            qputenv(variable.name, value);
        }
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

QString TempHomeTest::root() {
    return HomePath();
}

QString TempHomeTest::configHome() {
    return ConfigPath();
}

QString TempHomeTest::tempFolder() {
    return TempPath();
}

QString TempHomeTest::writeFile(const QString& relativePath, const QByteArray& contents) {
    const QString path = root() + u'/' + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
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
