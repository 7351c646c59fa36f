/*
 * Tests the whole-file helpers, which return 1 on success and 0 on failure. The writers produce
 * UTF-8 and, as shown, leave a file's old contents or a folder in the way intact when they fail.
 * The readers turn CRLF into LF and read bytes that are not valid UTF-8 as Latin-1.
 * ReadEntireUTF8Bytes gives the same text as UTF-8 bytes and can be stopped through a callback.
 * PathExists is checked too. parseName feeds the read text to expat so the XML cases prove the
 * result still parses.
 */
#include "settings/wholefile.h"

#include "framework/startedframework.h"
#include "support/fullfilesystem.h"

#include <QFile>

#include <expat.h>
#include <gtest/gtest.h>

namespace {

using WholeFile = StartedFrameworkTest;

TEST_F(WholeFile, WritesUtf8AndReportsFailure) {
    const QString path = root() + u"/out.txt"_qs;
    // "ü" must land on disk as the two bytes C3 BC.
    ASSERT_EQ(WriteEntireFile(path, u"Zürich\nzwei"_qs), 1);
    EXPECT_EQ(readFile(path), "Z\xC3\xBCrich\nzwei");
    // The file is replaced, not overwritten in place: the shorter "kurz" leaves no tail of the old
    // text.
    ASSERT_EQ(WriteStringToFile(path, u"kurz"_qs), 1);
    EXPECT_EQ(readFile(path), "kurz");

    // A missing parent folder is not created, and an empty path fails too.
    EXPECT_EQ(WriteEntireFile(root() + u"/missing/out.txt"_qs, u"x"_qs), 0);
    EXPECT_EQ(WriteStringToFile(u""_qs, u"x"_qs), 0);
    // A folder in the way is not replaced.
    writeFile(u"folder/inner.txt"_qs, "inner");
    // A folder at the target path makes the write fail, and its contents stay.
    EXPECT_EQ(WriteEntireFile(root() + u"/folder"_qs, u"x"_qs), 0);
    EXPECT_EQ(readFile(root() + u"/folder/inner.txt"_qs), "inner");
}

TEST_F(WholeFile, AFullDiskKeepsTheWrittenFile) {
    const QString folder = root() + u"/full"_qs;
    FullFileSystem disk(folder);
    // The test is skipped where FullFileSystem cannot mount, with the reason it gives.
    if (!disk.IsMounted()) {
        GTEST_SKIP() << disk.SkipReason().toStdString();
    }
    const QString path = folder + u"/Quillex.zwv"_qs;
    ASSERT_EQ(WriteEntireFile(path, u"<tree/>"_qs), 1);
    ASSERT_TRUE(disk.Fill());
    // On a full disk both writers fail and the earlier "<tree/>" survives, so a failed write never
    // truncates the old file.
    EXPECT_EQ(WriteEntireFile(path, u"<tree><item/></tree>"_qs), 0);
    EXPECT_EQ(WriteStringToFile(path, u"<tree><item/></tree>"_qs), 0);
    EXPECT_EQ(readFile(path), "<tree/>");
}

TEST_F(WholeFile, ReadsTextWithWindowsLineEnds) {
    QString text = u"stale"_qs;
    // CRLF and lone LF both become "\n", and the trailing C3 BC decodes to "ü".
    ASSERT_EQ(ReadTextFile(writeFile(u"in.txt"_qs, "a\r\nb\n\xC3\xBC"), text), 1);
    EXPECT_EQ(text, u"a\nb\nü"_qs);
    text = u"stale"_qs;
    // A failed read empties the output rather than leaving the caller's "stale" text.
    EXPECT_EQ(ReadTextFile(root() + u"/missing.txt"_qs, text), 0);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(ReadEntireUTF8File(u""_qs, text), 0);
}

// Parses the text as the XML reader does: UTF-8 bytes, with "UTF-8" given to
// expat so that it wins over the document's own declaration. Returns the
// root element's "name" attribute.
QString parseName(const QString& text, bool& ok) {
    QString name;
    // The encoding is passed as a char16_t string, and attributes are read as char16_t below, so
    // this code relies on expat's XML_Char being 16-bit.
    XML_Parser parser = XML_ParserCreate(reinterpret_cast<const XML_Char*>(u"UTF-8"));
    XML_SetUserData(parser, &name);
    XML_SetStartElementHandler(
        parser, [](void* data, const XML_Char*, const XML_Char** attributes) {
            // expat gives name/value pairs in one array ended by a null pointer; hence the step of
            // 2 and the read of i + 1.
            for (int i = 0; attributes[i] != nullptr; i += 2) {
                if (QStringView(reinterpret_cast<const char16_t*>(attributes[i])) == u"name") {
                    *static_cast<QString*>(data) =
                        QString::fromUtf16(reinterpret_cast<const char16_t*>(attributes[i + 1]));
                }
            }
        });
    const QByteArray bytes = text.toUtf8();
    // The whole buffer is passed with isFinal set to 1, so errors at the end of the document are
    // reported too.
    ok = XML_Parse(parser, bytes.constData(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return name;
}

TEST_F(WholeFile, XmlDeclarationsOfEveryFormParse) {
    const QByteArray body = "<tree name=\"Z\xC3\xBCrich\"/>\n";
    // The forms cover double and single quotes, lower- and mixed-case encoding names, blanks
    // around "=", a CRLF after the declaration, a leading byte-order mark, and no declaration at
    // all.
    const QByteArray declarations[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
        "<?xml version='1.0' encoding='utf-8'?>\n",
        "<?xml version=\"1.0\"   encoding = \"Utf-8\" ?>\r\n",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
        "",
    };
    for (const QByteArray& declaration : declarations) {
        SCOPED_TRACE(declaration.toStdString());
        QString text;
        const QByteArray contents = declaration + body;
        ASSERT_EQ(ReadEntireUTF8File(writeFile(u"view.zwv"_qs, contents), text), 1);
        // The declaration reaches the parser as written.
        EXPECT_EQ(text.toUtf8(), QByteArray(contents).replace("\r\n", "\n"));
        QByteArray bytes;
        ASSERT_EQ(ReadEntireUTF8Bytes(writeFile(u"view.zwv"_qs, contents), bytes), 1);
        EXPECT_EQ(bytes, text.toUtf8());
        bool ok = false;
        EXPECT_EQ(parseName(text, ok), u"Zürich"_qs);
        EXPECT_TRUE(ok);
    }

    // A file in Latin-1 is not valid UTF-8 and is read as Latin-1.
    QString text;
    // The Latin-1 byte FC becomes "ü". The declaration still says ISO-8859-1, but parseName forces
    // UTF-8 onto the parser and hands it UTF-8 bytes, so the name still parses.
    ASSERT_EQ(
        ReadEntireUTF8File(
            writeFile(u"old.zwv"_qs,
                      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><tree name=\"Z\xFCrich\"/>"),
            text),
        1);
    bool ok = false;
    EXPECT_EQ(parseName(text, ok), u"Zürich"_qs);
    EXPECT_TRUE(ok);
    QByteArray bytes;
    ASSERT_EQ(ReadEntireUTF8Bytes(root() + u"/old.zwv"_qs, bytes), 1);
    EXPECT_EQ(bytes, text.toUtf8());
    // A missing file fails and empties the bytes.
    EXPECT_EQ(ReadEntireUTF8Bytes(root() + u"/missing.zwv"_qs, bytes), 0);
    EXPECT_TRUE(bytes.isEmpty());
}

// A file of several pieces, UTF-8 or read as Latin-1: a stop asked between
// two pieces of its read or of its conversion ends it with nothing.
TEST_F(WholeFile, AStopBetweenTwoPiecesEndsAWholeRead) {
    // One MiB plus a prefix makes the read and the conversion each take several pieces.
    const QByteArray text = QByteArray(1024 * 1024, 'x');
    const struct {
        const char* name;
        QByteArray contents;
        int piecesBeforeStop;
    } cases[] = {
        {"UTF-8, while read", "Z\xC3\xBCrich " + text, 2},
        {"Latin-1, while read", "Z\xFCrich " + text, 2},
        {"Latin-1, while converted", "Z\xFCrich " + text, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(u"large.zwv"_qs, c.contents);
        int asked = 0;
        QByteArray bytes;
        // The callback answers false for the first piecesBeforeStop asks, then true. The Latin-1
        // cases stop after 2 asks while reading and after 8 during conversion, and either way the
        // result is 0 with empty bytes. asked being N+1 shows the callback is not asked again
        // after it says stop.
        EXPECT_EQ(ReadEntireUTF8Bytes(path, bytes, [&] { return ++asked > c.piecesBeforeStop; }),
                  0);
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_EQ(asked, c.piecesBeforeStop + 1) << "the stop is asked until it says so";
        // The same file reads in full when never stopped, and its first eight bytes show FC turned
        // into C3 BC.
        ASSERT_EQ(ReadEntireUTF8Bytes(path, bytes, [] { return false; }), 1);
        EXPECT_EQ(bytes.left(8), QByteArray("Z\xC3\xBCrich "));
    }
}

TEST_F(WholeFile, PathExistence) {
    const QString file = writeFile(u"dir/file.txt"_qs, "x");
    ASSERT_TRUE(QFile::link(root() + u"/nowhere"_qs, root() + u"/dangling"_qs));
    const std::pair<QString, int> cases[] = {
        {file, 1},
        {root() + u"/dir"_qs, 1},
        {root() + u"/dangling"_qs, 1},
        {root() + u"/missing"_qs, 0},
        {root() + u"/missing/child"_qs, 0},
        {file + u"/child"_qs, 0},
        {root() + u'/' + QString(300, u'n'), 0},
        {u""_qs, 0},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(PathExists(path), expected) << path.left(80).toStdString();
    }
}

}  // namespace
