#pragma once

// Turns the attributes of a tree XML element into an item record, and merges
// a record onto the template of a "baseattributes" element.

#include "tree/myitem.h"

#include <QString>

#include <memory>

class CTreeAttributeList;
class KPROPS;

// Whether the faults an element's attributes may hold (an unknown icon or
// panel type) are logged as they are read.
enum class ItemFaults { Logged, Quiet };

// A list of the attributes as an element's start tag gives them.
KPROPS AttributeList(const CTreeAttributeList& attributes);

// The value of an element's attribute, its name matched without case;
// empty when the element has none.
QString Attribute(const KPROPS& attributes, const QString& name);

// A new record from the attributes of an "item", "component", "folder" or
// "baseattributes" element. `underServer` tells whether the element's
// parent item lies in a server's subtree (a folder there is a component).
std::unique_ptr<CMyItem> ParseItemAttributes(const QString& element, const KPROPS& attributes,
                                             bool underServer,
                                             ItemFaults faults = ItemFaults::Logged);

// What the tree needs of an item element to show it and to place what
// follows, read from its attributes without making its record: each value
// is the one the record would hold. The faults are logged here.
struct LeanItemFacts {
    QString label;
    int kind = kKindUnclassified;
    int image = 0;
    int count = -1;
    bool treeUrl = false;     // a tree URL is set
    bool hasContent = false;  // CMyItem::HasContent
    bool smart = false;       // a SmartTree delimiter is set
    quint32 mode = 0;         // of a directory entry
};
LeanItemFacts ReadLeanItem(QStringView element, const CTreeAttributeList& attributes,
                           bool underServer);

// Whether the record of an item element would hold the locator as its tree
// URL or as the curl of one of its panel parts, read from its attributes
// (names in lower case, as the reader gives them) without making the record.
bool ItemElementLocatedBy(const CTreeAttributeList& attributes, QStringView locator);

// What a list of an item's siblings shows of it beside its label (a
// component's hover text, a directory entry's file), read from its
// attributes without making its record: each value is the one the record
// would hold.
struct ListedItemFacts {
    QString hoverText;
    QString fullPath;
    FileEntry file;
};
ListedItemFacts ReadListedFacts(const CTreeAttributeList& attributes);

// A copy of the template with the parsed record's values on top.
std::unique_ptr<CMyItem> MergeBaseAttributes(const CMyItem& base, const CMyItem& parsed);
