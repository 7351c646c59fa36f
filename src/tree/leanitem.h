#pragma once

// An item read from tree XML as its node keeps it until its full record is
// first asked for: what the tree shows of it and needs to place what
// follows, and the element it was read from, its attributes left where the
// reply put them. A large reply makes thousands of items that nobody opens;
// each costs its node and no record.

#include "net/treeevents.h"
#include "tree/itemattributes.h"
#include "tree/myitem.h"

#include <QString>

#include <memory>
#include <vector>

// Where a server entry's connection points.
struct ServerAddress {
    QString host;
    int port = CServerConnection::kDefaultWebPort;
    QString protocol = CServerConnection::kDefaultProtocol.toString();
};

// A server entry's connection as the World View file and the clipboard keep
// it, read where the entry holds it: its texts last as long as the entry
// stays as it is.
struct ServerSettingsView {
    QChar type;
    QStringView host;
    int port = CServerConnection::kDefaultWebPort;
    QStringView user;
    QStringView password;
    QStringView protocol;
};

// A server entry's record: the World View's own entries and those a reply
// names are made alike.
std::unique_ptr<CSystemItem> NewServerEntry(const QString& label,
                                            const CServerConnection& connection);
// A folder's record as the tree adds one.
std::unique_ptr<CMyItem> NewFolderEntry(const QString& label);

// Server entries' connections as the attributes of "system" elements, one
// attribute list for each in order, all in blocks that hold just them.
std::vector<CSharedTreeAttributes> ServerElementAttributes(
    const std::vector<ServerSettingsView>& servers);

class CLeanItem {
public:
    enum class Element : quint8 { Item, Component, Folder, System };

    // An "item", "component" or "folder" element read without a template,
    // outside SmartTree and not a server entry. `underServer` and `facts`
    // as ParseItemAttributes and ReadLeanItem had them.
    static CLeanItem Item(Element element, CSharedTreeAttributes attributes, bool underServer,
                          const LeanItemFacts& facts);
    // A "system" element (its label checked by the caller).
    static CLeanItem System(CSharedTreeAttributes attributes, QString label);
    // A folder and a server entry as the tree adds them (NewFolderEntry,
    // NewServerEntry), such as the copies a drop brings: the server's
    // connection is what ServerElementAttributes wrote, its host and port
    // as they were given, and its record has no drag type.
    static CLeanItem AddedFolder(const QString& label);
    static CLeanItem AddedSystem(CSharedTreeAttributes connection, const QString& label);

    // The record as reading the element at once would have made it: the
    // same record, field for field, but for its item id.
    std::unique_ptr<CMyItem> MakeRecord() const;

    const QString& Label() const { return m_label; }
    int Kind() const { return m_kind; }
    int Image() const { return m_image; }
    bool HasContent() const { return m_hasContent; }
    // The value of the attribute of exactly that name; empty when none.
    QStringView Attribute(QStringView name) const { return m_attributes.List().Value(name); }
    // A server entry's connection, as it will be made, and its host alone.
    ServerSettingsView Server() const;
    QStringView Host() const;

    // What a lookup by name compares besides the label, each as the record
    // will hold it: its ID, and whether the locator is its tree URL or the
    // curl of one of its panel parts.
    QStringView Id() const;
    bool LocatedBy(QStringView locator) const;
    // What a list of the item's siblings shows of it, as its record will
    // have it.
    ListedItemFacts Listed() const;

    // What the tree decided when it placed the item: a folder's image, and
    // a directory entry's panel, which shows its files in the grid.
    void SetImage(int image) { m_image = image; }
    void ShowsGrid() { m_showsGrid = true; }

private:
    CLeanItem() = default;

    CSharedTreeAttributes m_attributes;
    QString m_label;
    int m_kind = kKindUnclassified;
    int m_image = 0;
    Element m_element = Element::Item;
    bool m_underServer = false;
    bool m_hasContent = false;
    bool m_showsGrid = false;
    // Added by the tree rather than read from an element.
    bool m_added = false;
};
