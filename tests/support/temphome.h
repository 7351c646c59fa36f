#pragma once

// Gives each test an empty HOME, XDG_CONFIG_HOME and TMPDIR, so nothing a
// test writes reaches the user's files or another test. The variables are
// set once for the whole run, before the application and any of its threads
// exist: setenv while the web engine's threads read the environment races
// with them. Each test empties the run's home folder instead.

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

class TempHomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary root; HOME is this folder itself.
    static QString root();
    static QString configHome();
    static QString tempFolder();
    // Writes a file below the root (folders created) and returns its path.
    static QString writeFile(const QString& relativePath, const QByteArray& contents);
    static QByteArray readFile(const QString& path);
    // The variable's value, or nothing when it is not set.
    static std::optional<QByteArray> environmentValue(const char* name);
    // Sets the variable, or unsets it for nothing.
    static void setEnvironmentValue(const char* name, const std::optional<QByteArray>& value);
};
