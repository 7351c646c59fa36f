// Lookups by name, host and path, the items' identities and the World View's
// writing read what lean items hold: they find what they find in a tree whose
// records are all made, and make none.

#include "treefixture.h"

#include <QTreeWidgetItemIterator>

#include <optional>
#include <vector>

namespace {

// Alpha and Gamma share the host alpha: Alpha has web port 8080, and Gamma gives none, so it is
// written and found with port 80. Beta has no host at all. The slash after Racks is part of its
// label.
const QString kWorldView =
    u"<tree><root label='World View'>"
    u"<folder label='Lab'>"
    u"<system label='Alpha' hostname='alpha' web-port='8080'/>"
    u"<system label='Beta'/></folder>"
    u"<folder label='Racks/'><system label='Gamma' hostname='alpha'/>"
    u"</folder></root></tree>"_qs;

// What Alpha's server sends for it.
const QString kAlphaReply =
    u"<tree><item label='panel' panel-type='list'/>"
    u"<item label='Nodes' id='nodes' tree-url='/n'>"
    u"<item label='Router' tree-url='/r&amp;Dir=a b&amp;x=1'/>"
    u"<item label='Switch' main-grid-url='/g' url='/u' tab1-curl='curl:a' tab2-curl='curl:b' "
    u"tab4-curl='curl:d'/>"
    u"<item label='World View' tree-url='/wv'/></item>"
    u"<item label='Group List' id='GL'>"
    u"<item label='Admins' id='admins@m1' main-browser-url='/b'/></item>"
    u"<item label='etc' item-type='dirlist' mode='16877' tree-url='/d'/></tree>"_qs;

// A place in a tree: the child indexes from the first root item; none for
// no item.
using Place = std::optional<std::vector<int>>;

// Climbs from the item to the top level, putting each item's index in its parent at the front.
// Admins, for instance, gives {0, 0, 1, 0}. The top-level item itself gives an empty vector, while
// a null item gives nullopt. Which top-level item the climb ended at is not kept, so places are
// read from the first one.
Place placeOf(QTreeWidgetItem* item) {
    if (item == nullptr) {
        return std::nullopt;
    }
    std::vector<int> indexes;
    for (; item->parent() != nullptr; item = item->parent()) {
        indexes.insert(indexes.begin(), item->parent()->indexOfChild(item));
    }
    return indexes;
}

// The iterator walks every item of the control in pre-order, closed ones included, so every item
// is visited whether it is shown or not.
std::vector<QTreeWidgetItem*> everyItem(QTreeWidget& control) {
    std::vector<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(&control); *it != nullptr; ++it) {
        items.push_back(*it);
    }
    return items;
}

// The same World View twice: `tree` as it was read, its items lean, but
// for a few that were asked for their records; `full` with every record
// made, as each item was before items were read lean.
class TreeLookupTest : public TreeTest {
protected:
    // Both trees read the same World View and the same reply under Alpha. Their items therefore
    // stand at equal index paths, which `twin` relies on.
    void SetUp() override {
        full.AttachTreeCtrl(&fullControl);
        for (CMyTree* each : {&tree, &full}) {
            ASSERT_EQ(each->AddItemsFromXML(kWorldView, each->RootLevel()), 1);
            // Alpha is the first server in the root's first folder, Lab.
            QTreeWidgetItem* alpha = each->GetRootItem()->child(0)->child(0);
            ASSERT_EQ(each->AddItemsFromXML(kAlphaReply, alpha), 1);
        }
        // The record is asked for only so that it gets made; the returned value is dropped.
        for (QTreeWidgetItem* item : everyItem(fullControl)) {
            record(item);
        }
        // Items the user has touched: a folder, a server, an item of a reply.
        record(at({0}));
        record(at({1, 0}));
        record(at({0, 0, 0, 1}));
        // The snapshot is taken after the records asked for above. Later checks then count only
        // the records made by the lookups themselves.
        madeBefore = itemsWithRecords();
    }

