/*
 * Checks that a tree item read lean, from the shared attribute block of its element, tells the
 * same things as the record ParseItemAttributes builds at once, and that the record it makes later
 * equals that one. The helper lowered writes each case's attributes into an event block with
 * lower-cased names and reads the start event back, so every case sees what the tree sees from a
 * reply. The node's answers are checked while madeRecord stays nullptr, which shows they come
 * without a record; record() then makes it once and keeps it. Other tests carry placement choices
 * into the later record, build server entries with their connection and fallbacks, and give each
 * of many added entries its own connection.
 */
#include "tree/leanitem.h"

#include "framework/kprops.h"
#include "qtprinting.h"
#include "recordfields.h"
#include "tree/itemattributes.h"
#include "tree/treeimages.h"
#include "tree/treenode.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Attributes = std::vector<std::pair<QString, QString>>;

// The attributes of an element as the tree gets them from a reply: names in
// lower case, in a block of events.
CSharedTreeAttributes lowered(const Attributes& attributes) {
    // The writer hands its written bytes to this callback, and the block keeps the bytes last
    // handed over; Flush below is what hands them over.
    QByteArray block;
    CTreeEventWriter writer([&block](QByteArray written) {
        block = std::move(written);
        return true;
    });
    // Start is given the number of attributes up front, so it must match the loop below; for the
    // directory entry case it is 7.
    writer.Start(u"item", static_cast<quint32>(attributes.size()));
    for (const auto& [name, value] : attributes) {
        // Names are lower-cased here, so the last case's "LABEL" and "Tree-URL" arrive as "label"
        // and "tree-url", while "été" is already lower case and stays as it is.
        writer.Attribute(name.toLower(), value);
    }
    writer.End(u"item", {});
    // Without Flush the callback would not have run and the cursor would read an empty block.
    writer.Flush();
    CTreeEventCursor cursor(block);
    CTreeEvent start;
    // EXPECT_TRUE rather than ASSERT_TRUE, since gtest's ASSERT macros only return from functions
    // that return void.
    EXPECT_TRUE(cursor.Next(start));
    // The attributes are built from both the block and the start event's attribute list read out
    // of it.
    return CSharedTreeAttributes(block, start.attributes);
}

// underServer tells whether the item sits under a server entry; the two folder cases differ only
// in it.
struct Case {
    const char* what;
    QString element;
    bool underServer;
    Attributes attributes;
};

// The element names map to CLeanItem::Element in the test below: "folder" and "component" to their
// own values, anything else to Item.
const Case kCases[] = {
    {"a plain item", u"item"_qs, true, {{u"label"_qs, u"Node"_qs}}},
    {"a component with a tree URL, a count and an icon",
     u"component"_qs,
     true,
     {{u"label"_qs, u"C"_qs},
      {u"tree-url"_qs, u"/c&Dir=a b&x=1"_qs},
      {u"count"_qs, u"0"_qs},
      {u"icon"_qs, u"graph"_qs},
      {u"id"_qs, u"g@m"_qs}}},
    {"an unknown icon and panel type",
     u"item"_qs,
     true,
     {{u"label"_qs, u"U"_qs}, {u"icon"_qs, u"nonsense"_qs}, {u"panel-type"_qs, u"odd"_qs}}},
    {"URLs and tabs make panel parts",
     u"item"_qs,
     true,
     {{u"label"_qs, u"P"_qs},
      {u"url"_qs, u"/u"_qs},
      {u"main-grid-url"_qs, u"/g"_qs},
      {u"tab1-curl"_qs, u"a:1"_qs},
      {u"tab1-label"_qs, u"One"_qs},
      {u"tab2-curl"_qs, u"b:2"_qs},
      {u"panel-type"_qs, u"ELEMENT_CHOOSER"_qs}}},
    {"texts that are decoded and cut",
     u"item"_qs,
     true,
     {{u"label"_qs, QString(310, u'x')},
      {u"hovertext"_qs, u"a%0ab%0dc"_qs},
      {u"menu"_qs, u"Elements.menu"_qs},
      {u"help-url"_qs, u"/h"_qs},
      {u"drag-type"_qs, u"node"_qs},
      {u"refresh"_qs, u"30"_qs},
      {u"sort"_qs, u"1"_qs}}},
    {"a translated label",
     u"item"_qs,
     true,
     {{u"label"_qs, u"World View"_qs}, {u"tx"_qs, u"1"_qs}}},
    {"a directory entry",
     u"item"_qs,
     true,
     {{u"label"_qs, u"etc"_qs},
      {u"item-type"_qs, u"dirlist"_qs},
      {u"mode"_qs, u"16877"_qs},
      {u"bytes"_qs, u"4096"_qs},
      {u"lastmod-utc"_qs, u"-5"_qs},
      {u"owner"_qs, u"a-very-long-owner-name-here"_qs},
      {u"fullpath"_qs, u"/etc"_qs}}},
    {"a folder outside a server", u"folder"_qs, false, {{u"label"_qs, u"F"_qs}}},
    {"a folder inside a server", u"folder"_qs, true, {{u"label"_qs, u"F"_qs}}},
    {"an item of type root",
     u"item"_qs,
     false,
     {{u"label"_qs, u"R"_qs}, {u"item-type"_qs, u"root"_qs}}},
    {"names in another case, and a name in a script of its own",
     u"item"_qs,
     true,
     {{u"LABEL"_qs, u"L"_qs}, {u"Tree-URL"_qs, u"/t"_qs}, {u"\u00e9t\u00e9"_qs, u"summer"_qs}}},
};

