/*
 * Keeps a tree entry lean and builds its full record only when asked. A CLeanItem holds an
 * element's shared attribute block plus the label, kind, image and content flag read up front.
 * Host, Server, Id, LocatedBy and Listed read further values straight from that block. MakeRecord
 * turns the entry into a CMyItem along one of three paths: an added folder, a server entry, or any
 * other element parsed from its attributes. Server settings are first written as "system"
 * elements, so server entries are held like parsed ones.
 */
#include "tree/leanitem.h"

#include "framework/kprops.h"
#include "tree/treeimages.h"
#include "tree/xmlnumbers.h"

namespace {

// Gives back the element name that ParseItemAttributes tests. A "folder" outside a server's
// subtree becomes a folder kind there, while Item and System both read as "item".
QString ElementName(CLeanItem::Element element) {
    switch (element) {
        case CLeanItem::Element::Component:
            return QStringLiteral("component");
        case CLeanItem::Element::Folder:
            return QStringLiteral("folder");
        case CLeanItem::Element::Item:
        case CLeanItem::Element::System:
            break;
    }
    return QStringLiteral("item");
}

}  // namespace

// A server's record has the login dialog as its only panel; the record and the connection both go
// to CSystemItem's constructor.
std::unique_ptr<CSystemItem> NewServerEntry(const QString& label,
                                            const CServerConnection& connection) {
    CMyItem item;
    item.ItemType = kKindSystem;
    item.ImageIdx = kImageSystem0;
    item.SetLabel(label);
    item.PanelParts = kPanelDialog;
    item.PanelDialog = kDialogLogin;
    return std::make_unique<CSystemItem>(item, connection);
}

std::unique_ptr<CMyItem> NewFolderEntry(const QString& label) {
    auto folder = std::make_unique<CMyItem>();
    folder->ItemType = kKindFolder;
    folder->ImageIdx = kImageFolderOpen;
    folder->SetLabel(label);
    folder->PanelParts = kPanelList;
    return folder;
}

// Each server becomes one "system" start element, its type written as a one-character attribute.
// The emitted blocks are then read back, and each start event yields one entry that shares its
// block.
std::vector<CSharedTreeAttributes> ServerElementAttributes(
    const std::vector<ServerSettingsView>& servers) {
    std::vector<QByteArray> blocks;
    CTreeEventWriter writer([&blocks](QByteArray block) {
        // Kept for as long as an entry is lean: no room to spare.
        block.squeeze();
        blocks.push_back(std::move(block));
        return true;
    });
    for (const ServerSettingsView& server : servers) {
        writer.Start(u"system", 6);
        writer.Attribute(u"server-type", QStringView(&server.type, 1));
        writer.Attribute(u"hostname", server.host);
        writer.Attribute(u"web-port", QString::number(server.port));
        writer.Attribute(u"username", server.user);
        writer.Attribute(u"password", server.password);
        writer.Attribute(u"protocol", server.protocol);
        writer.End(u"system", {});
    }
    // Hands over the block the writer still holds, so the last servers are among the blocks read
    // below.
    writer.Flush();
    std::vector<CSharedTreeAttributes> attributes;
    attributes.reserve(servers.size());
    for (const QByteArray& block : blocks) {
        CTreeEventCursor cursor(block);
        CTreeEvent event;
        while (cursor.Next(event)) {
            // Only start events carry attributes; end events yield no entry.
            if (event.kind == treeevents::kStart) {
                attributes.emplace_back(block, event.attributes);
            }
        }
    }
    return attributes;
}

CLeanItem CLeanItem::Item(Element element, CSharedTreeAttributes attributes, bool underServer,
                          const LeanItemFacts& facts) {
    CLeanItem item;
    item.m_attributes = std::move(attributes);
    item.m_label = facts.label;
    item.m_kind = facts.kind;
    item.m_image = facts.image;
    item.m_element = element;
    item.m_underServer = underServer;
    item.m_hasContent = facts.hasContent;
    return item;
}

