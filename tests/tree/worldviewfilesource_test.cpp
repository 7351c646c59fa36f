#include "tree/worldviewfilesource.h"

#include "treefixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const QByteArray kHead =
    "<?xml version='1.0' encoding='UTF-8'?>\n<tree>\n<root label='World View'>\n";
const QByteArray kTail = "</root>\n</tree>\n";

QByteArray folder(const QByteArray& label) {
    return "<folder label='" + label + "'>\n</folder>\n";
}

const QByteArray kFiller = folder(QByteArray(240, 'f'));

// The head and as many filler folders as fit in `length` bytes.
QByteArray filledUpTo(qsizetype length) {
    QByteArray text = kHead;
    while (text.size() + kFiller.size() <= length) {
        text += kFiller;
    }
    return text;
}

// A World View whose folder `label` begins `offset` bytes before the end
// of the file's first piece.
QByteArray withLabelAtPieceEnd(const QByteArray& label, qsizetype offset) {
    const QByteArray opening = "<folder label='";
    const qsizetype at = kWorldViewFilePieceBytes - offset;
    QByteArray text = filledUpTo(at - opening.size());
    text += opening + QByteArray(at - text.size() - opening.size(), 'x');
    return text + label + "'>\n</folder>\n" + kTail;
}

class WorldViewFileSourceTest : public TreeTest {
protected:
    WorldViewFileSourceTest() { tree.AddRootItem(QStringLiteral("Before")); }

    QString writeFile(const QByteArray& contents) const {
        const QString path = files.filePath(QStringLiteral("View.zwv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
        return path;
    }

    QTemporaryDir files;
};

TEST_F(WorldViewFileSourceTest, AFileReadPieceByPieceGivesTheWorldViewItHolds) {
    const QByteArray cutTag = [] {
        // "</tree>" begins three bytes before the first piece ends.
        const QByteArray end = "</root>\n";
        const qsizetype length = kWorldViewFilePieceBytes - 3 - end.size();
        const QByteArray text = filledUpTo(length);
        return text + QByteArray(length - text.size(), ' ') + end + "</tree>\n";
    }();
    ASSERT_EQ(cutTag.indexOf("</tree>"), kWorldViewFilePieceBytes - 3);
    const struct {
        const char* form;
        QByteArray contents;
        QString label;  // of the last folder
    } cases[] = {
        {"a character cut at a piece's end", withLabelAtPieceEnd("x\xC3\xBCy", 2), u"x\u00FCy"_qs},
        {"a four-byte character cut", withLabelAtPieceEnd("\xF0\x9F\x8C\x8D", 3), u"\U0001F30D"_qs},
        {"carriage returns",
         QByteArray(kHead + folder("Z\xC3\xBCrich") + kTail).replace("\n", "\r\n"),
         u"Z\u00FCrich"_qs},
        {"the tree's end tag cut at a piece's end", cutTag, QString(240, u'f')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const QString path = writeFile(c.contents);
        ASSERT_EQ(tree.ReplaceFromSource(WorldViewFileSource(path)), 1)
            << tree.GetParseError().toStdString();
        const QTreeWidgetItem* top = control.topLevelItem(0);
        ASSERT_NE(top, nullptr);
        ASSERT_GT(top->childCount(), 0);
        EXPECT_TRUE(QString(top->child(top->childCount() - 1)->text(0)).endsWith(c.label));
        CMyTree whole;
        QTreeWidget wholeControl;
        whole.AttachTreeCtrl(&wholeControl);
        whole.AddRootItem(QStringLiteral("Before"));
        ASSERT_EQ(whole.ReplaceFromXML(QString::fromUtf8(QByteArray(c.contents).replace("\r", ""))),
                  1);
        QString wholeWritten;
        whole.WriteXML(wholeWritten, 0, nullptr);
        EXPECT_EQ(written(), wholeWritten);
    }
}

TEST_F(WorldViewFileSourceTest, FilesOnlyTheWholeReadMayTakeChangeNothing) {
    const QString before = written();
    const struct {
        const char* form;
        QByteArray contents;
    } cases[] = {
        {"Latin-1", kHead + folder("Z\xFCrich") + kTail},
        {"no lower-case tree tag", "<TREE><root label='W'/></TREE>"},
        {"damaged", kHead + "<folder label='a'>\n" + kTail},
        {"cut short", kHead + folder("a")},
        {"a character cut at the end", kHead + folder("a") + kTail + "\xC3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const QString path = writeFile(c.contents);
        EXPECT_EQ(tree.ReplaceFromSource(WorldViewFileSource(path)), 0);
        EXPECT_EQ(written(), before);
    }
    EXPECT_EQ(
        tree.ReplaceFromSource(WorldViewFileSource(files.filePath(QStringLiteral("Missing.zwv")))),
        0);
    EXPECT_EQ(written(), before);
}

}  // namespace
