#include "tree/worldviewfilesource.h"

#include "support/recordingwireservices.h"
#include "support/temphome.h"
#include "tree/mytree.h"

#include <QTreeWidget>

namespace {

const QByteArray kHead = "<?xml version='1.0' encoding='UTF-8'?>\n<tree>\n<root label='World View'>\n";
const QByteArray kTail = "</root>\n</tree>\n";

QByteArray folder(const QByteArray& label) {
    return "<folder label='" + label + "'>\n</folder>\n";
}

// A World View whose folder `label` begins `offset` bytes before the end
// of the file's first piece, after folders that fill the piece up to there.
QByteArray withLabelAtPieceEnd(const QByteArray& label, qsizetype offset) {
    QByteArray text = kHead;
    const QByteArray filler = folder(QByteArray(240, 'f'));
    const QByteArray opening = "<folder label='";
    const qsizetype at = kWorldViewFilePieceBytes - offset;
    while (text.size() + filler.size() + opening.size() < at) {
        text += filler;
    }
    text += opening + QByteArray(at - text.size() - opening.size(), 'x');
    return text + label + "'>\n</folder>\n" + kTail;
}

class WorldViewFileSourceTest : public TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        tree.AttachTreeCtrl(&control);
        tree.AddRootItem(QStringLiteral("Before"));
    }

    QString written() const {
        QString out;
        tree.WriteXML(out, 0, nullptr);
        return out;
    }

    RecordingWireServices services;
    QTreeWidget control;
    CMyTree tree;
};

TEST_F(WorldViewFileSourceTest, AFileReadPieceByPieceGivesTheWorldViewItHolds) {
    const QByteArray cutTag = [] {
        // "</tree>" begins three bytes before the first piece ends.
        const QByteArray end = "</root>\n";
        const qsizetype length = kWorldViewFilePieceBytes - 3 - end.size();
        QByteArray text = kHead;
        const QByteArray filler = folder(QByteArray(240, 'f'));
        while (text.size() + filler.size() <= length) {
            text += filler;
        }
        return text + QByteArray(length - text.size(), ' ') + end + "</tree>\n";
    }();
    ASSERT_EQ(cutTag.indexOf("</tree>"), kWorldViewFilePieceBytes - 3);
    const struct {
        const char* form;
        QByteArray contents;
        QString label;  // of the last folder
    } cases[] = {
        {"a character cut at a piece's end", withLabelAtPieceEnd("x\xC3\xBCy", 2), u"x\u00FCy"_qs},
        {"a four-byte character cut", withLabelAtPieceEnd("\xF0\x9F\x8C\x8D", 3),
         u"\U0001F30D"_qs},
        {"carriage returns", QByteArray(kHead + folder("Z\xC3\xBCrich") + kTail).replace("\n", "\r\n"),
         u"Z\u00FCrich"_qs},
        {"the tree's end tag cut at a piece's end", cutTag, QString(240, u'f')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const QString path = writeFile(u"View.zwv"_qs, c.contents);
        ASSERT_EQ(tree.ReplaceFromSource(WorldViewFileSource(path)), 1) << tree.GetParseError().toStdString();
        const QTreeWidgetItem* top = control.topLevelItem(0);
        ASSERT_NE(top, nullptr);
        ASSERT_GT(top->childCount(), 0);
        EXPECT_TRUE(QString(top->child(top->childCount() - 1)->text(0)).endsWith(c.label));
        CMyTree whole;
        QTreeWidget wholeControl;
        whole.AttachTreeCtrl(&wholeControl);
        whole.AddRootItem(QStringLiteral("Before"));
        ASSERT_EQ(whole.ReplaceFromXML(QString::fromUtf8(QByteArray(c.contents).replace("\r", ""))), 1);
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
        const QString path = writeFile(u"View.zwv"_qs, c.contents);
        EXPECT_EQ(tree.ReplaceFromSource(WorldViewFileSource(path)), 0);
        EXPECT_EQ(written(), before);
    }
    EXPECT_EQ(tree.ReplaceFromSource(WorldViewFileSource(root() + u"/Missing.zwv"_qs)), 0);
    EXPECT_EQ(written(), before);
}

}  // namespace
