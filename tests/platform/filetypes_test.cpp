/*
 * Tests CDesktopFileTypes, which writes a desktop entry, a MIME package and an icon under the
 * user's data home, and DesktopExecArgument, which quotes a path for an Exec line. The fixture
 * makes the temporary root the home. It unsets XDG_DATA_HOME so the data home falls back to
 * root()/.local/share. It points XDG_DATA_DIRS at a fake system share folder and sets PATH to an
 * empty folder. TearDown restores all three. Tests tell a kept file from a rewritten one by its
 * inode number, and use a full file system to check failure.
 */
#include "platform/filetypes.h"

#include "support/fullfilesystem.h"
#include "support/temphome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Returns 0 when stat fails. A changed inode number after Register means the file was replaced
// rather than left in place.
ino_t inode(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Small stand-ins for the files the program ships.
CDesktopFiles testFiles() {
    // The entry's Exec line carries the @QUILLEX_EXEC@ placeholder. As the first test's expected
    // entry shows, Register puts the quoted program path there.
    return {QStringLiteral("[Desktop Entry]\nType=Application\nName=Q\nExec=@QUILLEX_EXEC@ %f\n"),
            QByteArray("<mime-info/>\n"), QByteArray("<svg/>\n")};
}

class DesktopFileTypesTest : public TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        // Kept as std::optional, which can tell an unset variable from an empty one when TearDown
        // restores it.
        m_savedDataHome = environmentValue("XDG_DATA_HOME");
        // With this unset, the data home is root()/.local/share, the path the tests expect.
        qunsetenv("XDG_DATA_HOME");
        // The system's data folders, where an installed program's entry lies.
        m_savedDataDirs = environmentValue("XDG_DATA_DIRS");
        setEnvironmentValue("XDG_DATA_DIRS", QFile::encodeName(systemData()));
        // Keep the cache tools out of the test: only the files matter here.
        m_savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(tempFolder()));
    }
    void TearDown() override {
        qputenv("PATH", m_savedPath);
        setEnvironmentValue("XDG_DATA_HOME", m_savedDataHome);
        setEnvironmentValue("XDG_DATA_DIRS", m_savedDataDirs);
        TempHomeTest::TearDown();
    }

    QString systemData() const { return root() + QStringLiteral("/usr/share"); }
    // An entry as `cmake --install` lays it out, under the data folder.
    QString install(const QString& dataFolder) const {
        // The file name is the same one Register writes, so an installed entry and the
        // registration's own entry can occupy the same path in the user's data home.
        const QString path = dataFolder + QStringLiteral("/applications/zorvic-quillex.desktop");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile entry(path);
        // EXPECT rather than ASSERT, since ASSERT macros only work in functions that return void.
        EXPECT_TRUE(entry.open(QIODevice::WriteOnly));
        // Unlike the entry Register writes, this one has no X-Quillex-Registered-For-User line,
        // and that is how the tests tell an installed entry from a registered one.
        entry.write("[Desktop Entry]\nType=Application\nName=Q\nExec=\"/usr/bin/quillex\" %f\n");
        return path;
    }

private:
    std::optional<QByteArray> m_savedDataHome;
    std::optional<QByteArray> m_savedDataDirs;
    QByteArray m_savedPath;
};

// A program run where it was built registers itself: its entry names the
// program that runs, and comes with the MIME package and the icon.
TEST_F(DesktopFileTypesTest, WritesEntryMimePackageAndIconUnderTheDataHome) {
    CDesktopFileTypes types(QStringLiteral("/opt/quillex/bin/quillex"), testFiles());
    ASSERT_TRUE(types.Register()) << types.ErrorText().toStdString();
    const QString dataHome = root() + QStringLiteral("/.local/share");
    EXPECT_EQ(types.DesktopEntryPath(),
              dataHome + QStringLiteral("/applications/zorvic-quillex.desktop"));
    // Exec holds the path as DesktopExecArgument quotes it, and the marker line is appended at the
    // end.
    EXPECT_EQ(readFile(types.DesktopEntryPath()),
              "[Desktop Entry]\nType=Application\nName=Q\nExec=\"/opt/quillex/bin/quillex\" %f\n"
              "X-Quillex-Registered-For-User=true\n");
    EXPECT_EQ(readFile(dataHome + QStringLiteral("/mime/packages/zorvic-quillex.xml")),
              "<mime-info/>\n");
    EXPECT_EQ(
        readFile(dataHome + QStringLiteral("/icons/hicolor/scalable/apps/zorvic-quillex.svg")),
        "<svg/>\n");
    EXPECT_TRUE(CDesktopFileTypes::InstalledEntryPath().isEmpty())
        << "the registration's own entry is no installed one";
}

