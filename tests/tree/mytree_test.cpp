/*
 * Tests CMyTree driving a QTreeWidget through the TreeTest fixture: ids and full paths, finding
 * servers and items, count suffixes on labels, the modified mark, removal and its deferred
 * freeing, logging out every server under an item, folder images, nodes serving their label and
 * image to the control, selection, replacing from text, reading local files and a destroyed
 * control. MyTreeTest loads a World View with a folder Lab holding Alpha and Beta and Gamma at the
 * root, then adds items under Alpha; at({...}) follows child indices from the root. LogoutAllTest
 * swaps the connection maker for a recording subclass whose static fields the tests set and read,
 * and restores it in TearDown.
 */
#include "nestedloops.h"
#include "support/eventloopwait.h"
#include "tree/serverconnection.h"
#include "tree/treeimages.h"
#include "treefixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

class MyTreeTest : public TreeTest {
protected:
    void SetUp() override {
        // load returns 1 on success. Alpha has port 8080 and Beta none, and Gamma shares Alpha's
        // host with no port, which the host searches below rely on.
        ASSERT_EQ(load(u"<tree><root label='World View'><folder label='Lab'>"
                       u"<system label='Alpha' hostname='alpha' web-port='8080'/>"
                       u"<system label='Beta' hostname='beta'/></folder>"
                       u"<system label='Gamma' hostname='alpha'/></root></tree>"_qs),
                  1);
        // at({}) is the root itself; each index picks a child one level further down.
        lab = at({0});
        alpha = at({0, 0});
        beta = at({0, 1});
        gamma = at({1});
        // The tests treat Nodes as Alpha's first and, after a replace that fails, only child, so
        // the panel item adds no child of its own.
        ASSERT_EQ(tree.AddItemsFromXML(u"<tree><item label='panel' panel-type='list'/>"
                                       u"<item label='Nodes' id='nodes' tree-url='/n'>"
                                       u"<item label='Router' tree-url='/r'/></item></tree>"_qs,
                                       alpha),
                  1);
        nodes = alpha->child(0);
    }

    // These point at items the control owns; a test that removes one must not use it afterwards.
    QTreeWidgetItem* lab = nullptr;
    QTreeWidgetItem* alpha = nullptr;
    QTreeWidgetItem* beta = nullptr;
    QTreeWidgetItem* gamma = nullptr;
    QTreeWidgetItem* nodes = nullptr;
};

TEST_F(MyTreeTest, IdentityOfItems) {
    // The root's id is its label after "||", a server's its hostname rather than its label, an
    // item with an id attribute that id.
    EXPECT_EQ(tree.GetID(at({})), u"||World View");
    EXPECT_EQ(tree.GetID(alpha), u"alpha");
    EXPECT_EQ(tree.GetID(nodes), u"nodes");
    // A full path joins the ids from the root down with "|"; Lab and Router have no id and add
    // their labels.
    EXPECT_EQ(tree.GetFullCurl(alpha), u"||World View|Lab|alpha");
    EXPECT_EQ(tree.GetFullCurl(nodes->child(0)), u"||World View|Lab|alpha|nodes|Router");
    // The root's id stays "||World View" after SetModified, though its shown text gains a mark.
    tree.SetModified();
    EXPECT_EQ(tree.GetID(at({})), u"||World View");
    control.setCurrentItem(beta);
    // GetID(nullptr) takes the control's current item.
    EXPECT_EQ(tree.GetID(nullptr), u"beta");
    EXPECT_EQ(tree.GetID(tree.RootLevel()), u"||World View");
}

TEST_F(MyTreeTest, ServersOfItems) {
    QTreeWidgetItem* router = nodes->child(0);
    // The server entry is found by walking up from Router; Lab has none above it, giving nullptr.
    EXPECT_EQ(tree.FindSystemItem(router), alpha);
    EXPECT_EQ(tree.FindSystemItem(lab), nullptr);
    EXPECT_EQ(tree.GetSystemItemText(router), u"Alpha");
    EXPECT_EQ(tree.GetServerURL(router), u"http://alpha:8080");
    EXPECT_EQ(tree.GetServerURL(lab), u"TreeDataError");
    EXPECT_TRUE(tree.SameSystem(router, nodes));
    EXPECT_FALSE(tree.SameSystem(router, beta));
    // Lab and the root are under no server, so they do not count as the same server.
    EXPECT_FALSE(tree.SameSystem(lab, at({})));
    EXPECT_TRUE(tree.IsUnderKind(router, 'S'));
    EXPECT_TRUE(tree.IsUnderKind(router, 'F'));
    EXPECT_FALSE(tree.IsUnderKind(gamma, 'F'));
}

