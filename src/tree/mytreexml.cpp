// The tree model's XML side: the tree XML handlers, reading a text or a URL
// into the tree, and writing the World View back as XML.

#include "framework/kformat.h"
#include "framework/klog.h"
#include "net/wireservices.h"
#include "net/xmltext.h"
#include "platform/paths.h"
#include "settings/uithreadcall.h"
#include "tree/asidetreeparse.h"
#include "tree/itemattributes.h"
#include "tree/mytree.h"
#include "tree/treehost.h"
#include "tree/treenode.h"
#include "tree/xmlnumbers.h"

#include <QFile>
#include <QTreeWidget>
#include <QUrl>

#include <array>
#include <functional>
#include <utility>

namespace {

void ShowMissingLabel(const QString& element) {
    WireServices().PopupMessage(
        kFormat(u"XML Error: <%s> tag with no %s='' attribute.", element, u"label"), kPopupError);
}

// A port as the World View file writes it, unsigned; written into a
// buffer of the text's own, as each server entry of a save has one.
struct PortText {
    explicit PortText(int port) {
        auto value = static_cast<unsigned>(port);
        do {
            digits[--start] = static_cast<char16_t>(u'0' + value % 10);
            value /= 10;
        } while (value != 0);
    }
    operator QStringView() const { return QStringView(digits + start, std::end(digits)); }

    char16_t digits[10];
    int start = 10;
};

// Appends ` name='value'`.
void AppendAttribute(QString& out, QStringView name, QStringView value) {
    out += u' ';
    out += name;
    out += u"='";
    AppendXmlEscaped(out, value, XmlControlCharacters::Referenced);
    out += u'\'';
}

// How much of the text a save holds before it writes it out: enough that
// each write is worth its call, little enough to stay in the cache.
constexpr qsizetype kWrittenPieceChars = 64 * 1024;

QChar WrittenServerType(QChar type) {
    const bool printable = type.unicode() > 0x20 && type.unicode() < 0x7F;
    return printable ? type : QChar(CServerConnection::kServerTypeUnknown);
}

// Runs the work on the UI thread and waits for it, through the application's
// UI bridge so that a worker is refused, not stuck, once the program closes.
bool OnUiThread(const std::function<void()>& work) {
    return RunOnUiThread(
        u"CMyTree::AddItemsFromURL",
        [&work] {
            work();
            return qintptr{0};
        },
        nullptr);
}

}  // namespace

void CMyTree::readStart(const CTreeEvent& event, const QByteArray& block) {
    CTreeRead::Build& build = *m_build;
    const KnownNameRef known = knownName(event.name);
    // Only the reader's own elements are told their parent's name.
    const QString parent = known->handled && !build.names.empty() ? build.names.back() : QString();
    build.names.push_back(known->asWritten);
    build.latest = CSharedTreeAttributes(block, event.attributes);
    // The reader's own elements need their attributes as a list; no item does.
    if (known->handled &&
        CWireXmlReader::XMLHandleStartTag(known->lower, AttributeList(build.latest.List()), parent,
                                          build.names) != 0) {
        return;
    }
    if (progressCancelled()) {
        return;
    }
    const QString& name = known->lower;
    if (!m_dropID.isEmpty() && name == u"item") {
        ++m_dropCount;
    }
    if (build.pumps) {
        WireServices().PumpMessages();
        // The window's events may have moved the parents.
        build.underServerOf = {};
    }
    const CTreeRead::Held previousParent = build.currentParent;
    if (known->kind == kRootElement) {
        const QStringView label = build.latest.List().Value(u"label");
        if (!label.isEmpty()) {
            setCurrentParent(AddRootItem(label.toString()));
        }
    } else if (known->kind == kSystemElement) {
        OpenSystem(build.latest);
    } else if (known->kind == kBaseAttributesElement) {
        build.baseAttributes = ParseItemAttributes(name, AttributeList(build.latest.List()),
                                                   currentParentUnderServer());
    } else if (known->kind == kItemElement) {
        OpenItem(name, build.latest);
    }
    if (IsNestingElement(known->kind)) {
        build.openElements.push_back(
            {build.currentParent.item != previousParent.item, previousParent});
    }
}

