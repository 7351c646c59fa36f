#include "tree/worldviewfilesource.h"

#include "treefixture.h"

#include "support/sanitizedbuild.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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
    const qsizetype at = kAsidePieceBytes - offset;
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
        const qsizetype length = kAsidePieceBytes - 3 - end.size();
        const QByteArray text = filledUpTo(length);
        return text + QByteArray(length - text.size(), ' ') + end + "</tree>\n";
    }();
    ASSERT_EQ(cutTag.indexOf("</tree>"), kAsidePieceBytes - 3);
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

// A World View that comes slowly through a pipe, its writer holding it open
// after the first folder: once the read is cancelled it ends, without
// waiting for more, and says why.
TEST_F(WorldViewFileSourceTest, AFileThatComesSlowlyIsLeftOnceTheReadIsCancelled) {
    const QString before = written();
    const QByteArray pipe = QFile::encodeName(files.filePath(QStringLiteral("Slow.zwv")));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    // Opened for writing and reading, the pipe needs no reader to open.
    const int writer = ::open(pipe.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const QByteArray head = kHead + folder("First");
    ASSERT_EQ(::write(writer, head.constData(), static_cast<size_t>(head.size())), head.size());
    // Once the head was taken, the read is cancelled. A read that waited on
    // regardless would wait for ever: after a long while the rest comes and
    // the pipe closes, and the test fails.
    std::mutex lock;
    std::condition_variable ended;
    bool readEnded = false;
    bool gaveUp = false;
    std::thread cancel([&] {
        int waiting = 1;
        while (waiting > 0 && ::ioctl(writer, FIONREAD, &waiting) == 0) {
            std::this_thread::yield();
        }
        services.cancelFlag = 1;
        std::unique_lock held(lock);
        if (!ended.wait_for(held, scaledWait(std::chrono::seconds(60)),
                            [&] { return readEnded; })) {
            gaveUp = true;
            ::write(writer, kTail.constData(), static_cast<size_t>(kTail.size()));
            ::close(writer);
        }
    });
    const int replaced = tree.ReplaceFromSource(WorldViewFileSource(QFile::decodeName(pipe)));
    {
        const std::lock_guard held(lock);
        readEnded = true;
    }
    ended.notify_one();
    cancel.join();
    if (!gaveUp) {
        ::close(writer);
    }
    EXPECT_FALSE(gaveUp) << "the read waited for the rest of the file";
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(tree.GetParseError(), u"stopped, the work under way was cancelled"_qs);
    EXPECT_EQ(written(), before);
}

}  // namespace