    // The item of `full` at the place of the item of `tree`.
    QTreeWidgetItem* twin(QTreeWidgetItem* item) const {
        // The item must not be null: `*place` needs a value, and nullopt would be dereferenced.
        QTreeWidgetItem* found = fullControl.topLevelItem(0);
        const Place place = placeOf(item);
        for (const int index : *place) {
            found = found->child(index);
        }
        return found;
    }
    // Gives the expected place for a path in `tree`, or nullopt when no item is there.
    Place placeIn(std::initializer_list<int> path) const { return placeOf(at(path)); }
    // The labels of the items whose records were made since the set-up.
    QStringList madeSinceSetUp() {
        // Any label listed here belongs to a record made by a lookup after the set-up.
        QStringList labels;
        for (const QTreeWidgetItem* item : itemsWithRecords()) {
            if (madeBefore.count(item) == 0) {
                labels << item->text(0);
            }
        }
        return labels;
    }

    QTreeWidget fullControl;
    CMyTree full;
    std::set<const QTreeWidgetItem*> madeBefore;
};

TEST_F(TreeLookupTest, NamesFindWhatTheRecordsSayAndMakeNoRecord) {
    // Paths are read from the root item, so the empty path is the root itself.
    const std::initializer_list<int> root{};
    const std::initializer_list<int> lab{0};
    const std::initializer_list<int> alpha{0, 0};
    const std::initializer_list<int> nodes{0, 0, 0};
    const std::initializer_list<int> router{0, 0, 0, 0};
    const std::initializer_list<int> switchItem{0, 0, 0, 1};
    const std::initializer_list<int> admins{0, 0, 1, 0};
    // Each case gives a name and an item to start from. A case with nullopt expects the lookup to
    // find nothing.
    const struct {
        const char* what;
        QString name;
        std::initializer_list<int> start;
        Place found;
    } cases[] = {
        {"a folder's label", u"Lab"_qs, root, placeIn(lab)},
        {"a label with a slash after the name", u"Racks"_qs, root, placeIn({1})},
        {"a server's host stands for its ID", u"alpha"_qs, root, placeIn(alpha)},
        {"a server without a host is at its label", u"Beta"_qs, root, placeIn({0, 1})},
        {"the first server entry", u"server"_qs, root, placeIn(alpha)},
        {"an item's own ID", u"nodes"_qs, root, placeIn(nodes)},
        {"a tree URL", u"/n"_qs, root, placeIn(nodes)},
        {"a tree URL with its directory encoded", u"/r&Dir=a+b&x=1"_qs, root, placeIn(router)},
        {"not the directory as written", u"/r&Dir=a b&x=1"_qs, root, std::nullopt},
        {"the grid's part", u"grid:/g"_qs, root, placeIn(switchItem)},
        {"the url standing for the browser's part", u"browser:/u"_qs, root, placeIn(switchItem)},
        {"a second tab", u"curl:b"_qs, root, placeIn(switchItem)},
        {"a tab after a missing one", u"curl:d"_qs, root, std::nullopt},
        {"a browser's part", u"browser:/b"_qs, root, placeIn(admins)},
        {"an ID with a machine", u"admins@m1"_qs, root, placeIn(admins)},
        {"a component's label", u"Group List"_qs, root, placeIn({0, 0, 1})},
        {"a directory entry's tree URL", u"/d"_qs, root, placeIn({0, 0, 2})},
        {"the root's own ID", u"||World View"_qs, root, placeIn(root)},
        {"an item labelled as the root, below a server", u"||World View"_qs, alpha,
         placeIn({0, 0, 0, 2})},
        {"an empty name is the start's empty tree URL", QString(), lab, placeIn(lab)},
        {"a name nothing answers to", u"Nope"_qs, root, std::nullopt},
        {"case matters", u"lab"_qs, root, std::nullopt},
    };
    // Each lookup runs twice: once in the lean tree against the expected place, and once in `full`
    // from the twin of the start item. The two must agree.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTreeWidgetItem* start = at(c.start);
        const Place found = placeOf(tree.FindItemByName(c.name, start));
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(placeOf(full.FindItemByName(c.name, twin(start))), found);
    }
    // No lookup may make a record, not even one that finds nothing.
    EXPECT_EQ(madeSinceSetUp(), QStringList());
}

