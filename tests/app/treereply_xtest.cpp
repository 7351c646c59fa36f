// A tree reply in the running program, opened with the real pointer: a
// server that sends its items a few at a time has them shown as they come,
// not once the reply ends, and a large reply's rows are not held back while
// the pane is measured for them.

#include "app/appfixture.h"
#include "frame/mainframe.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/xinput.h"
#include "tree/leftview.h"
#include "tree/mytree.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Reply = FakeVelnixServer::Reply;

// The program on a World View whose server is the fake server, logged in;
// its item "Nodes" is filled by a reply the server sends in held pieces,
// "Wide" by one of many items with long labels.
class TreeReplyProgramTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        FakeLoginReply login;
        login.tree = FakeLoginReply::ServerTree(
            "<item label='Nodes' tree-url='/n'/><item label='Wide' tree-url='/w'/>");
        fakelogin::ScriptLoggingIn(server, login);
        Reply trickle = Reply::Xml({});
        trickle.chunks = {"<tree><item label='First' tree-url='/1'/>",
                          "<item label='Second' tree-url='/2'/>", "</tree>"};
        trickle.holdChunks = true;
        server.Script("/n", trickle);
        // The probe of each path is answered at once.
        server.Script("/n", "checkconnection=1", Reply::Xml({}));
        QByteArray wide = "<tree>";
        for (int i = 0; i < kWideItems; ++i) {
            wide += "<item label='" + wideLabel(i).toUtf8() + "' tree-url='/w/" +
                    QByteArray::number(i) + "'/>";
        }
        server.Script("/w", Reply::Xml(wide + "</tree>"));
        server.Script("/w", "checkconnection=1", Reply::Xml({}));
        writeLabWorldView(server.Port());

        startLoggedInToAlpha();
        if (HasFatalFailure()) {
            return;
        }
        nodes = app->Tree().FindChildByLabel(QStringLiteral("Nodes"), alpha);
        ASSERT_NE(nodes, nullptr);
    }

    // The point of the item's expand button on the screen.
    QPoint expandButton(QTreeWidgetItem* item) const {
        CLeftView* pane = frame->GetLeftView();
        pane->scrollToItem(item);
        const QRect text = pane->ItemTextRect(item);
        return pane->viewport()->mapToGlobal(
            QPoint(text.left() - pane->indentation() / 2, text.center().y()));
    }

    // Whether the pane shows the item's label: its row differs from the
    // same row with the label blanked.
    bool labelDrawn(QTreeWidgetItem* item) const {
        CLeftView* pane = frame->GetLeftView();
        const QRect cell = pane->visualItemRect(item);
        if (!cell.isValid()) {
            return false;
        }
        const QRect row(0, cell.top(), pane->viewport()->width(), cell.height());
        const QImage labelled = pane->viewport()->grab(row).toImage();
        const QString text = item->text(0);
        item->setText(0, QString());
        const QImage blank = pane->viewport()->grab(row).toImage();
        item->setText(0, text);
        return labelled != blank;
    }

    QStringList childLabels(QTreeWidgetItem* item) const {
        QStringList labels;
        for (int i = 0; i < item->childCount(); ++i) {
            labels << item->child(i)->text(0);
        }
        return labels;
    }

    static constexpr int kWideItems = 10000;
    // Every label as wide as the others: the first of them measured is as
    // wide as the pane grows.
    static QString wideLabel(int index) {
        return u"Interface %1 of the core router in the second hall"_qs.arg(index, 4, 10,
                                                                            QChar(u'0'));
    }

    FakeVelnixServer server;
    QTreeWidgetItem* nodes = nullptr;
};

// Notes a widget's first paint once a condition holds, and what another
// value was then.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* widget, std::function<bool()> condition, std::function<int()> value)
        : m_condition(std::move(condition)), m_value(std::move(value)) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (!seen && event->type() == QEvent::Paint && m_condition()) {
            seen = true;
            value = m_value();
        }
        return false;
    }

    bool seen = false;
    int value = 0;

private:
    std::function<bool()> m_condition;
    std::function<int()> m_value;
};

TEST_F(TreeReplyProgramTest, ATricklingReplyShowsItsItemsAsTheyCome) {
    ASSERT_TRUE(clickAt(expandButton(nodes)));
    // The server holds the rest of the reply: what shows came on its own.
    ASSERT_TRUE(
        waitInEventLoop([&] { return nodes->isExpanded() && nodes->childCount() == 1; }, 20000))
        << "the first piece's item shows before the rest is sent";
    QTreeWidgetItem* first = nodes->child(0);
    EXPECT_EQ(first->text(0), u"First");
    EXPECT_TRUE(waitInEventLoop([&] { return labelDrawn(first); }, 5000)) << "the pane shows it";
    EXPECT_TRUE(frame->IsTreeReplyAwaited());

    server.ReleaseChunks(1);
    ASSERT_TRUE(waitInEventLoop([&] { return nodes->childCount() == 2; }, 20000));
    EXPECT_TRUE(frame->IsTreeReplyAwaited()) << "the reply has not ended yet";
    server.ReleaseChunks(1);
    ASSERT_TRUE(waitInEventLoop([&] { return !frame->IsTreeReplyAwaited(); }, 20000));
    EXPECT_EQ(childLabels(nodes), (QStringList{u"First"_qs, u"Second"_qs}));
    EXPECT_TRUE(nodes->isExpanded());
    EXPECT_TRUE(labelDrawn(nodes->child(1)));
}

// A node whose reply brings labels wider than the pane shows them at once;
// the pane widens to them once they are painted, not before.
TEST_F(TreeReplyProgramTest, ALargeReplysRowsShowBeforeThePaneWidensToThem) {
    QTreeWidgetItem* node = app->Tree().FindChildByLabel(QStringLiteral("Wide"), alpha);
    ASSERT_NE(node, nullptr);
    const auto paneWidth = [this] { return frame->OuterSplitter().GetColumnInfo(0).current; };
    // The width the rows first show at; a fit to what the login brought may
    // still be under way when the click comes.
    const FirstPaintWatch shown(
        frame->GetLeftView()->viewport(),
        [node] { return node->isExpanded() && node->childCount() > 0; }, paneWidth);
    ASSERT_TRUE(clickAt(expandButton(node)));
    ASSERT_TRUE(waitInEventLoop([&] { return shown.seen; }, 20000)) << "the rows never showed";
    EXPECT_TRUE(waitInEventLoop([&] { return paneWidth() > shown.value; }, 20000))
        << "the rows waited for the pane to widen to them, or it never widened";
}

}  // namespace