void CMyTree::OpenSystem(const CSharedTreeAttributes& attributes) {
    const QStringView label = attributes.List().Value(u"label");
    if (label.isEmpty()) {
        ShowMissingLabel(QStringLiteral("system"));
        return;
    }
    QTreeWidgetItem* item =
        insertLean(currentParent(), CLeanItem::System(attributes, label.toString()), false);
    SetModified();
    setCurrentParent(item);
}

void CMyTree::OpenItem(const QString& name, const CSharedTreeAttributes& attributes) {
    if (attributes.List().Value(u"label").isEmpty()) {
        ShowMissingLabel(name);
        return;
    }
    const bool underServer = currentParentUnderServer();
    if (m_build->baseAttributes != nullptr) {
        const std::unique_ptr<CMyItem> parsed =
            ParseItemAttributes(name, AttributeList(attributes.List()), underServer);
        openEagerItem(MergeBaseAttributes(*m_build->baseAttributes, *parsed));
        return;
    }
    const LeanItemFacts facts = ReadLeanItem(name, attributes.List(), underServer);
    // SmartTree items and server entries are made whole: they place or
    // carry more than their node.
    if (facts.smart || facts.kind == kKindSystem) {
        openEagerItem(ParseItemAttributes(name, AttributeList(attributes.List()), underServer,
                                          ItemFaults::Quiet));
        return;
    }
    const CLeanItem::Element element = name == u"folder"      ? CLeanItem::Element::Folder
                                       : name == u"component" ? CLeanItem::Element::Component
                                                              : CLeanItem::Element::Item;
    CLeanItem item = CLeanItem::Item(element, attributes, underServer, facts);
    if (facts.kind == kKindDirectory) {
        OpenDirectoryEntry(std::move(item), facts);
        return;
    }
    const bool expandButton = facts.kind == kKindComponent && facts.treeUrl && facts.count != 0;
    setCurrentParent(insertLean(currentParent(), std::move(item), expandButton));
}

void CMyTree::openEagerItem(std::unique_ptr<CMyItem> record) {
    QTreeWidgetItem* const oldParent = currentParent();
    if (!record->SmartDelim.isEmpty()) {
        flushPending();
        setCurrentParent(AddSmartTreeItem(oldParent, *record));
        // Items grouped by a list keep their own order of folders.
        const CMyItem* oldRecord = CTreeNode::RecordOf(oldParent);
        if (oldParent != nullptr && oldParent->childCount() > 0 &&
            (oldRecord == nullptr || oldRecord->ID != u"ByGroupList")) {
            setCurrentParent(oldParent->child(0));
        }
    } else if (record->ItemType == kKindDirectory) {
        // Only directories are shown in the tree; files are listed by the grid.
        if ((record->File.Mode & FileEntry::kDirectoryMode) == 0) {
            return;
        }
        record->PanelParts = kPanelGrid;
        flushPending();
        if (FindChildByLabel(record->GetLabel(), oldParent) == nullptr) {
            setCurrentParent(InsertItem(oldParent, nullptr, std::move(record)));
        }
    } else {
        setCurrentParent(InsertItem(oldParent, nullptr, std::move(record)));
    }
}

void CMyTree::OpenDirectoryEntry(CLeanItem item, const LeanItemFacts& facts) {
    // Only directories are shown in the tree; files are listed by the grid.
    if ((facts.mode & FileEntry::kDirectoryMode) == 0) {
        return;
    }
    item.ShowsGrid();
    flushPending();
    if (FindChildByLabel(facts.label, currentParent()) != nullptr) {
        return;
    }
    const bool expandButton = facts.treeUrl && facts.count != 0;
    setCurrentParent(insertLean(currentParent(), std::move(item), expandButton));
}