TEST_F(MyTreeTest, FindingItems) {
    // With port 0 Alpha, the first entry with host "alpha", is found; with port 80 only Gamma,
    // whose port is unset, matches; the host match is case-sensitive.
    EXPECT_EQ(tree.FindSystemByHost(u"alpha"_qs, 0, nullptr), alpha);
    EXPECT_EQ(tree.FindSystemByHost(u"alpha"_qs, 80, nullptr), gamma);
    EXPECT_EQ(tree.FindSystemByHost(u"Alpha"_qs, 0, nullptr), nullptr);
    EXPECT_EQ(tree.FindItemByName(u"/r"_qs, nullptr), nodes->child(0));
    EXPECT_EQ(tree.FindItemByName(u"server"_qs, lab), alpha);
    EXPECT_EQ(tree.FindItemByPath({u"||World View"_qs, u"Lab"_qs, u"beta"_qs}), beta);
    EXPECT_EQ(tree.FindItemByPath({u"||World View"_qs, u"Nope"_qs}), nullptr);
    EXPECT_TRUE(tree.IsUnderName(u"Lab"_qs, nodes));
    EXPECT_FALSE(tree.IsUnderName(u"Lab"_qs, gamma));
    // The id comes from Beta's record, and id 0 finds nothing.
    const quint32 id = record(beta)->GetItemId();
    EXPECT_EQ(tree.FindItemById(id), beta);
    EXPECT_EQ(tree.FindItemById(0), nullptr);
}