// An item's full record made when first asked for is the record reading its
// element at once makes, field for field; and what its node tells without
// the record is what the record says.
TEST(LeanItemTest, ARecordMadeLaterIsTheOneReadAtOnce) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const CSharedTreeAttributes attributes = lowered(c.attributes);
        // The record parsed at once is the reference every lean answer and the later record are
        // compared with.
        const std::unique_ptr<CMyItem> eager =
            ParseItemAttributes(c.element, AttributeList(attributes.List()), c.underServer);
        const LeanItemFacts facts = ReadLeanItem(c.element, attributes.List(), c.underServer);
        const CLeanItem::Element element = c.element == u"folder" ? CLeanItem::Element::Folder
                                           : c.element == u"component"
                                               ? CLeanItem::Element::Component
                                               : CLeanItem::Element::Item;
        // The node holds the lean item; no record exists yet, as the next check confirms.
        const CTreeNode node(CLeanItem::Item(element, attributes, c.underServer, facts));
        EXPECT_EQ(node.madeRecord(), nullptr);
        EXPECT_EQ(node.kind(), eager->ItemType);
        EXPECT_EQ(node.image(), eager->ImageIdx);
        EXPECT_EQ(node.label(), eager->GetLabel());
        EXPECT_EQ(node.hasContent(), eager->HasContent());
        EXPECT_EQ(node.attribute(u"sort"_qs), eager->Attributes.GetValue(u"sort"_qs));
        // facts carries the count and only whether a tree URL exists, so the eager TreeURL is
        // compared by emptiness.
        EXPECT_EQ(facts.count, eager->Count);
        EXPECT_EQ(facts.treeUrl, !eager->TreeURL.isEmpty());
        // What a folder list shows of the item.
        const ListedItemFacts listed = node.listed();
        // listed() answers a folder list's questions from the attributes too, still without making
        // a record.
        EXPECT_EQ(node.madeRecord(), nullptr);
        EXPECT_EQ(listed.hoverText, eager->GetHoverText());
        EXPECT_EQ(listed.fullPath, eager->FullPath);
        EXPECT_EQ(listed.file.Mode, eager->File.Mode);
        EXPECT_EQ(listed.file.Bytes, eager->File.Bytes);
        EXPECT_EQ(listed.file.LastModified, eager->File.LastModified);
        EXPECT_EQ(listed.file.Owner, eager->File.Owner);

        // The id is taken before record() makes the record, so the check that follows shows making
        // it keeps the id the node already gave out.
        const quint32 itemId = node.itemId();
        const CMyItem* made = node.record();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetItemId(), itemId) << "the node's id stays";
        EXPECT_EQ(RecordFields(*made), RecordFields(*eager));
        // madeRecord now returns the same pointer record() gave, so a second request reuses that
        // record.
        EXPECT_EQ(node.madeRecord(), made);
    }
}

// What the tree decides when it places an item goes into the record made
// later: a folder's image, a directory entry's grid.
TEST(LeanItemTest, ThePlacementOfAnItemIsKeptForItsRecord) {
    const CSharedTreeAttributes folder = lowered({{u"label"_qs, u"F"_qs}});
    CLeanItem open = CLeanItem::Item(CLeanItem::Element::Folder, folder, false,
                                     ReadLeanItem(u"folder", folder.List(), false));
    // The image the tree chose is set on the lean item before any record exists; MakeRecord must
    // take it rather than the image read from the attributes.
    open.SetImage(kImageFolderOpen);
    EXPECT_EQ(open.MakeRecord()->ImageIdx, kImageFolderOpen);

    const CSharedTreeAttributes directory =
        lowered({{u"label"_qs, u"etc"_qs}, {u"item-type"_qs, u"dirlist"_qs}});
    CLeanItem entry = CLeanItem::Item(CLeanItem::Element::Item, directory, true,
                                      ReadLeanItem(u"item", directory.List(), true));
    // ShowsGrid marks the directory entry, and the record made afterwards carries kPanelGrid as
    // its panel parts.
    entry.ShowsGrid();
    EXPECT_EQ(entry.MakeRecord()->PanelParts, kPanelGrid);
}

