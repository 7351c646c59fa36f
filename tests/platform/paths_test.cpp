/*
 * Table-driven tests for the path helpers: which strings count as local paths rather than URLs,
 * how a folder and a name are joined, and how the config, data, app and temp folders follow
 * environment variables. BaseFoldersTest builds on TempHomeTest, whose root() is where the
 * expected default folders sit. It saves XDG_DATA_HOME in SetUp and puts it back in TearDown, so
 * later tests see the value they started with.
 */
#include "platform/paths.h"

#include "support/temphome.h"

#include <QFile>

#include <optional>

namespace {

// The cases expect a scheme before ':' to mark a URL, with or without '//' after it. A drive
// letter such as 'c:', a string with a space before its colon ('a b:c') and the empty string all
// count as local.
TEST(PathsTest, LocalPathsAndUrls) {
    struct Case {
        const char16_t* path;
        bool local;
    } cases[] = {
        {u"/home/op/Quillex.zwv", true},
        {u"worlds/a.zwv", true},
        {u"c:\\data\\a.zwv", true},
        {u"http://host/a.zwv", false},
        {u"ftp://host/a.zwv", false},
        {u"curl:login=x", false},
        {u"file:///tmp/a", false},
        {u"a b:c", true},
        {u"", true},
        {u"svn+ssh://host", false},
    };
    for (const Case& c : cases) {
        // The path is streamed after the check, so a failing case names itself.
        EXPECT_EQ(IsLocalPath(c.path), c.local) << QString::fromUtf16(c.path).toStdString();
    }
}

// Surplus slashes at the seam collapse to one, and a lone '/' folder keeps its root. An empty
// folder or an empty name yields the other side unchanged, e.g. 'a//' plus 'b/c' gives 'a/b/c'.
TEST(PathsTest, JoinsWithOneSlash) {
    struct Case {
        const char16_t* folder;
        const char16_t* name;
        const char16_t* joined;
    } cases[] = {
        {u"/a", u"b", u"/a/b"}, {u"/a/", u"/b", u"/a/b"}, {u"/", u"b", u"/b"},
        {u"", u"b", u"b"},      {u"/a", u"", u"/a"},      {u"a//", u"b/c", u"a/b/c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathJoin(c.folder, c.name), QString::fromUtf16(c.joined));
    }
}

class BaseFoldersTest : public TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        // std::optional tells an unset variable (nullopt) from one set to an empty value, so
        // TearDown can restore either state exactly.
        m_savedDataHome = environmentValue("XDG_DATA_HOME");
    }
    void TearDown() override {
        setEnvironmentValue("XDG_DATA_HOME", m_savedDataHome);
        TempHomeTest::TearDown();
    }

private:
    std::optional<QByteArray> m_savedDataHome;
};

// Each case sets the variables afresh: the folders follow the environment of
// the moment, as tests that move HOME between cases need.
TEST_F(BaseFoldersTest, FollowTheEnvironmentAndIgnoreRelativeValues) {
    // The absolute case points into a folder under root(), which belongs to this test.
    const QString elsewhere = root() + QStringLiteral("/elsewhere");
    const QByteArray elsewhereBytes = QFile::encodeName(elsewhere);
    // Only an absolute value overrides a default. Unset, empty and relative values ('conf',
    // './data') all fall back to '.config' and '.local/share' under root().
    const struct {
        const char* what;
        std::optional<QByteArray> configHome;
        std::optional<QByteArray> dataHome;
        QString expectedConfig;
        QString expectedData;
    } cases[] = {
        {"absolute", elsewhereBytes + "/c", elsewhereBytes + "/d", elsewhere + u"/c"_qs,
         elsewhere + u"/d"_qs},
        {"unset", std::nullopt, std::nullopt, root() + u"/.config"_qs,
         root() + u"/.local/share"_qs},
        {"empty", QByteArray(), QByteArray(), root() + u"/.config"_qs,
         root() + u"/.local/share"_qs},
        {"relative", QByteArray("conf"), QByteArray("./data"), root() + u"/.config"_qs,
         root() + u"/.local/share"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setEnvironmentValue("XDG_CONFIG_HOME", c.configHome);
        setEnvironmentValue("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(XdgConfigHome(), c.expectedConfig);
        EXPECT_EQ(XdgDataHome(), c.expectedData);
        // The app folder is the config folder plus a fixed suffix, so it moves with
        // XDG_CONFIG_HOME in every case.
        EXPECT_EQ(AppDataFolder(), c.expectedConfig + u"/Zorvic/QVX"_qs);
    }
}

// TMPDIR is used only when it names a folder that exists, with its trailing slash dropped. Unset,
// empty and missing values all give /tmp.
TEST_F(BaseFoldersTest, TempFolderIsAnExistingTmpdirElseTmp) {
    const struct {
        const char* what;
        std::optional<QByteArray> tmpdir;
        QString expected;
    } cases[] = {
        {"set", QFile::encodeName(tempFolder()), tempFolder()},
        {"with a trailing slash", QFile::encodeName(tempFolder() + u'/'), tempFolder()},
        {"unset", std::nullopt, u"/tmp"_qs},
        {"empty", QByteArray(), u"/tmp"_qs},
        // Logs then still reach a folder that exists.
        {"missing", QFile::encodeName(root() + u"/none"_qs), u"/tmp"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setEnvironmentValue("TMPDIR", c.tmpdir);
        EXPECT_EQ(TempFolder(), c.expected);
    }
}

}  // namespace