// A search ignores a count in parentheses and trailing blanks on either label, but still needs the
// same case and the whole word: "Nodes (3)" finds "Nodes (12)" and "Node" does not.
TEST_F(MyTreeTest, ChildLabelsMatchWithoutTheirCounts) {
    nodes->setText(0, u"Nodes (12)"_qs);
    const struct {
        QString label;
        bool found;
    } cases[] = {{u"Nodes"_qs, true},
                 {u"Nodes (3)"_qs, true},
                 {u"Nodes  \t"_qs, true},
                 {u"nodes"_qs, false},
                 {u"Node"_qs, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(tree.FindChildByLabel(c.label, alpha) == nodes, c.found) << c.label;
    }
}

// The shown count is one less than the rows given: 13 rows show 12 and 2 show 1, while 1 or 0 show
// "(Empty)"; each call replaces the earlier suffix, in the record's label too.
TEST_F(MyTreeTest, CountSuffixReplacesAnEarlierOne) {
    const struct {
        int rows;
        QString text;
    } cases[] = {{13, u"Nodes (12)"_qs},
                 {1, u"Nodes (Empty)"_qs},
                 {0, u"Nodes (Empty)"_qs},
                 {2, u"Nodes (1)"_qs}};
    for (const auto& c : cases) {
        ASSERT_EQ(tree.SetItemCount(nodes, c.rows), 1);
        EXPECT_EQ(nodes->text(0), c.text);
        EXPECT_EQ(record(nodes)->GetLabel(), c.text);
    }
    tree.RemoveItemCount(nodes);
    EXPECT_EQ(nodes->text(0), u"Nodes");
}

TEST_F(MyTreeTest, ALabelEndingInParenthesesKeepsThemUnderItsCount) {
    // A label already ending in parentheses keeps them; RemoveItemCount leaves them, and every
    // count is added after them and replaced there.
    nodes->setText(0, u"Lab (East)"_qs);
    tree.RemoveItemCount(nodes);
    EXPECT_EQ(nodes->text(0), u"Lab (East)"_qs) << "the server's own parentheses stay";
    tree.SetItemCount(nodes, 13);
    EXPECT_EQ(nodes->text(0), u"Lab (East) (12)"_qs);
    tree.SetItemCount(nodes, 4);
    EXPECT_EQ(nodes->text(0), u"Lab (East) (3)"_qs);
    tree.SetItemCount(nodes, 1);
    EXPECT_EQ(nodes->text(0), u"Lab (East) (Empty)"_qs);
}

TEST_F(MyTreeTest, CountGoesToTheCountItemWhileItExists) {
    // While the count item exists, the count goes on its label instead of the item counted.
    tree.SetCountItem(nodes->child(0));
    tree.SetItemCount(nodes, 5);
    EXPECT_EQ(nodes->child(0)->text(0), u"Router (4)");
    // Once DeleteChildren has removed the count item, the count goes back on Nodes itself.
    tree.DeleteChildren(nodes);
    tree.SetItemCount(nodes, 5);
    EXPECT_EQ(nodes->text(0), u"Nodes (4)");
}

TEST_F(MyTreeTest, ModifiedMarkChangesOnlyTheRootText) {
    tree.ClearModified();
    EXPECT_FALSE(tree.IsModified());
    tree.AddFolderItem(lab, u"New"_qs);
    EXPECT_TRUE(tree.IsModified());
    // The mark is two blanks and an asterisk on the root's shown text only; its record's label
    // stays plain.
    EXPECT_EQ(at({})->text(0), u"World View  *");
    EXPECT_EQ(record(at({}))->GetLabel(), u"World View");
    tree.ClearModified();
    EXPECT_EQ(at({})->text(0), u"World View");
}

TEST_F(MyTreeTest, RemovingItemsTakesTheirSubtrees) {
    // DeleteChildren returns 1 and RemoveItem the removed item's parent, or nullptr for the root,
    // after which the control is empty.
    EXPECT_EQ(tree.DeleteChildren(alpha), 1);
    EXPECT_EQ(alpha->childCount(), 0);
    EXPECT_EQ(tree.RemoveItem(beta), lab);
    EXPECT_EQ(lab->childCount(), 1);
    EXPECT_EQ(tree.RemoveItem(at({})), nullptr);
    EXPECT_EQ(control.topLevelItemCount(), 0);
}

// A box or a login's wait runs on top of a caller that may still hold an
// item: what a command run there removes leaves the tree at once, but is
// freed only once the main loop runs its own turn again. It was deleted at
// once, under the caller.
TEST_F(MyTreeTest, WhatLeavesTheTreeInANestedLoopIsFreedAtTheMainLoopsLevel) {
    // Both ways of removing the watched item are run inside a turn the main loop did not start
    // itself.
    const struct {
        const char* name;
        std::function<void(QTreeWidgetItem*)> remove;
    } cases[] = {
        {"the item", [this](QTreeWidgetItem* item) { EXPECT_EQ(tree.RemoveItem(item), lab); }},
        {"its parent's children", [this](QTreeWidgetItem*) { tree.DeleteChildren(lab); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool freed = false;
        auto* watched = new WatchedItem(freed);
        lab->addChild(watched);
        bool inTree = true;
        bool freedInside = true;
        // The single shot runs in a turn of the main loop; the nested loop inside it is where
        // removing must not free, checked again one nested loop deeper.
        QTimer::singleShot(0, [&] {
            inNestedLoop([&] {
                c.remove(watched);
                inTree = lab->indexOfChild(watched) >= 0;
                inNestedLoop([&] { freedInside = freed; });
            });
        });
        // waitInEventLoop gives false when the item is never freed; the flags are checked only
        // after, once the turn has ended.
        EXPECT_TRUE(waitInEventLoop([&] { return freed; }))
            << "not freed once the main loop ran its own turn";
        EXPECT_FALSE(inTree);
        EXPECT_FALSE(freedInside);
    }
}

// A session whose logout is recorded by its host, and runs what the events
// of a logout may run.
class RecordedLogoutConnection : public CServerConnection {
public:
    // Static inline, so the connections the maker creates and the tests share one record and one
    // hook.
    static inline QStringList logouts;
    static inline std::function<void(const QString& host)> duringLogout;

    // Clone makes the subclass again, so a copied entry records its logout too.
    std::unique_ptr<CServerConnection> Clone() const override {
        auto copy = std::make_unique<RecordedLogoutConnection>();
        copy->CopySettingsFrom(*this);
        return copy;
    }
    // The host is recorded and the hook run before the base logout.
    int LogoutSession(CMyTree* tree, QTreeWidgetItem* item) override {
        logouts << Host;
        if (duringLogout) {
            duringLogout(Host);
        }
        return CServerConnection::LogoutSession(tree, item);
    }
};

// A World View read lean, whose server entries log out as recorded.
class LogoutAllTest : public TreeTest {
protected:
    void SetUp() override {
        // SetServerConnectionMaker returns the maker it replaces, kept for TearDown to put back.
        m_maker = SetServerConnectionMaker([]() -> std::unique_ptr<CServerConnection> {
            return std::make_unique<RecordedLogoutConnection>();
        });
        ASSERT_EQ(load(u"<tree><root label='World View'><folder label='Lab'>"
                       u"<system label='Alpha' hostname='alpha'/>"
                       u"<system label='Beta' hostname='beta'/>"
                       u"<folder label='Deep'><folder label='Deeper'>"
                       u"<system label='Delta' hostname='delta'/></folder></folder></folder>"
                       u"<system label='Gamma' hostname='gamma'/>"
                       u"<system label='Eps' hostname='eps'/>"
                       u"<system label='Zeta' hostname='zeta'/></root></tree>"_qs),
                  1);
        // A server's own items may hold an entry of a server of their own.
        ASSERT_EQ(tree.AddItemsFromXML(
                      u"<tree><item label='Inner' item-type='system' hostname='inner'/></tree>"_qs,
                      at({0, 0})),
                  1);
    }
    // Puts the earlier maker back and empties the static record and hook, so other tests see
    // neither.
    void TearDown() override {
        SetServerConnectionMaker(m_maker);
        RecordedLogoutConnection::logouts.clear();
        RecordedLogoutConnection::duringLogout = nullptr;
    }

private:
    ServerConnectionMaker m_maker = nullptr;
};

// The exit logs out every server logged in, a logout of an item those
// under it, found among the entries whose records were made rather than by
// a walk of the World View. An entry among a server's own items is left to
// its server, one logged in and deleted is not touched, one never logged in
// is passed over, and one that the events of a logout before it delete is
// passed over too. The logouts come in the order the entries were read.
TEST_F(LogoutAllTest, LogsOutExactlyTheServersLoggedInUnderTheItem) {
    QTreeWidgetItem* lab = at({0});
    QTreeWidgetItem* alpha = at({0, 0});
    QTreeWidgetItem* beta = at({0, 1});
    QTreeWidgetItem* deep = at({0, 2});
    QTreeWidgetItem* gamma = at({1});
    QTreeWidgetItem* eps = at({2});
    // Four servers are logged in: Alpha, Inner under it, Delta two folders down, and Gamma; Beta
    // never is.
    const std::vector<QTreeWidgetItem*> loggedIn = {alpha, at({0, 0, 0}), at({0, 2, 0, 0}), gamma};
    ASSERT_EQ(record(beta)->GetLabel(), u"Beta");
    // Eps is logged in and then removed; the guarded pointer turns null once its connection is
    // freed, so no later logout can reach it.
    connection(eps)->LoggedIn = true;
    const CGuardedPtr<CServerConnection> epsConnection(connection(eps));
    tree.RemoveItem(eps);
    ASSERT_TRUE(waitInEventLoop([&] { return !epsConnection; })) << "the deleted entry is freed";

    const struct {
        const char* name;
        QTreeWidgetItem* top;
        QStringList loggedOut;
        std::function<void(const QString& host)> duringLogout;
    } cases[] = {
        {"the whole World View", nullptr, {u"alpha"_qs, u"delta"_qs, u"gamma"_qs}, {}},
        {"a folder", lab, {u"alpha"_qs, u"delta"_qs}, {}},
        {"a folder deep down", deep, {u"delta"_qs}, {}},
        {"a server with a server entry of its own", alpha, {u"alpha"_qs}, {}},
        {"a server under the root", gamma, {u"gamma"_qs}, {}},
        {"a server never logged in", beta, {}, {}},
        {"the whole World View, a logout deleting a server after it",
         nullptr,
         {u"alpha"_qs, u"delta"_qs},
         [&](const QString& host) {
             // Gamma leaves the tree during Alpha's logout, so the whole World View logs out only
             // Alpha and Delta.
             if (host == u"alpha") {
                 tree.RemoveItem(gamma);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same four servers logged in and an empty record.
        for (QTreeWidgetItem* server : loggedIn) {
            connection(server)->LoggedIn = true;
        }
        RecordedLogoutConnection::logouts.clear();
        RecordedLogoutConnection::duringLogout = c.duringLogout;
        tree.LogoutAll(c.top);
        EXPECT_EQ(RecordedLogoutConnection::logouts, c.loggedOut);
    }
    // The root's record holds the modified mark of the deletes.
    EXPECT_EQ(LabelsWithRecords(control),
              (QStringList{u"World View  *"_qs, u"Alpha"_qs, u"Inner"_qs, u"Beta"_qs, u"Delta"_qs}))
        << "no record made but those of the entries touched";
}

TEST_F(MyTreeTest, FolderImagesFollowTheirPlace) {
    // A folder added under the root gets the open image and is expanded; one added under a folder
    // gets the closed image.
    QTreeWidgetItem* top = tree.AddFolderItem(at({}), u"Top"_qs);
    QTreeWidgetItem* inner = tree.AddFolderItem(top, u"Inner"_qs);
    EXPECT_EQ(record(top)->ImageIdx, kImageFolderOpen);
    EXPECT_TRUE(top->isExpanded());
    EXPECT_EQ(record(inner)->ImageIdx, kImageFolderClosed);
    tree.AddFolderItem(inner, u"Leaf"_qs);
    inner->setExpanded(true);
    tree.SetItemImage(inner, kImageFolderOpen);
    // Collapsing the folder puts the closed image back on its record, though the open image was
    // set before.
    tree.CollapseItem(inner);
    EXPECT_FALSE(inner->isExpanded());
    EXPECT_EQ(record(inner)->ImageIdx, kImageFolderClosed);
}

TEST_F(MyTreeTest, InsertingAfterAnItemKeepsTheOrder) {
    QTreeWidgetItem* first = lab->child(0);
    // The third argument places the new folder after the given sibling.
    tree.AddFolderItem(lab, u"Between"_qs, first);
    EXPECT_EQ(childTexts(lab), (QStringList{u"Alpha"_qs, u"Between"_qs, u"Beta"_qs}));
}

TEST_F(MyTreeTest, ControlCopiesOfNodesCopyTheirRecords) {
    // A control copy carries its own copy of the record, with a new id but the same connection
    // host, and copies the children as well.
    std::unique_ptr<QTreeWidgetItem> copy(alpha->clone());
    const CMyItem* copied = CTreeNode::RecordOf(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, record(alpha));
    EXPECT_NE(copied->GetItemId(), record(alpha)->GetItemId());
    EXPECT_EQ(static_cast<const CSystemItem*>(copied)->GetSystem()->Host, u"alpha");
    EXPECT_EQ(copy->childCount(), alpha->childCount());
}

TEST_F(MyTreeTest, NodesServeTheirLabelAndImageAndTellTheControlOfChanges) {
    QTreeWidgetItem* router = nodes->child(0);
    // Column 0's text and icon are served by the node from its record.
    ASSERT_EQ(router->type(), CTreeNode::kType);
    EXPECT_EQ(router->data(0, Qt::EditRole).toString(), u"Router");
    EXPECT_FALSE(router->icon(0).isNull());
    QSignalSpy changes(&control, &QTreeWidget::itemChanged);
    // Setting the same text emits no itemChanged; the edit through the model and the icon change
    // below each emit one.
    router->setText(0, u"Router"_qs);
    EXPECT_EQ(changes.count(), 0) << "an unchanged label tells no view";
    const QModelIndex index = control.indexFromItem(router);
    ASSERT_TRUE(control.model()->setData(index, u"Edge"_qs, Qt::EditRole));
    EXPECT_EQ(router->text(0), u"Edge");
    EXPECT_EQ(control.model()->data(index).toString(), u"Edge");
    EXPECT_EQ(changes.count(), 1);
    router->setIcon(0, QIcon());
    EXPECT_TRUE(router->icon(0).isNull());
    EXPECT_EQ(changes.count(), 2);
    // Other columns and roles stay with the control's item.
    router->setText(1, u"second"_qs);
    router->setToolTip(0, u"tip"_qs);
    EXPECT_EQ(router->text(1), u"second");
    EXPECT_EQ(router->toolTip(0), u"tip");
    EXPECT_EQ(router->text(0), u"Edge");

    std::unique_ptr<QTreeWidgetItem> copy(alpha->clone());
    EXPECT_EQ(copy->text(0), u"Alpha");
    EXPECT_FALSE(copy->icon(0).isNull());
    // Sorting reads the served labels, giving Beta before Alpha in descending order.
    lab->sortChildren(0, Qt::DescendingOrder);
    EXPECT_EQ(childTexts(lab), (QStringList{u"Beta"_qs, u"Alpha"_qs}));
}

TEST_F(MyTreeTest, SelectingAnItemRemembersIt) {
    // SelectItem returns 1, also for an item already selected; nullptr with true selects the root.
    EXPECT_EQ(tree.SelectItem(nodes, false), 1);
    EXPECT_EQ(tree.GetSelectedItem(), nodes);
    EXPECT_EQ(tree.SelectItem(nodes, false), 1);
    EXPECT_EQ(tree.SelectItem(nullptr, true), 1);
    EXPECT_EQ(tree.GetSelectedItem(), at({}));
}

TEST_F(MyTreeTest, ReplacingKeepsTheTreeWhenTheTextIsDamaged) {
    const QString before = written();
    // Text that breaks off returns 0 and leaves the tree written exactly as before.
    EXPECT_EQ(tree.ReplaceFromXML(u"<tree><root label='Other'><folder label='x'>"_qs), 0);
    EXPECT_EQ(written(), before);
    EXPECT_EQ(alpha->childCount(), 1);
    // A whole text replaces the tree, expands the root and its first child, and leaves it
    // unmodified.
    ASSERT_EQ(
        tree.ReplaceFromXML(u"<tree><root label='Other'><folder label='x'/></root></tree>"_qs), 1);
    EXPECT_EQ(record(at({}))->GetLabel(), u"Other");
    EXPECT_EQ(childTexts(at({})), QStringList{u"x"_qs});
    EXPECT_TRUE(at({})->isExpanded());
    EXPECT_TRUE(at({0})->isExpanded());
    EXPECT_FALSE(tree.IsModified());
}

TEST_F(MyTreeTest, LocalFilesFillItemsAndUnreadableOnesAreReported) {
    QTemporaryDir folder;
    const QString path = folder.filePath(u"tree.xml"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<tree><item label='R\xc3\xa9seau' tree-url='/r'/></tree>");
    file.close();
    ASSERT_EQ(tree.AddItemsFromURL(path, lab, false), 1);
    EXPECT_EQ(childTexts(lab), QStringList{u"R\u00e9seau"_qs});
    EXPECT_EQ(tree.AddItemsFromURL(u"file://"_qs + path, lab, false), 1);

    // A missing file returns 0 either way; the third argument decides whether a popup reports it.
    EXPECT_EQ(tree.AddItemsFromURL(folder.filePath(u"missing"_qs), lab, true), 0);
    EXPECT_TRUE(services.popups().empty());
    EXPECT_EQ(tree.AddItemsFromURL(folder.filePath(u"missing"_qs), lab, false), 0);
    ASSERT_EQ(services.popups().size(), 1u);
    EXPECT_EQ(services.popups()[0].text,
              u"Could not read file: "_qs + folder.filePath(u"missing"_qs));
    // After both reads and the failed ones, Lab still shows one child.
    EXPECT_EQ(childTexts(lab), QStringList{u"R\u00e9seau"_qs});
}

}  // namespace

namespace {

TEST(MyTreeControlTest, DestroyedControlDetachesItself) {
    CMyTree tree;
    {
        QTreeWidget control;
        // The control is destroyed at the end of this block while the tree outlives it.
        tree.AttachTreeCtrl(&control);
        ASSERT_NE(tree.AddRootItem(u"W"_qs), nullptr);
    }
    // The tree has let go of the control and its root, and adding items fails with 0 instead of
    // reaching the destroyed control.
    EXPECT_EQ(tree.GetTreeCtrl(), nullptr);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    EXPECT_EQ(tree.AddItemsFromXML(u"<tree><root label='W'/></tree>"_qs, nullptr), 0);
}

}  // namespace