// The label is cut to the record's limit, so the lean entry shows what a record would.
CLeanItem CLeanItem::System(CSharedTreeAttributes attributes, QString label) {
    CLeanItem item;
    item.m_attributes = std::move(attributes);
    item.m_label = label.left(CMyItem::kMaxLabel);
    item.m_kind = kKindSystem;
    item.m_image = kImageSystem0;
    item.m_element = Element::System;
    return item;
}

CLeanItem CLeanItem::AddedFolder(const QString& label) {
    CLeanItem item;
    item.m_label = label.left(CMyItem::kMaxLabel);
    item.m_kind = kKindFolder;
    item.m_image = kImageFolderOpen;
    item.m_element = Element::Folder;
    item.m_added = true;
    return item;
}

CLeanItem CLeanItem::AddedSystem(CSharedTreeAttributes connection, const QString& label) {
    CLeanItem item = System(std::move(connection), label);
    item.m_added = true;
    return item;
}

// An entry read from an element falls back to its "label" when it names no host; an added entry
// keeps an empty host.
QStringView CLeanItem::Host() const {
    const QStringView host = Attribute(u"hostname");
    return host.isEmpty() && !m_added ? Attribute(u"label") : host;
}

ServerSettingsView CLeanItem::Server() const {
    ServerSettingsView server;
    const QStringView type = Attribute(u"server-type");
    server.type = type.isEmpty() ? QChar(0) : type.front();
    server.host = Host();
    const int port = XmlDecimal(Attribute(u"web-port"));
    // A read entry keeps only ports from 1 to 65535. For example, "70000" or "0" leaves the view's
    // own port value, while an added entry takes whatever XmlDecimal gives, 0 included.
    if (m_added || (port >= 1 && port <= 65535)) {
        server.port = port;
    }
    server.user = Attribute(u"username");
    server.password = Attribute(u"password");
    server.protocol = Attribute(u"protocol");
    if (server.protocol.isEmpty()) {
        server.protocol = u"http";
    }
    return server;
}

// A server entry's record takes no ID from its element.
QStringView CLeanItem::Id() const {
    return m_element == Element::System ? QStringView() : Attribute(u"id");
}

// With no content, only an empty locator matches, as with a server entry.
bool CLeanItem::LocatedBy(QStringView locator) const {
    // Without content an item has neither a tree URL nor a panel part.
    if (m_element == Element::System || !m_hasContent) {
        return locator.isEmpty();
    }
    return ItemElementLocatedBy(m_attributes.List(), locator);
}

ListedItemFacts CLeanItem::Listed() const {
    return ReadListedFacts(m_attributes.List());
}

std::unique_ptr<CMyItem> CLeanItem::MakeRecord() const {
    // An added folder has no attributes, so it is built from the label, with the entry's image
    // kept.
    if (m_added && m_element == Element::Folder) {
        std::unique_ptr<CMyItem> folder = NewFolderEntry(m_label);
        folder->ImageIdx = m_image;
        return folder;
    }
    if (m_element == Element::System) {
        const ServerSettingsView server = Server();
        CServerConnection connection;
        connection.ServerType = server.type;
        connection.Host = server.host.toString();
        connection.WebPort = server.port;
        connection.User = server.user.toString();
        connection.Password = server.password.toString();
        connection.Protocol = server.protocol.toString();
        std::unique_ptr<CSystemItem> entry = NewServerEntry(m_label, connection);
        // Only server entries read from an element are draggable.
        if (!m_added) {
            entry->SetDragType(QStringLiteral("system"));
        }
        return entry;
    }
    // Faults are logged quietly here, since ReadLeanItem already logged them for this element.
    std::unique_ptr<CMyItem> record =
        ParseItemAttributes(ElementName(m_element), AttributeList(m_attributes.List()),
                            m_underServer, ItemFaults::Quiet);
    // The entry's own label and image replace the ones the attributes give.
    record->SetLabel(m_label);
    record->ImageIdx = m_image;
    // A grid shown for this entry makes the grid its only panel.
    if (m_showsGrid) {
        record->PanelParts = kPanelGrid;
    }
    return record;
}
