/*
 * Holds the record kept behind each tree item: an id, a label cut to kMaxLabel, help, hover and
 * menu texts, lists of parts and attributes, and the Smart settings. Every record, copies
 * included, takes a fresh id from one shared atomic counter, so a copy never shares its source's
 * id. Clone copies through the dynamic type, and a server record also deep-copies its connection.
 * ConnectionOf returns a connection only for server records.
 */
#include "tree/myitem.h"

#include <atomic>

namespace {

QString WithoutMenuSuffix(QString name) {
    // Every ".menu" occurrence is removed, not only a trailing one: "a.menu.b" becomes "a.b".
    return name.remove(QStringLiteral(".menu"));
}

void ReplaceList(KPROPS& target, const KPROPS& source) {
    // The target is cleared first, so none of its old entries survive the merge.
    target.Clear();
    target.Merge(&source);
}

}  // namespace

// Ids start at 1 so that 0 can mean "no item" wherever an id is exchanged.
quint32 CMyItem::NewItemId() {
    static std::atomic<quint32> next{1};
    // Relaxed order is enough, since only each value's uniqueness matters. If the counter wraps, 0
    // is skipped, so no record ever gets it.
    quint32 id = next.fetch_add(1, std::memory_order_relaxed);
    while (id == 0) {
        id = next.fetch_add(1, std::memory_order_relaxed);
    }
    return id;
}

CMyItem::CMyItem() : m_itemId(NewItemId()) {}

CMyItem::CMyItem(const CMyItem& other) : m_itemId(NewItemId()) {
    // The copy keeps its own new id; CopyFrom never touches m_itemId.
    CopyFrom(other);
}

CMyItem::~CMyItem() = default;

std::unique_ptr<CMyItem> CMyItem::Clone() const {
    return std::make_unique<CMyItem>(*this);
}

void CMyItem::CopyFrom(const CMyItem& other) {
    if (&other == this) {
        return;
    }
    ID = other.ID;
    ItemType = other.ItemType;
    ImageIdx = other.ImageIdx;
    // SetLabel cuts the label again, and the menu name below is stripped again, keeping both rules
    // on every copy.
    SetLabel(other.m_label);
    ReplaceList(Parts, other.Parts);
    SelectedTab = other.SelectedTab;
    PanelParts = other.PanelParts;
    PanelDialog = other.PanelDialog;
    TreeURL = other.TreeURL;
    FullPath = other.FullPath;
    File = other.File;
    SmartDelim = other.SmartDelim;
    SmartMax = other.SmartMax;
    SmartRepeat = other.SmartRepeat;
    SmartSuffix = other.SmartSuffix;
    SmartFolder = other.SmartFolder;
    RefreshSecs = other.RefreshSecs;
    ReplaceList(Attributes, other.Attributes);
    Count = other.Count;
    m_helpURL = other.m_helpURL;
    m_hoverText = other.m_hoverText;
    m_menuName = WithoutMenuSuffix(other.m_menuName);
    m_dragType = other.m_dragType;
}

void CMyItem::SetLabel(const QString& label) {
    m_label = label.left(kMaxLabel);
}

bool CMyItem::HasContent() const {
    return !TreeURL.isEmpty() || Parts.Count() > 0;
}

void CMyItem::SetHoverText(const QString& text) {
    m_hoverText = DecodedHoverText(text);
}

// Most items have neither: the texts are searched only when they may hold
// something to change.
QString CMyItem::DecodedHoverText(QString text) {
    // For example, "a%0ab" becomes "a" + newline + "b". Only the lower-case codes are replaced.
    if (text.contains(u'%')) {
        text.replace(QStringLiteral("%0a"), QStringLiteral("\n"));
        text.replace(QStringLiteral("%0d"), QStringLiteral("\r"));
    }
    return text;
}

void CMyItem::SetMenuName(const QString& name) {
    // An empty name keeps the current menu name but still strips its suffix.
    if (!name.isEmpty()) {
        m_menuName = name;
    }
    if (!m_menuName.isEmpty()) {
        m_menuName = WithoutMenuSuffix(m_menuName);
    }
}

int CMyItem::SmartLevels() const {
    // A SmartMax of 0, a negative value or a value above kMaxSmartLevels yields kMaxSmartLevels;
    // any value in between is used as it is.
    return SmartMax <= 0 || SmartMax > kMaxSmartLevels ? kMaxSmartLevels : SmartMax;
}

CSystemItem::CSystemItem() : m_system(std::make_unique<CServerConnection>()) {
    ItemType = kKindSystem;
}

CSystemItem::CSystemItem(const CMyItem& item, const CServerConnection& connection)
    : CMyItem(item), m_system(connection.Clone()) {}

CSystemItem::CSystemItem(const CSystemItem& other)
    : CMyItem(other), m_system(other.m_system->Clone()) {}

// The connection goes first, then the item part, as the record owns it.
CSystemItem::~CSystemItem() {
    m_system.reset();
}

std::unique_ptr<CMyItem> CSystemItem::Clone() const {
    return std::make_unique<CSystemItem>(*this);
}

CServerConnection* ConnectionOf(const CMyItem* item) {
    // Any record that is not a CSystemItem, and a null record, gives null.
    const auto* server = dynamic_cast<const CSystemItem*>(item);
    return server != nullptr ? server->GetSystem() : nullptr;
}