TEST_F(TreeLookupTest, HostsPathsAndAncestorsFindWhatTheRecordsSay) {
    const struct {
        QString host;
        int port;
        Place found;
    } hosts[] = {
        {u"alpha"_qs, 0, placeIn({0, 0})},  {u"alpha"_qs, 8080, placeIn({0, 0})},
        {u"alpha"_qs, 80, placeIn({1, 0})}, {u"Beta"_qs, 0, placeIn({0, 1})},
        {u"beta"_qs, 0, std::nullopt},      {u"alpha"_qs, 443, std::nullopt},
    };
    // Port 0 finds the first server with that host, here Alpha. A given port chooses between the
    // servers by web port, so 80 finds Gamma and 443 finds none. Beta is found by its label, and
    // host matching is case-sensitive.
    for (const auto& h : hosts) {
        SCOPED_TRACE(h.host.toStdString() + ":" + std::to_string(h.port));
        EXPECT_EQ(placeOf(tree.FindSystemByHost(h.host, h.port, nullptr)), h.found);
        EXPECT_EQ(placeOf(full.FindSystemByHost(h.host, h.port, nullptr)), h.found);
    }

    const struct {
        QStringList names;
        Place found;
    } paths[] = {
        {{u"||World View"_qs, u"Lab"_qs, u"alpha"_qs}, placeIn({0, 0})},
        {{u"World View"_qs, u"Lab"_qs, u"alpha"_qs, u"nodes"_qs, u"/r&Dir=a+b&x=1"_qs},
         placeIn({0, 0, 0, 0})},
        {{u"||World View"_qs, u"Racks"_qs, u"server"_qs}, placeIn({1, 0})},
        {{u"||World View"_qs, u"Nope"_qs}, std::nullopt},
        {{u"Lab"_qs}, std::nullopt},
    };
    // A path may begin with the root's ID or its plain label. A path that begins below the root
    // finds nothing.
    for (const auto& p : paths) {
        SCOPED_TRACE(p.names.join(u'|').toStdString());
        EXPECT_EQ(placeOf(tree.FindItemByPath(p.names)), p.found);
        EXPECT_EQ(placeOf(full.FindItemByPath(p.names)), p.found);
    }

    const struct {
        QString name;
        std::initializer_list<int> item;
        bool under;
    } ancestors[] = {
        {u"Lab"_qs, {0, 0, 0, 0}, true},
        {u"GL"_qs, {0, 0, 1, 0}, true},
        {u"Racks"_qs, {1, 0}, true},
        {u"Lab"_qs, {1, 0}, false},
    };
    // GL is the Group List's ID, so an ancestor is matched by its ID as well as by its label.
    for (const auto& a : ancestors) {
        SCOPED_TRACE(a.name.toStdString());
        EXPECT_EQ(tree.IsUnderName(a.name, at(a.item)), a.under);
        EXPECT_EQ(full.IsUnderName(a.name, twin(at(a.item))), a.under);
    }
    EXPECT_EQ(madeSinceSetUp(), QStringList());
}

// Every item's ID and full curl, and the World View as written, are the
// same read from lean items as from records.
TEST_F(TreeLookupTest, IdentitiesAndTheWrittenWorldViewAreTheRecords) {
    // Every item of the lean tree is covered, whether its record was made or not, and each is
    // compared with its twin in `full`.
    for (QTreeWidgetItem* item : everyItem(control)) {
        SCOPED_TRACE(item->text(0).toStdString());
        EXPECT_EQ(tree.GetID(item), full.GetID(twin(item)));
        EXPECT_EQ(tree.GetFullCurl(item), full.GetFullCurl(twin(item)));
    }
    // `full` has every record made, so equal text shows that writing from lean items loses
    // nothing.
    QString written;
    tree.WriteXML(written, 0, nullptr);
    QString fullWritten;
    full.WriteXML(fullWritten, 0, nullptr);
    EXPECT_EQ(written, fullWritten);
    // Beta is written with its label as its hostname, along with the default port and protocol.
    EXPECT_TRUE(
        written.contains(u"<system label='Beta' server-type='.' hostname='Beta' "
                         u"web-port='80' protocol='http'>"))
        << written.toStdString();
    // Not even writing the whole tree makes a record.
    EXPECT_EQ(madeSinceSetUp(), QStringList());
}

}  // namespace
