// The World View pane's drags and drops: what a drop would do, what it
// does, and the events of the control's viewport.

#include "tree/treedragdrop.h"
#include "recordfields.h"
#include "settings/urlcoding.h"
#include "support/eventloopwait.h"
#include "support/recordingtreedropsite.h"
#include "tree/mydropinfo.h"
#include "treefixture.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QtEndian>

#include <memory>
#include <set>
#include <variant>

namespace {

// Taken as another console's process id; the cross-console cases hold only while it differs from
// ThisProcessId.
constexpr quint32 kOtherProcess = 0x7ffffff0;

// A server session that carries drop rules, as the full session does.
class RulesConnection : public CServerConnection {
public:
    explicit RulesConnection(std::shared_ptr<CMyDropInfoList> rules) : m_rules(std::move(rules)) {}
    // A clone copies the settings and shares the same rules list, so any copy of the session
    // returns the rules set up in SetUp.
    std::unique_ptr<CServerConnection> Clone() const override {
        auto copy = std::make_unique<RulesConnection>(m_rules);
        copy->CopySettingsFrom(*this);
        return copy;
    }
    const CMyDropInfoList* GetDropRulesList() const override { return m_rules.get(); }

private:
    std::shared_ptr<CMyDropInfoList> m_rules;
};

class TreeDragDropTest : public TreeTest {
protected:
    void SetUp() override {
        // The fixture tree has root W holding folder A (children A1, Comp, A2) and folder B; load
        // is expected to read one root.
        ASSERT_EQ(load(u"<tree><root label='W'>"
                       u"<folder label='A'><folder label='A1'/><component label='Comp'/>"
                       u"<folder label='A2'/></folder>"
                       u"<folder label='B'/></root></tree>"_qs),
                  1);
        // Rules for targets of drag type node: an item of type src runs a move action and then a
        // refresh, and grid rows of type row run a rows action with no second step.
        rules->GetOrAdd(u"node"_qs)
            .AddTarget(u"src"_qs, u"/cmi?do=move"_qs, u"curl:/refresh"_qs, QString());
        rules->GetOrAdd(u"node"_qs).AddTarget(u"row"_qs, u"/cmi?do=rows"_qs, QString(), QString());
        // The site reports the grid's rows as drag type row, which the second rule takes.
        site.gridDragType = u"row"_qs;
        RulesConnection session(rules);
        session.Host = u"h1"_qs;
        // Srv is appended after A and B, so the root's children are A, B, Srv and the server is
        // at({2}).
        server = tree.AddSystemItem(at({}), u"Srv"_qs, session);
        // The labels, which are also the IDs, hold a space, an ampersand and a hash, to show how
        // the drop actions escape them.
        source = tree.InsertItemCopy(server, nullptr, component(u"Src & 1"_qs, u"src"_qs));
        target = tree.InsertItemCopy(server, nullptr, component(u"Tgt #2"_qs, u"node"_qs));
        control.resize(400, 600);
        control.show();
        // Expanded so that visualItemRect gives a real row for every item the event tests point
        // at.
        control.expandAll();
        dnd.Attach(&control);
    }

    static CMyItem component(const QString& label, const QString& dragType) {
        CMyItem item;
        item.ItemType = kKindComponent;
        item.SetLabel(label);
        item.ID = label;
        item.SetDragType(dragType);
        // A list panel keeps the server entry from taking it in as its own.
        item.PanelParts = kPanelList;
        return item;
    }
    quint32 idOf(QTreeWidgetItem* item) const { return record(item)->GetItemId(); }
    // A drag entering the control at the point and dropped there, as a
    // move; whether the drop was taken.
    bool dropAt(const QMimeData* data, QPoint point) {
        // The enter goes first, as in a real drag, and the viewport then sees the drop. The result
        // is whether the drop event was accepted.
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(control.viewport(), &enter);
        QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                        Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(control.viewport(), &drop);
        return drop.isAccepted();
    }