// An installed entry stands for the program: a registration writes no entry
// of its own that would hide it, and takes away the one it wrote before,
// whose program may be long gone. An entry installed into the user's own
// data folder is the installed one, and stays.
TEST_F(DesktopFileTypesTest, AnInstalledEntryIsNeverHidden) {
    CDesktopFileTypes fromTheBuild(QStringLiteral("/home/dev/quillex/build/src/quillex"),
                                   testFiles());
    // A registration from a build tree writes its own entry first; the later loop checks that it
    // is removed.
    ASSERT_TRUE(fromTheBuild.Register());
    ASSERT_TRUE(QFile::exists(fromTheBuild.DesktopEntryPath()));

    const QString installed = install(systemData());
    // The entry under XDG_DATA_DIRS is found as the installed one.
    EXPECT_EQ(CDesktopFileTypes::InstalledEntryPath(), installed);
    // Both the installed program's path and a build path register without an entry while an
    // installed one exists.
    for (const QString& program : {QStringLiteral("/usr/bin/quillex"),
                                   QStringLiteral("/home/dev/quillex/build/src/quillex")}) {
        CDesktopFileTypes types(program, testFiles());
        EXPECT_TRUE(types.Register()) << types.ErrorText().toStdString();
        EXPECT_FALSE(QFile::exists(types.DesktopEntryPath())) << program.toStdString();
    }

    QFile::remove(installed);
    const QString installedForTheUser = install(root() + QStringLiteral("/.local/share"));
    const QByteArray entry = readFile(installedForTheUser);
    CDesktopFileTypes types(QStringLiteral("/home/dev/quillex/build/src/quillex"), testFiles());
    EXPECT_TRUE(types.Register()) << types.ErrorText().toStdString();
    // The user-level entry has no marker line, so Register leaves it unchanged byte for byte.
    EXPECT_EQ(readFile(installedForTheUser), entry);
}

TEST_F(DesktopFileTypesTest, UnchangedFilesAreNotRewritten) {
    CDesktopFileTypes types(QStringLiteral("/opt/quillex"), testFiles());
    ASSERT_TRUE(types.Register());
    // An atomic rewrite would replace the files with new ones.
    const ino_t entry = inode(types.DesktopEntryPath());
    const ino_t package = inode(types.MimePackagePath());
    // Registering again with the same path finds equal contents and leaves both files in place.
    EXPECT_TRUE(types.Register()) << types.ErrorText().toStdString();
    EXPECT_EQ(inode(types.DesktopEntryPath()), entry);
    EXPECT_EQ(inode(types.MimePackagePath()), package);

    // A new program path changes only the Exec line. The entry at the same path gets a new inode,
    // and the MIME package keeps its own.
    CDesktopFileTypes moved(QStringLiteral("/usr/local/bin/quillex"), testFiles());
    EXPECT_TRUE(moved.Register());
    EXPECT_NE(inode(types.DesktopEntryPath()), entry);
    EXPECT_EQ(inode(types.MimePackagePath()), package);
}

TEST_F(DesktopFileTypesTest, AFullDiskKeepsTheRegisteredFilesAndSaysWhy) {
    // Mounts a small file system over the data home; when that cannot be done, the test is
    // skipped.
    FullFileSystem disk(root() + QStringLiteral("/.local/share"));
    if (!disk.IsMounted()) {
        GTEST_SKIP() << disk.SkipReason().toStdString();
    }
    CDesktopFileTypes types(QStringLiteral("/opt/quillex"), testFiles());
    ASSERT_TRUE(types.Register()) << types.ErrorText().toStdString();
    const QByteArray entry = readFile(types.DesktopEntryPath());
    // The files from the first Register exist before the disk fills, so the second registration
    // must rewrite the entry and fail.
    ASSERT_TRUE(disk.Fill());

    CDesktopFileTypes moved(QStringLiteral("/usr/local/bin/quillex"), testFiles());
    EXPECT_FALSE(moved.Register());
    // The error text names the file that could not be written.
    EXPECT_TRUE(moved.ErrorText().contains(types.DesktopEntryPath()))
        << moved.ErrorText().toStdString();
    // The failed replacement leaves the earlier entry whole.
    EXPECT_EQ(readFile(types.DesktopEntryPath()), entry);
}

TEST(DesktopExecArgumentTest, QuotesWhatTheExecLineWouldReadOtherwise) {
    struct Case {
        QString argument;
        QString quoted;
    };
    // Every argument is wrapped in double quotes. A quote, $ and ` each get a backslash, a
    // backslash becomes four, and % doubles. For example, /a\b turns into "/a\\\\b", which the
    // entry's two rounds of unescaping bring back to one backslash.
    const Case cases[] = {
        {QStringLiteral("/usr/bin/quillex"), QStringLiteral("\"/usr/bin/quillex\"")},
        {QStringLiteral("/opt/my apps/q"), QStringLiteral("\"/opt/my apps/q\"")},
        {QStringLiteral("/a\"b$c`d"), QStringLiteral("\"/a\\\"b\\$c\\`d\"")},
        {QStringLiteral("/a\\b"), QStringLiteral("\"/a\\\\\\\\b\"")},
        {QStringLiteral("/100%"), QStringLiteral("\"/100%%\"")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopExecArgument(c.argument), c.quoted) << c.argument.toStdString();
    }
}

TEST_F(DesktopFileTypesTest, ProgramPathWithALineBreakIsRefused) {
    // A line break would end the Exec line and start a new key in the entry. Register refuses the
    // path and writes no entry at all.
    CDesktopFileTypes types(QStringLiteral("/opt/evil\nExec=rm"), testFiles());
    EXPECT_FALSE(types.Register());
    EXPECT_FALSE(QFile::exists(types.DesktopEntryPath()));
}

}  // namespace