// A server entry read lean becomes the entry the World View's own adding
// makes, with its connection read from the element.
TEST(LeanItemTest, AServerEntryIsMadeWithItsConnection) {
    // The second case has no hostname, protocol or server type and a port of 0, so it shows the
    // fallbacks: the host becomes the label "Beta", the port 80, the protocol "http" and the type
    // QChar(0).
    const struct {
        const char* what;
        Attributes attributes;
        QString host;
        int port;
        QString protocol;
        QChar type;
    } cases[] = {
        {"every attribute",
         {{u"label"_qs, u"Alpha"_qs},
          {u"server-type"_qs, u"Q"_qs},
          {u"hostname"_qs, u"alpha"_qs},
          {u"web-port"_qs, u"8080"_qs},
          {u"protocol"_qs, u"https"_qs},
          {u"username"_qs, u"ops"_qs},
          {u"password"_qs, u"pw"_qs}},
         u"alpha"_qs,
         8080,
         u"https"_qs,
         u'Q'},
        {"the fallbacks",
         {{u"label"_qs, u"Beta"_qs}, {u"web-port"_qs, u"0"_qs}},
         u"Beta"_qs,
         80,
         u"http"_qs,
         QChar(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CSharedTreeAttributes attributes = lowered(c.attributes);
        // System takes the attribute block and the label, which is the first attribute's value in
        // both cases.
        const CTreeNode node(CLeanItem::System(attributes, c.attributes[0].second));
        EXPECT_EQ(node.kind(), kKindSystem);
        EXPECT_EQ(node.address().host, c.host);
        EXPECT_EQ(node.address().port, c.port);
        EXPECT_EQ(node.address().protocol, c.protocol);
        EXPECT_EQ(node.madeRecord(), nullptr);

        // The reference entry is built with only Host set, so RecordFields compares the record
        // itself; the rest of the connection is checked field by field below.
        CServerConnection expected;
        expected.Host = c.host;
        const std::unique_ptr<CSystemItem> reference =
            NewServerEntry(c.attributes[0].second, expected);
        reference->SetDragType(u"system"_qs);
        const CMyItem* made = node.record();
        EXPECT_EQ(RecordFields(*made), RecordFields(*reference));
        const CServerConnection* connection = ConnectionOf(made);
        ASSERT_NE(connection, nullptr);
        EXPECT_EQ(connection->Host, c.host);
        EXPECT_EQ(connection->WebPort, c.port);
        EXPECT_EQ(connection->Protocol, c.protocol);
        EXPECT_EQ(connection->ServerType, c.type);
        // Only the first case has more than two attributes and a username of "ops"; the second
        // expects an empty user.
        EXPECT_EQ(connection->User, c.attributes.size() > 2 ? u"ops"_qs : QString());
        EXPECT_EQ(node.address().host, connection->Host) << "the same once made";
        EXPECT_EQ(node.address().protocol, connection->Protocol) << "the same once made";
    }
}

// The connections of many server entries go into blocks of events, several
// once they are large (these fill about eight): each entry gets its own, in
// order.
TEST(LeanItemTest, EachAddedServerEntryKeepsItsOwnConnection) {
    // Each host and port is distinct (port 1000 + i), so an entry handed another entry's
    // connection, from the same block or another, fails at its own index.
    constexpr int kServers = 3000;
    std::vector<QString> hosts;
    std::vector<ServerSettingsView> servers;
    hosts.reserve(kServers);
    for (int i = 0; i < kServers; ++i) {
        hosts.push_back(u"host-%1.example"_qs.arg(i));
    }
    const QString user = u"operator"_qs;
    const QString password = QString(40, u'p');
    for (int i = 0; i < kServers; ++i) {
        servers.push_back({QChar(u'Q'), hosts[i], 1000 + i, user, password, u"http"});
    }
    // ServerElementAttributes yields one attribute set per server, in order; the size check guards
    // the indexing below.
    const std::vector<CSharedTreeAttributes> attributes = ServerElementAttributes(servers);
    ASSERT_EQ(attributes.size(), servers.size());
    for (int i = 0; i < kServers; ++i) {
        const CTreeNode node(CLeanItem::AddedSystem(attributes[i], u"s%1"_qs.arg(i)));
        // server() gives an optional, which must hold a value for every added entry before its
        // fields are read.
        const std::optional<ServerSettingsView> server = node.server();
        ASSERT_TRUE(server.has_value());
        ASSERT_EQ(server->host, hosts[i]) << i;
        ASSERT_EQ(server->port, 1000 + i) << i;
        ASSERT_EQ(server->user, user);
        ASSERT_EQ(server->password, password);
        ASSERT_EQ(server->type, QChar(u'Q'));
    }
}

}  // namespace