void CMyTree::readEnd(const CTreeEvent& event) {
    CTreeRead::Build& build = *m_build;
    if (build.names.empty()) {
        return;
    }
    build.names.pop_back();
    const KnownNameRef known = knownName(event.name);
    const int handled =
        known->handled
            ? CWireXmlReader::XMLHandleEndTag(
                  known->lower, event.text.toString(), AttributeList(build.latest.List()),
                  build.names.empty() ? QString() : build.names.back(), build.names)
            : 0;
    if (known->kind == kTreeElement) {
        build.baseAttributes.reset();
    }
    if (handled == 0) {
        CloseElement(*known);
    }
}

bool CMyTree::IsNestingElement(int kind) {
    return kind == kRootElement || kind == kSystemElement || kind == kItemElement;
}

int CMyTree::ElementKind(const QString& lower) const {
    struct Kind {
        QStringView name;
        TreeElement kind;
    };
    static constexpr std::array<Kind, 7> kKinds{{
        {u"tree", kTreeElement},
        {u"root", kRootElement},
        {u"system", kSystemElement},
        {u"baseattributes", kBaseAttributesElement},
        {u"item", kItemElement},
        {u"component", kItemElement},
        {u"folder", kItemElement},
    }};
    for (const Kind& kind : kKinds) {
        if (lower == kind.name) {
            return kind.kind;
        }
    }
    return kOtherElement;
}

void CMyTree::CloseElement(const KnownName& element) {
    CTreeRead::Build& build = *m_build;
    if (!IsNestingElement(element.kind) || build.openElements.empty()) {
        return;
    }
    const CTreeRead::OpenElement opened = build.openElements.back();
    build.openElements.pop_back();
    if (progressCancelled()) {
        kDebugLog(u"XmlCloseTag(): pbar cancelled, ignoring: </%s>\n", element.lower);
        return;
    }
    if (!opened.moved) {
        return;
    }
    const CTreeNode* closed = CTreeNode::NodeOf(currentParent());
    build.currentParent = opened.previousParent;
    if (closed != nullptr && XmlDecimal(closed->attribute(QStringLiteral("sort"))) != 0) {
        flushPending();
        SortChildren(currentParent());
    }
}

int CMyTree::AddItemsFromURL(const QString& url, QTreeWidgetItem* parent, bool quiet) {
    const CWireBusy busy;
    const bool uiThread = onUiThread();
    // The control and its items are only looked at on the UI thread.
    bool attached = false;
    std::unique_ptr<CServerConnection> session;
    quint32 parentId = 0;
    if (!OnUiThread([&] {
            attached = m_tree != nullptr;
            const CServerConnection* system = parent != nullptr ? GetSystem(parent) : nullptr;
            session = system != nullptr ? system->Clone() : nullptr;
            parentId = CTreeNode::ItemIdOf(parent);
        }) ||
        !attached) {
        return 0;
    }
    // The UI thread goes on while the text is read: the parent item may be
    // gone by then, so it is found again by its id.
    const auto fillParent = [&](const QString& xml, bool fromServer) {
        int result = 0;
        OnUiThread([&] {
            QTreeWidgetItem* target = parentId != 0 ? FindItemById(parentId) : parent;
            if (parentId != 0 && target == nullptr) {
                kDebugLog(u"AddItemsFromURL(): the item for %s is gone\n", url);
                return;
            }
            result = AddItemsFromXML(xml, target);
            if (result != 0 && fromServer && (target == nullptr || target == RootLevel())) {
                ClearModified();
            }
        });
        return result;
    };
    const auto fail = [&](const QString& message) {
        if (!quiet) {
            WireServices().PopupMessage(message, kPopupError);
        }
        return 0;
    };

    // A local file: a file URL, or a path where no server is there to ask.
    const bool fileUrl = url.startsWith(u"file:", Qt::CaseInsensitive);
    if (fileUrl || (session == nullptr && IsLocalPath(url))) {
        const QString path = fileUrl ? QUrl(url).toLocalFile() : url;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return fail(kFormat(u"Could not read file: %s", path));
        }
        return fillParent(QString::fromUtf8(file.readAll()), false);
    }

    if (uiThread) {
        // The reply comes back through the tree pipe and is read into the
        // selected item by the main frame, which alone can send it.
        if (m_host == nullptr) {
            kDebugLog(u"AddItemsFromURL(): no main window to fetch %s for\n", url);
            return 0;
        }
        QString requestUrl = url;
        QString user;
        QString password;
        if (session != nullptr) {
            requestUrl = session->AbsoluteURL(url);
            user = session->User;
            password = session->Password;
        }
        if (m_host->SendTreeRequest(m_requesterId, requestUrl, user, password, parentId) == 0) {
            // A refused request may be the server's 401: the server of the
            // item asked for is the one that lost its login.
            m_host->LogoutIfUnauthorized(*this, FindItemById(parentId));
            return 0;
        }
        return 1;
    }

    const QString failure = kFormat(u"AddItemsFromURL(): URL: %s", url);
    if (session == nullptr) {
        kDebugLog(u"AddItemsFromURL(): no server to fetch %s from\n", url);
        return fail(failure);
    }
    OnUiThread([&] { SetCountItem(m_host != nullptr ? m_host->PaneCurrentItem() : nullptr); });
    QString reply;
    QString errorText;
    if (!session->FetchDocument(url, reply, errorText)) {
        kDebugLog(u"AddItemsFromURL(): %s\n", errorText);
        return fail(failure);
    }
    const int result = fillParent(reply, true);
    return result != 0 ? result : fail(failure);
}