    // A record whose header names the kind, the writer and the item.
    static QByteArray header(qint32 kind, quint32 processId, quint32 itemId) {
        // The header is three ints: kind, process id, item id. The "short header" case cuts it to
        // 11 bytes.
        CClipboardWriter writer;
        writer.AppendInt(kind);
        writer.AppendInt(static_cast<qint32>(processId));
        writer.AppendInt(static_cast<qint32>(itemId));
        return writer.Bytes();
    }
    static std::unique_ptr<QMimeData> mime(const QByteArray& record) {
        auto data = std::make_unique<QMimeData>();
        SetClipboardRecord(*data, record);
        return data;
    }
    // The item's own record as another console would send it.
    QByteArray fromOtherConsole(QTreeWidgetItem* item) const {
        // Keeps the record's kind, read little-endian from its first int, but names kOtherProcess
        // and item 0, then appends the body after the header. The result is a record naming no
        // item of this tree.
        QByteArray bytes = TreeItemRecord(tree, item);
        return header(qFromLittleEndian<qint32>(bytes.constData()), kOtherProcess, 0) +
               bytes.mid(ClipboardHeader::kSize);
    }

    // Shared, so that the sessions the tree keeps and this fixture see one list.
    std::shared_ptr<CMyDropInfoList> rules = std::make_shared<CMyDropInfoList>();
    RecordingTreeDropSite site;
    // Declared after site, and tree comes from TreeTest, so both exist when dnd is built.
    CTreeDragDrop dnd{tree, site};
    QTreeWidgetItem* server = nullptr;
    QTreeWidgetItem* source = nullptr;
    QTreeWidgetItem* target = nullptr;
};

TEST_F(TreeDragDropTest, CheckDropDecidesWhereTreeItemsMayGo) {
    QTreeWidgetItem* root = at({});
    QTreeWidgetItem* a = at({0});
    QTreeWidgetItem* a1 = at({0, 0});
    QTreeWidgetItem* a2 = at({0, 2});
    QTreeWidgetItem* b = at({1});
    // The process id that CheckDrop takes as this console's.
    const quint32 self = CClipboardWriter::ThisProcessId();
    struct Case {
        const char* what;
        QByteArray record;
        QTreeWidgetItem* target;
        bool topEdge;
        Qt::DropAction effect;
        bool insertBefore;
    };
    // Kinds go as the cases name them: F a folder, S a server entry, R a World View, C a server
    // item. "Before its own next sibling" is refused because A sits right before B already. Onto a
    // server, a folder goes before it.
    const Case cases[] = {
        {"onto itself", header('F', self, idOf(a)), a, false, Qt::IgnoreAction, false},
        {"into its subtree", header('F', self, idOf(a)), a1, false, Qt::IgnoreAction, false},
        {"onto its parent", header('F', self, idOf(a1)), a, false, Qt::IgnoreAction, false},
        {"into another folder", header('F', self, idOf(a1)), b, false, Qt::MoveAction, false},
        {"top edge of a folder", header('F', self, idOf(a1)), b, true, Qt::MoveAction, true},
        {"before its own next sibling", header('F', self, idOf(a)), b, true, Qt::IgnoreAction,
         true},
        {"onto a server", header('F', self, idOf(a2)), server, false, Qt::MoveAction, true},
        {"onto a component", header('F', self, idOf(a2)), target, false, Qt::IgnoreAction, false},
        {"root, last child of another", header('F', self, idOf(a2)), root, false, Qt::IgnoreAction,
         false},
        {"root from another console", header('S', kOtherProcess, 1), root, false, Qt::MoveAction,
         false},
        {"World View from this console", header('R', self, idOf(root)), root, false,
         Qt::IgnoreAction, false},
        {"World View from another", header('R', kOtherProcess, 1), root, false, Qt::CopyAction,
         false},
        {"World View onto a folder", header('R', kOtherProcess, 1), b, false, Qt::IgnoreAction,
         false},
        {"server item its rule takes", header('C', self, idOf(source)), target, false,
         Qt::CopyAction, false},
        {"server item onto a folder", header('C', self, idOf(source)), b, false, Qt::IgnoreAction,
         false},
        {"server item of another console", header('C', kOtherProcess, idOf(source)), target, false,
         Qt::IgnoreAction, false},
        {"short header", header('F', self, idOf(a1)).left(11), b, false, Qt::IgnoreAction, false},
    };
    for (const Case& c : cases) {
        // Starts at the opposite of the expected value, so a match proves CheckDrop wrote it.
        bool insertBefore = !c.insertBefore;
        const auto data = mime(c.record);
        EXPECT_EQ(dnd.CheckDrop(data.get(), c.target, insertBefore, c.topEdge), c.effect) << c.what;
        // Only an accepted drop is held to set insertBefore.
        if (c.effect != Qt::IgnoreAction) {
            EXPECT_EQ(insertBefore, c.insertBefore) << c.what;
        }
    }
}

TEST_F(TreeDragDropTest, GridRowsDropOnlyWhereTheRuleTakesTheGridsType) {
    tree.SelectItem(source, true);
    const auto grid = mime(GridSelectionRecord({2, 1}));
    bool insertBefore = false;
    EXPECT_EQ(dnd.CheckDrop(grid.get(), target, insertBefore, false), Qt::CopyAction);
    // With the target's drag type changed, no rule applies to it: the grid is refused, DoDrop
    // fails and nothing runs.
    record(target)->SetDragType(u"other"_qs);
    EXPECT_EQ(dnd.CheckDrop(grid.get(), target, insertBefore, false), Qt::IgnoreAction);
    EXPECT_FALSE(dnd.DoDrop(grid.get(), Qt::CopyAction, target, false));
    EXPECT_TRUE(site.runs.empty());
}

TEST_F(TreeDragDropTest, DropActionsCarryTheEscapedTargetAndSelection) {
    const auto item = mime(header('C', CClipboardWriter::ThisProcessId(), idOf(source)));
    // A C record of this process naming source: the src rule on the node target fires.
    ASSERT_TRUE(dnd.DoDrop(item.get(), Qt::CopyAction, target, false));
    ASSERT_EQ(site.runs.size(), 1u);
    // Context 0 for an item's drop; below, a grid's drop runs with 'G'.
    EXPECT_EQ(site.runs[0].context, 0);
    // The action interpreter decodes an action once before it sends it: what
    // reaches the server is the IDs escaped once.
    EXPECT_EQ(
        site.runs[0].actions,
        QStringList({u"dnd1=/cmi?do=move&Target=Tgt%2520%25232&Selected=,Src%2520%2526%25201"_qs,
                     u"dnd2=curl:/refresh"_qs}));
    // Worked: "Tgt #2" escaped once is Tgt%20%232; escaping each % again as %25 gives
    // Tgt%2520%25232. Decoding once brings back the single escape.
    EXPECT_EQ(DecodeFromURL(site.runs[0].actions.first()),
              u"dnd1=/cmi?do=move&Target=Tgt%20%232&Selected=,Src%20%26%201");

    tree.SelectItem(source, true);
    const auto grid = mime(GridSelectionRecord({2, 1}));
    ASSERT_TRUE(dnd.DoDrop(grid.get(), Qt::CopyAction, target, false));
    ASSERT_EQ(site.runs.size(), 2u);
    EXPECT_EQ(site.runs[1].context, 'G');
    // The rows rule has no second action, and its action carries no Selected list.
    EXPECT_EQ(site.runs[1].actions, QStringList({u"dnd1=/cmi?do=rows&Target=Tgt%2520%25232"_qs}));
}

TEST_F(TreeDragDropTest, FolderFromAnotherConsoleArrivesWithoutItsComponents) {
    QTreeWidgetItem* b = at({1});
    const auto data = mime(fromOtherConsole(at({0})));
    // A folder record from another console dropped onto B: subfolders A1 and A2 come, the
    // component Comp does not.
    ASSERT_TRUE(dnd.DoDrop(data.get(), Qt::MoveAction, b, false));
    ASSERT_EQ(childTexts(b), QStringList({u"A"_qs}));
    EXPECT_EQ(childTexts(b->child(0)), QStringList({u"A1"_qs, u"A2"_qs}));
    EXPECT_EQ(childTexts(at({0})), QStringList({u"A1"_qs, u"Comp"_qs, u"A2"_qs}))
        << "a drop adds; the source removes";
    // Before a folder: placed after the folder's previous sibling.
    ASSERT_TRUE(dnd.DoDrop(data.get(), Qt::MoveAction, b, true));
    EXPECT_EQ(childTexts(at({})).mid(0, 3), QStringList({u"A"_qs, u"A"_qs, u"B"_qs}));
    // Before the first child: first.
    ASSERT_TRUE(dnd.DoDrop(data.get(), Qt::MoveAction, at({0}), true));
    EXPECT_EQ(childTexts(at({})).first(), u"A");
    // The root held A, B, Srv; the drop before B made it A, A, B, Srv, and the drop before the
    // first child adds a fifth.
    EXPECT_EQ(at({})->childCount(), 5);
}

TEST_F(TreeDragDropTest, ServerFromAnotherConsoleGetsTypeQAndTheDefaultScheme) {
    CClipboardWriter writer;
    writer.AppendServer({u"Remote"_qs, u"far.example"_qs, 8443, u"me"_qs, u"pw"_qs});
    const auto data = mime(header('S', kOtherProcess, 99) + writer.Bytes());
    QTreeWidgetItem* b = at({1});
    ASSERT_TRUE(dnd.DoDrop(data.get(), Qt::MoveAction, b, false));
    ASSERT_EQ(b->childCount(), 1);
    const CServerConnection* made = connection(b->child(0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(b->child(0)->text(0), u"Remote");
    // The record carries no type or scheme, so the session made gets type Q and http.
    EXPECT_EQ(made->ServerType, QChar(u'Q'));
    EXPECT_EQ(made->Protocol, u"http");
    EXPECT_EQ(made->Host, u"far.example");
    EXPECT_EQ(made->WebPort, 8443);
    EXPECT_EQ(made->User, u"me");
    EXPECT_EQ(made->Password, u"pw");

    // The test expects a body cut to 1000 bytes to be refused, leaving B with its one child.
    const auto shortRecord = mime(header('S', kOtherProcess, 99) + writer.Bytes().left(1000));
    EXPECT_FALSE(dnd.DoDrop(shortRecord.get(), Qt::MoveAction, b, false));
    EXPECT_EQ(b->childCount(), 1);
}

// What adding a folder's copy item by item as records makes: the folder,
// then each server entry with a fresh session of type Q, and each folder
// the same way.
QTreeWidgetItem* addAsRecords(CMyTree& tree, const ClipboardFolder& folder, QTreeWidgetItem* parent,
                              QTreeWidgetItem* after) {
    QTreeWidgetItem* added = tree.AddFolderItem(parent, folder.name, after);
    for (const ClipboardFolder::Child& child : folder.children) {
        if (const auto* server = std::get_if<ClipboardServer>(&child.item)) {
            // Each server child gets a new session filled from its clipboard fields, with type Q,
            // like the server drop above.
            const std::unique_ptr<CServerConnection> session = NewServerConnection();
            session->Host = server->host;
            session->WebPort = server->webPort;
            session->User = server->user;
            session->Password = server->password;
            session->ServerType = QChar(u'Q');
            tree.AddSystemItem(added, server->name, *session);
        } else {
            // Subfolders recurse, each going last in its new parent.
            addAsRecords(tree, std::get<ClipboardFolder>(child.item), added, nullptr);
        }
    }
    return added;
}

// What the World View pane shows and keeps of an item and its subtree,
// item by item, records made.
void expectSameItems(QTreeWidgetItem* item, QTreeWidgetItem* expected) {
    // The trace shows only the first 20 characters, so the 300-character labels stay short in
    // failures.
    SCOPED_TRACE(expected->text(0).left(20).toStdString());
    EXPECT_EQ(item->text(0), expected->text(0));
    // Cache keys match only when both icons share the same data, not merely look alike.
    EXPECT_EQ(item->icon(0).cacheKey(), expected->icon(0).cacheKey());
    EXPECT_EQ(item->flags(), expected->flags());
    EXPECT_EQ(item->childIndicatorPolicy(), expected->childIndicatorPolicy());
    EXPECT_EQ(item->isExpanded(), expected->isExpanded());
    EXPECT_EQ(CTreeNode::KindOf(item), CTreeNode::KindOf(expected));
    EXPECT_EQ(RecordFields(*CTreeNode::RecordOf(item)),
              RecordFields(*CTreeNode::RecordOf(expected)));
    const CServerConnection* connection = ConnectionOf(CTreeNode::RecordOf(item));
    const CServerConnection* expectedConnection = ConnectionOf(CTreeNode::RecordOf(expected));
    // Both have a session or neither; the ASSERT stops before a null one is read.
    ASSERT_EQ(connection != nullptr, expectedConnection != nullptr);
    if (connection != nullptr) {
        EXPECT_EQ(connection->ServerType, expectedConnection->ServerType);
        EXPECT_EQ(connection->Host, expectedConnection->Host);
        EXPECT_EQ(connection->WebPort, expectedConnection->WebPort);
        EXPECT_EQ(connection->User, expectedConnection->User);
        EXPECT_EQ(connection->Password, expectedConnection->Password);
        EXPECT_EQ(connection->Protocol, expectedConnection->Protocol);
        EXPECT_EQ(connection->ClientDateTimeInfo, expectedConnection->ClientDateTimeInfo);
        EXPECT_EQ(connection->GetBaseURL(true), expectedConnection->GetBaseURL(true));
    }
    // Equal counts first, so child(i) exists on both sides of the recursion.
    ASSERT_EQ(item->childCount(), expected->childCount());
    for (int i = 0; i < item->childCount(); ++i) {
        expectSameItems(item->child(i), expected->child(i));
    }
}

// A drop made a full record and a server connection for every copy it
// brought, kept until the World View closed: 20 drops of a folder of 200
// servers kept more than the records of as many items opened. Its copies
// go in lean, as a World View file's items are read, and are what adding
// them item by item as records made: shown, opened, connected, written to
// the World View file and to the clipboard alike.
TEST_F(TreeDragDropTest, ADroppedFolderGoesInLeanAsItsItemsAddedAsRecords) {
    // 300-character labels, here and on a server below, test long names.
    ClipboardFolder inner{QString(300, u'i'), {}};
    // An entry not yet given its host keeps it empty, and its port as it was.
    inner.children.push_back(
        {ClipboardServer{u"New Server"_qs, QString(), 0, QString(), QString()}});
    ClipboardFolder folder{u"Site & <1>"_qs, {}};
    folder.children.push_back(
        {ClipboardServer{u"node-1"_qs, u"h1.example"_qs, 8443, u"ops"_qs, u"p@ss:w/rd"_qs}});
    folder.children.push_back({inner});
    folder.children.push_back(
        {ClipboardServer{QString(300, u's'), u"fe80::1"_qs, 80, u"me"_qs, QString()}});
    folder.children.push_back({ClipboardFolder{u"Empty"_qs, {}}});
    CClipboardWriter writer;
    writer.AppendHeader(kClipFolder, 1);
    writer.AppendFolder(folder);
    const QByteArray bytes = writer.Bytes();
    // The writer's own header is dropped and replaced by one naming another process.
    const auto data = mime(header('F', kOtherProcess, 1) + bytes.mid(ClipboardHeader::kSize));

    // The same World View as records, where the copies are added.
    QTreeWidget expectedControl;
    CMyTree expectedTree;
    expectedTree.AttachTreeCtrl(&expectedControl);
    ASSERT_EQ(expectedTree.AddItemsFromXML(
                  u"<tree><root label='W'><folder label='A'/><folder label='B'/></root></tree>"_qs,
                  expectedTree.RootLevel()),
              1);
    QTreeWidgetItem* expectedRoot = expectedControl.topLevelItem(0);
    // Worked on the live root A, B, Srv: onto the root the copy goes last, at index 3. Into B it
    // is B's first child. Before Srv (index 2) it takes index 2, which the other tree matches by
    // going after its child 1, B.
    const struct {
        const char* what;
        std::initializer_list<int> target;
        bool insertBefore;
        std::initializer_list<int> landed;
        // Where the records go in the other World View: into its root or
        // into its folder B; after the item of that index, or last.
        bool intoFolder;
        int after;
    } cases[] = {
        {"into the World View's root", {}, false, {3}, false, -1},
        {"into a folder", {1}, false, {1, 0}, true, -1},
        {"before a server entry", {2}, true, {2}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Items with records before the drop; the drop, the XML write and the record copy must
        // make none.
        const QStringList madeBefore = LabelsWithRecords(control);
        // Cleared so that IsModified shows this drop set it.
        tree.ClearModified();
        ASSERT_TRUE(dnd.DoDrop(data.get(), Qt::MoveAction, at(c.target), c.insertBefore));
        QTreeWidgetItem* landed = at(c.landed);
        ASSERT_NE(landed, nullptr);
        EXPECT_TRUE(tree.IsModified());
        QString written;
        tree.WriteXML(written, 2, landed);
        // The record past its header, as a drag of the landed item would carry it.
        const QByteArray copied = TreeItemRecord(tree, landed).mid(ClipboardHeader::kSize);
        EXPECT_EQ(LabelsWithRecords(control), madeBefore)
            << "the drop, the save and the copy made none";

        QTreeWidgetItem* parent = c.intoFolder ? expectedRoot->child(1) : expectedRoot;
        QTreeWidgetItem* expected = addAsRecords(expectedTree, folder, parent,
                                                 c.after < 0 ? nullptr : parent->child(c.after));
        QString expectedWritten;
        expectedTree.WriteXML(expectedWritten, 2, expected);
        EXPECT_EQ(written, expectedWritten);
        EXPECT_EQ(copied, TreeItemRecord(expectedTree, expected).mid(ClipboardHeader::kSize))
            << "dragged again";
        expectSameItems(landed, expected);
    }
}

TEST_F(TreeDragDropTest, WorldViewDropAsksToSaveAndNeedsAGoodText) {
    const auto worldView = [](const QString& xml) {
        CClipboardWriter writer;
        writer.AppendText(xml);
        return mime(header('R', kOtherProcess, 1) + writer.Bytes());
    };
    const QString before = written();
    // Marked modified so the drop asks to save first; the No answer cancels it.
    tree.SetModified();
    site.saveAnswer = false;
    const auto good = worldView(u"<tree><root label='Other'><folder label='Z'/></root></tree>"_qs);
    EXPECT_FALSE(dnd.DoDrop(good.get(), Qt::CopyAction, at({}), false));
    EXPECT_EQ(site.saveQuestions, 1);
    site.saveAnswer = true;
    // Unclosed XML: with saving agreed, the text fails to read and the drop fails.
    const auto broken = worldView(u"<tree><root label='Other'><folder"_qs);
    EXPECT_FALSE(dnd.DoDrop(broken.get(), Qt::CopyAction, at({}), false));
    EXPECT_EQ(childTexts(at({})).first(), u"A") << "a text that does not read leaves the tree";
    EXPECT_FALSE(dnd.DoDrop(good.get(), Qt::MoveAction, at({}), false)) << "only as a copy";
    ASSERT_TRUE(dnd.DoDrop(good.get(), Qt::CopyAction, at({}), false));
    // The World View is replaced: the root's children are Z alone.
    EXPECT_EQ(childTexts(at({})), QStringList({u"Z"_qs}));
}

TEST_F(TreeDragDropTest, DragEventsOnTheViewportMarkAndDrop) {
    QTreeWidgetItem* a1 = at({0, 0});
    QTreeWidgetItem* b = at({1});
    const auto data = mime(TreeItemRecord(tree, a1));
    const QRect rect = control.visualItemRect(b);
    QWidget* viewport = control.viewport();

    QDragEnterEvent enter(rect.center(), Qt::CopyAction | Qt::MoveAction, data.get(),
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // Entering over B's centre offers a move, highlights B and shows no insert mark.
    EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
    EXPECT_EQ(dnd.DropHighlight(), b);
    EXPECT_EQ(dnd.InsertMark(), nullptr);

    // One pixel below B's top counts as the top edge: the mark moves to B for an insert before it,
    // and the highlight clears.
    QDragMoveEvent topEdge(QPoint(rect.center().x(), rect.top() + 1),
                           Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                           Qt::NoModifier);
    QApplication::sendEvent(viewport, &topEdge);
    EXPECT_EQ(dnd.InsertMark(), b);
    EXPECT_EQ(dnd.DropHighlight(), nullptr);

    QDragMoveEvent onA1(control.visualItemRect(a1).center(), Qt::CopyAction | Qt::MoveAction,
                        data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &onA1);
    EXPECT_FALSE(onA1.isAccepted()) << "onto itself";

    QDropEvent drop(rect.center(), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                    Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    // Dropped on B's centre: A1 moves under B, the highlight clears and the tree's drop id is
    // empty again.
    QApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(childTexts(b), QStringList({u"A1"_qs}));
    EXPECT_EQ(dnd.DropHighlight(), nullptr);
    EXPECT_TRUE(tree.GetDropID().isEmpty());

    // A1 now sits under B, and a record of A1 dropped onto A1 itself is refused.
    QDropEvent refused(control.visualItemRect(a1).center(), Qt::CopyAction | Qt::MoveAction,
                       data.get(), Qt::LeftButton, Qt::NoModifier);
    refused.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(viewport, &refused);
    EXPECT_FALSE(refused.isAccepted()) << "the source keeps its item";
}

// A drop while another World View goes in landed in the half-moved one; the
// fill's end then took the new World View as unchanged. The drop is refused
// until the World View is in, and taken once it is.
TEST_F(TreeDragDropTest, NoDropLandsInAWorldViewGoingIn) {
    const auto data = mime(fromOtherConsole(at({1})));
    // Onto the World View's first folder, once there is one.
    const auto dropOnFirstFolder = [&] {
        QTreeWidgetItem* folder = at({0});
        if (folder == nullptr) {
            return false;
        }
        return dropAt(data.get(), control.visualItemRect(folder).center());
    };
    QString worldView = u"<tree><root label='New'>"_qs;
    // Forty folders, each with one server, make a fill that the pump can break into.
    for (int folder = 0; folder < 40; ++folder) {
        worldView += u"<folder label='f%1'><system label='s%1'/></folder>"_qs.arg(folder);
    }
    int dropsTried = 0;
    int dropsTaken = 0;
    // While the fill runs and a first folder exists, each pump tries one drop onto it.
    services.onPump = [&] {
        if (tree.IsFilling() && at({0}) != nullptr) {
            ++dropsTried;
            dropsTaken += dropOnFirstFolder() ? 1 : 0;
        }
    };
    tree.SetMainTree(true);
    tree.SetTurnTime(std::chrono::milliseconds(0));
    ASSERT_EQ(tree.ReplaceFromXML(worldView + u"</root></tree>"_qs), 1);
    services.onPump = nullptr;

    EXPECT_GT(dropsTried, 0);
    // Every try was refused, the new tree is unmodified, and f0 holds only s0; after the fill the
    // same drop adds B.
    EXPECT_EQ(dropsTaken, 0);
    EXPECT_FALSE(tree.IsModified());
    EXPECT_EQ(childTexts(at({0})), QStringList({u"s0"_qs}));
    EXPECT_TRUE(dropOnFirstFolder()) << "once the World View is in";
    EXPECT_EQ(childTexts(at({0})), QStringList({u"s0"_qs, u"B"_qs}));
}

// A drop looked through the whole World View for an item named "Group List",
// making every item's record on the way: seconds in a World View of 200,000
// items, and their memory kept. It lands where it is dropped, selects again
// the group below "Group List" that held the selection, and makes the
// records only of the items it touches.
TEST_F(TreeDragDropTest, ADropInALargeWorldViewTouchesOnlyItsItems) {
    // 2000 folders of 5 servers, plus root, the Ops folder and its server, make 12,003 items.
    constexpr int kFolders = 2000;
    constexpr int kServersPerFolder = 5;
    QString worldView = u"<tree><root label='World View'>"_qs;
    for (int folder = 0; folder < kFolders; ++folder) {
        worldView += u"<folder label='f%1'>"_qs.arg(folder);
        for (int server = 0; server < kServersPerFolder; ++server) {
            worldView += u"<system label='s%1-%2' hostname='h%1-%2'/>"_qs.arg(folder).arg(server);
        }
        worldView += u"</folder>"_qs;
    }
    ASSERT_EQ(
        tree.ReplaceFromXML(worldView + u"<folder label='Ops'><system label='Ops' hostname='ops'/>"
                                        u"</folder></root></tree>"_qs),
        1);
    // Group List goes under the Ops server, at({2000, 0}), so Admins is at({2000, 0, 0, 0}) and
    // Ann below it.
    ASSERT_EQ(tree.AddItemsFromXML(u"<tree><item label='Group List' id='GL'>"
                                   u"<item label='Admins' id='admins@m1' tree-url='/a'>"
                                   u"<item label='Ann' id='ann' tree-url='/ann'/>"
                                   u"</item></item></tree>"_qs,
                                   at({kFolders, 0})),
              1);
    QTreeWidgetItem* admins = at({kFolders, 0, 0, 0});
    QTreeWidgetItem* ann = at({kFolders, 0, 0, 0, 0});
    // Selecting Ann makes the records along her path; those count as made before.
    ASSERT_EQ(tree.SelectItem(ann, true), 1);
    const std::set<const QTreeWidgetItem*> madeBefore = itemsWithRecords();

    QTreeWidgetItem* source = at({3});
    QTreeWidgetItem* target = at({kFolders - 10});
    const auto data = mime(TreeItemRecord(tree, source));
    // Away from the edges, where a drag scrolls the view.
    control.scrollToItem(target, QAbstractItemView::PositionAtCenter);
    // The view lays the World View's rows out in its own turn.
    ASSERT_TRUE(waitInEventLoop(
        [&] { return control.itemAt(control.visualItemRect(target).center()) == target; }));
    ASSERT_TRUE(dropAt(data.get(), control.visualItemRect(target).center()));
    // f1990 keeps its five servers and gains the copy of f3 as its sixth, last child.
    ASSERT_EQ(target->childCount(), kServersPerFolder + 1);
    QTreeWidgetItem* dropped = target->child(kServersPerFolder);
    EXPECT_EQ(dropped->text(0), u"f3");
    EXPECT_EQ(childTexts(dropped), childTexts(source));
    EXPECT_EQ(tree.GetSelectedItem(), admins) << "the group below Group List";

    // Records allowed: those from before, the target, the copy and its children, and each ancestor
    // of Ann.
    std::set<const QTreeWidgetItem*> touched = madeBefore;
    touched.insert(target);
    touched.insert(dropped);
    for (int i = 0; i < dropped->childCount(); ++i) {
        touched.insert(dropped->child(i));
    }
    for (const QTreeWidgetItem* item = ann; item != nullptr; item = item->parent()) {
        touched.insert(item);
    }
    QStringList untouched;
    for (const QTreeWidgetItem* item : itemsWithRecords()) {
        if (touched.count(item) == 0) {
            untouched << item->text(0);
        }
    }
    // Names at most the first five untouched items on failure.
    EXPECT_EQ(untouched.size(), 0) << untouched.mid(0, 5).join(u", ").toStdString();
}

TEST_F(TreeDragDropTest, HoveringExpandsTheItemUnder) {
    QTreeWidgetItem* a = at({0});
    // Collapsed first, so the expand the hover brings can be seen.
    a->setExpanded(false);
    const auto data = mime(TreeItemRecord(tree, at({1})));
    QDragEnterEvent enter(control.visualItemRect(a).center(), Qt::CopyAction | Qt::MoveAction,
                          data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control.viewport(), &enter);
    EXPECT_FALSE(a->isExpanded());
    // The hover delay is a second and a half: a loaded machine running the
    // thread sanitizer's build may take seconds more to fire it.
    EXPECT_TRUE(waitInEventLoop([a] { return a->isExpanded(); }, 10000));
    EXPECT_EQ(site.expanded, std::vector<QTreeWidgetItem*>{a}) << "the pane fetches it";
}

TEST_F(TreeDragDropTest, PasteTakesOnlyServerFileObjectsOfThisConsole) {
    QGuiApplication::clipboard()->setMimeData(
        mime(header('D', CClipboardWriter::ThisProcessId(), idOf(source))).release());
    // With no target nothing is pasted.
    dnd.Paste(nullptr);
    EXPECT_EQ(site.pastedOnto, nullptr);
    dnd.Paste(target);
    EXPECT_EQ(site.pastedOnto, target);
    site.pastedOnto = nullptr;
    // A D record of another process is not pasted.
    QGuiApplication::clipboard()->setMimeData(mime(header('D', kOtherProcess, 1)).release());
    dnd.Paste(target);
    EXPECT_EQ(site.pastedOnto, nullptr);
}

TEST_F(TreeDragDropTest, CopyOffersTheLabelAndTheRecord) {
    dnd.Copy(server);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), u"Srv");
    EXPECT_EQ(data->data(QString::fromLatin1(kClipboardItemMime)), TreeItemRecord(tree, server));
    // The password-manager hint goes on the clipboard with the label and the record.
    EXPECT_EQ(data->data(QString::fromLatin1(kPasswordManagerHintMime)), "secret");
}

TEST_F(TreeDragDropTest, CutOffersTheRecordAndLeavesTheDeleteToThePane) {
    dnd.Cut(nullptr);
    EXPECT_TRUE(site.deleted.empty()) << "nothing to cut";
    dnd.Cut(server);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(QString::fromLatin1(kClipboardItemMime)), TreeItemRecord(tree, server));
    // Cut puts the record on the clipboard and hands the server to the site to delete.
    EXPECT_EQ(site.deleted, std::vector<QTreeWidgetItem*>{server});
}

}  // namespace