int CMyTree::ReplaceFromXML(QString xml, const WhenIn& whenIn, const WhenNotIn& whenNotIn) {
    return replaceFrom(std::move(xml), whenIn, whenNotIn);
}

int CMyTree::ReplaceFromUtf8(QByteArray utf8, const WhenIn& whenIn, const WhenNotIn& whenNotIn) {
    logTextToRead(utf8, 0);
    return replaceFrom(Utf8Source(std::move(utf8)), whenIn, whenNotIn);
}

int CMyTree::ReplaceFromSource(CAsideSource source, const WhenIn& whenIn,
                               const WhenNotIn& whenNotIn) {
    return replaceFrom(std::move(source), whenIn, whenNotIn);
}

QString CMyTree::writtenElement(int kind) {
    switch (kind) {
        case kKindRoot:
            return QStringLiteral("root");
        case kKindFolder:
            return QStringLiteral("folder");
        case kKindSystem:
            return QStringLiteral("system");
        default:
            return {};
    }
}

void CMyTree::WriteXML(QString& out, int depth, QTreeWidgetItem* item,
                       const TextPieces& pieces) const {
    if (item == nullptr) {
        if (GetRootItem() == nullptr) {
            out += u"<tree/>\n";
            return;
        }
        out += u"<tree>\n";
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
            WriteXML(out, depth + 1, m_tree->topLevelItem(i), pieces);
        }
        out += u"</tree>\n";
        return;
    }
    // What is written is read where the item holds it: a save makes no
    // record.
    const CTreeNode* node = CTreeNode::NodeOf(item);
    const QString element = writtenElement(node != nullptr ? node->kind() : 0);
    if (element.isEmpty()) {
        return;
    }
    const QString& label = node->label();
    const int width = 2 * depth;
    kDebugLog(u"%*.*s[-] %s\n", width, width, u"", label);
    const auto indent = [&out, width] { out.resize(out.size() + width, u' '); };
    indent();
    out += u'<';
    out += element;
    AppendAttribute(out, u"label", label);
    if (const std::optional<ServerSettingsView> server = node->server()) {
        const QChar type = WrittenServerType(server->type);
        AppendAttribute(out, u"server-type", QStringView(&type, 1));
        AppendAttribute(out, u"hostname", server->host);
        AppendAttribute(out, u"web-port", PortText(server->port));
        AppendAttribute(out, u"protocol", server->protocol);
    }
    out += u">\n";
    if (node->kind() != kKindSystem) {
        for (int i = 0; i < item->childCount(); ++i) {
            WriteXML(out, depth + 1, item->child(i), pieces);
        }
    }
    indent();
    out += u"</";
    out += element;
    out += u">\n";
    if (pieces && out.size() >= kWrittenPieceChars) {
        pieces(out);
    }
}
