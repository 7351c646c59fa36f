#include "tree/itemattributes.h"

#include "framework/kformat.h"
#include "framework/klog.h"
#include "framework/kprops.h"
#include "net/treeevents.h"
#include "settings/urlcoding.h"
#include "tree/treeimages.h"
#include "tree/treetexts.h"
#include "tree/xmlnumbers.h"

#include <array>

namespace {

bool HasAttribute(const KPROPS& attributes, const QString& name) {
    return attributes.FindIndex(name, true) >= 0;
}

int KindOf(QStringView itemType, QStringView element, bool underServer) {
    struct KindName {
        QStringView name;
        ItemKind kind;
    };
    static constexpr std::array<KindName, 4> kKinds{{
        {u"root", kKindRoot},
        {u"folder", kKindFolder},
        {u"system", kKindSystem},
        {u"dirlist", kKindDirectory},
    }};
    for (const KindName& kind : kKinds) {
        if (itemType == kind.name) {
            return kind.kind;
        }
    }
    if (element == u"folder" && !underServer) {
        return kKindFolder;
    }
    return kKindComponent;
}

struct PanelFlags {
    quint64 parts = 0;
    int dialog = 0;
};

// The panel flags of a "panel-type"; an unknown one is logged unless quiet.
PanelFlags PanelTypeFlags(QStringView panelType, bool folderElement, ItemFaults faults) {
    // Most items name none, which is the browser's: asked first.
    if (panelType.isEmpty() || panelType == u"browser") {
        return {kPanelBrowser};
    }
    if (panelType == u"grid") {
        return {kPanelGrid};
    }
    if (panelType == u"list") {
        return {kPanelList};
    }
    if (folderElement) {
        return {kPanelList};
    }
    if (panelType == u"ELEMENT_CHOOSER") {
        return {kPanelDialog | kPanelGrid, kDialogElementChooser};
    }
    if (faults == ItemFaults::Logged) {
        kDebugLog(u"XML-DATA-ERROR: UNKNOWN panel-type='%s'\n", panelType.toString());
    }
    return {kPanelList};
}

// The image of an "icon"; an unknown one is logged unless quiet.
int IconImage(QStringView icon, bool folderElement, ItemFaults faults) {
    bool unknownIcon = false;
    const int image = TreeImageForIcon(icon, folderElement, unknownIcon);
    if (unknownIcon && !folderElement && faults == ItemFaults::Logged) {
        kDebugLog(u"XML-DATA-ERROR: UNKNOWN icon='%s'\n", icon.toString());
    }
    return image;
}

// The directory named after "&Dir=" is sent encoded, up to the next "&".
QString TreeUrlWithEncodedDir(QString url) {
    static const QString kDir = QStringLiteral("&Dir=");
    const qsizetype start = url.indexOf(kDir);
    if (start < 0) {
        return url;
    }
    const qsizetype valueStart = start + kDir.size();
    qsizetype valueEnd = url.indexOf(u'&', valueStart);
    if (valueEnd < 0) {
        valueEnd = url.size();
    }
    const QString encoded =
        EncodeForURL(QStringView(url).sliced(valueStart, valueEnd - valueStart));
    return url.replace(valueStart, valueEnd - valueStart, encoded);
}

// Tabs are numbered from 1; the first missing number ends them. `curlOf`
// gives the curl of a tab's name ("tab1"); `each` is told the name and the
// curl, and whether to go on.
template <typename CurlOf, typename Each>
void ForEachTab(CurlOf curlOf, Each each) {
    for (int n = 1;; ++n) {
        const QString tab = QStringLiteral("tab") + QString::number(n);
        const auto curl = curlOf(tab);
        if (curl.isEmpty() || !each(tab, curl)) {
            return;
        }
    }
}

void AddPanelParts(CMyItem& item, const KPROPS& attributes, const QString& gridUrl,
                   const QString& browserUrl) {
    item.Parts.AddGridPart(gridUrl);
    item.Parts.AddBrowserPart(browserUrl);
    // Most items have no tabs: their attribute names are made only when an
    // attribute may be one.
    bool mayHaveTabs = false;
    for (int i = 0; i < attributes.Count() && !mayHaveTabs; ++i) {
        mayHaveTabs = attributes.At(i)->name.startsWith(u"tab", Qt::CaseInsensitive);
    }
    if (!mayHaveTabs) {
        return;
    }
    ForEachTab(
        [&](const QString& tab) { return Attribute(attributes, tab + QStringLiteral("-curl")); },
        [&](const QString& tab, const QString& curl) {
            item.Parts.AddPart(curl, Attribute(attributes, tab + QStringLiteral("-label")));
            return true;
        });
}

// The attributes a record is read from.
enum class Read {
    Id,
    SmartDelim,
    SmartMax,
    SmartRepeat,
    SmartSuffix,
    Refresh,
    Count,
    ItemType,
    Icon,
    PanelType,
    Url,
    MainGridUrl,
    MainBrowserUrl,
    TreeUrl,
    Label,
    Tx,
    FullPath,
    Mode,
    Bytes,
    LastModified,
    Owner,
    HelpUrl,
    HoverText,
    Menu,
    DragType,
};
constexpr std::array<QStringView, 25> kReadNames{
    u"id",
    u"smart-delim",
    u"smart-max",
    u"smart-repeat",
    u"smart-suffix",
    u"refresh",
    u"count",
    u"item-type",
    u"icon",
    u"panel-type",
    u"url",
    u"main-grid-url",
    u"main-browser-url",
    u"tree-url",
    u"label",
    u"tx",
    u"fullpath",
    u"mode",
    u"bytes",
    u"lastmod-utc",
    u"owner",
    u"help-url",
    u"hovertext",
    u"menu",
    u"drag-type",
};
static_assert(static_cast<size_t>(Read::DragType) + 1 == kReadNames.size());

// Whether the name is one of kReadNames, written in any case. The reader
// hands over lower-case ASCII names, compared here without a general case
// folding; any other character takes the full comparison, since some fold
// to ASCII letters.
bool IsReadName(QStringView name, QStringView readName) {
    if (name.size() != readName.size()) {
        return false;
    }
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80) {
            return name.compare(readName, Qt::CaseInsensitive) == 0;
        }
        const char16_t lower = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
        if (lower != readName[i].unicode()) {
            return false;
        }
    }
    return true;
}

template <typename Each>
void ForEachAttribute(const KPROPS& attributes, Each each) {
    for (int i = 0; i < attributes.Count(); ++i) {
        const KPROP* entry = attributes.At(i);
        each(entry->name, entry->value);
    }
}

template <typename Each>
void ForEachAttribute(const CTreeAttributeList& attributes, Each each) {
    for (const CTreeAttributeList::Attribute attribute : attributes) {
        each(attribute.name, attribute.value);
    }
}

// The values of the attributes a record is read from, found in one pass
// over the element's few attributes instead of a search per name: a
// large reply reads thousands of records. A name matches without case, and
// the first of its case variants counts, as Attribute() finds it. `Text`
// is the list's own kind of text, so that no value is copied.
template <typename Text>
class ReadValues {
public:
    template <typename List>
    explicit ReadValues(const List& attributes) {
        std::array<bool, kReadNames.size()> found{};
        ForEachAttribute(attributes, [&](const Text& name, const Text& value) {
            for (size_t n = 0; n < kReadNames.size(); ++n) {
                // The lengths first, here: most names are told apart by them
                // without a call.
                if (!found[n] && name.size() == kReadNames[n].size() &&
                    IsReadName(name, kReadNames[n])) {
                    found[n] = true;
                    m_values[n] = value;
                    break;
                }
            }
        });
    }
    const Text& operator[](Read name) const { return m_values[static_cast<size_t>(name)]; }

private:
    std::array<Text, kReadNames.size()> m_values;
};

// "url" stands in for the browser URL when that is empty and it is not the
// grid's.
template <typename Text>
Text BrowserUrl(const ReadValues<Text>& values) {
    const Text& url = values[Read::Url];
    const Text& browserUrl = values[Read::MainBrowserUrl];
    return !url.isEmpty() && browserUrl.isEmpty() && url != values[Read::MainGridUrl] ? url
                                                                                      : browserUrl;
}

// A value as a record keeps it: a text of the attribute list is shared,
// a view into the element's block copied.
const QString& OwnText(const QString& text) {
    return text;
}
QString OwnText(QStringView text) {
    return text.toString();
}

// The file of a directory entry, as ListedItemFacts hold it.
template <typename Text>
ListedItemFacts FileFacts(const ReadValues<Text>& values) {
    ListedItemFacts facts;
    facts.fullPath = OwnText(values[Read::FullPath]);
    facts.file.Mode = static_cast<quint32>(XmlDecimal64(values[Read::Mode]));
    facts.file.Bytes = static_cast<quint32>(XmlDecimal64(values[Read::Bytes]));
    facts.file.LastModified = XmlDecimal64(values[Read::LastModified]);
    facts.file.Owner = OwnText(values[Read::Owner].left(FileEntry::kMaxOwner));
    return facts;
}

// The label as the record keeps it: translated when "tx" asks for it.
QString ItemLabel(QStringView label, QStringView tx) {
    if (XmlDecimal(tx) != 0) {
        return TranslateLabel(label.toString()).left(CMyItem::kMaxLabel);
    }
    return label.left(CMyItem::kMaxLabel).toString();
}

}  // namespace

KPROPS AttributeList(const CTreeAttributeList& attributes) {
    KPROPS list;
    list.Reserve(attributes.Count());
    for (const CTreeAttributeList::Attribute attribute : attributes) {
        list.Add(attribute.name.toString(), attribute.value.toString());
    }
    return list;
}

QString Attribute(const KPROPS& attributes, const QString& name) {
    return attributes.GetValue(name, true);
}

std::unique_ptr<CMyItem> ParseItemAttributes(const QString& element, const KPROPS& attributes,
                                             bool underServer, ItemFaults faults) {
    const ReadValues<QString> values(attributes);
    auto item = std::make_unique<CMyItem>();
    item->Attributes.Merge(&attributes);
    item->ID = values[Read::Id];
    item->SmartDelim = values[Read::SmartDelim];
    item->SmartMax = XmlDecimal(values[Read::SmartMax]);
    item->SmartRepeat = XmlDecimal(values[Read::SmartRepeat]);
    item->SmartSuffix = values[Read::SmartSuffix];
    item->RefreshSecs = XmlDecimal(values[Read::Refresh]);
    const QString& count = values[Read::Count];
    item->Count = count.isEmpty() ? -1 : XmlDecimal(count);

    const bool folderElement = element == u"folder";
    item->ItemType = KindOf(values[Read::ItemType], element, underServer);
    item->ImageIdx = IconImage(values[Read::Icon], folderElement, faults);
    const PanelFlags panel = PanelTypeFlags(values[Read::PanelType], folderElement, faults);
    item->PanelParts = panel.parts;
    item->PanelDialog = panel.dialog;

    const QString& gridUrl = values[Read::MainGridUrl];
    const QString browserUrl = BrowserUrl(values);
    const QString& treeUrl = values[Read::TreeUrl];
    if (!treeUrl.isEmpty()) {
        item->PanelParts |= kPanelList;
    }
    if (!gridUrl.isEmpty()) {
        item->PanelParts |= kPanelGrid;
    }
    if (!browserUrl.isEmpty()) {
        item->PanelParts |= kPanelBrowser;
    }

    item->SetLabel(ItemLabel(values[Read::Label], values[Read::Tx]));

    item->TreeURL = TreeUrlWithEncodedDir(treeUrl);
    ListedItemFacts file = FileFacts(values);
    item->FullPath = std::move(file.fullPath);
    item->File = std::move(file.file);

    AddPanelParts(*item, attributes, gridUrl, browserUrl);
    if (item->Parts.Count() == 0 || item->GetLabel() == u"System Information") {
        item->PanelParts = kPanelList;
    }

    item->SetHelpURL(values[Read::HelpUrl]);
    item->SetHoverText(values[Read::HoverText]);
    item->SetMenuName(values[Read::Menu]);
    const QString& dragType = values[Read::DragType];
    if (!dragType.isEmpty()) {
        item->SetDragType(dragType);
    }
    return item;
}

ListedItemFacts ReadListedFacts(const CTreeAttributeList& attributes) {
    const ReadValues<QStringView> values(attributes);
    ListedItemFacts facts = FileFacts(values);
    facts.hoverText = CMyItem::DecodedHoverText(OwnText(values[Read::HoverText]));
    return facts;
}

LeanItemFacts ReadLeanItem(QStringView element, const CTreeAttributeList& attributes,
                           bool underServer) {
    const ReadValues<QStringView> values(attributes);
    const bool folderElement = element == u"folder";
    LeanItemFacts facts;
    facts.kind = KindOf(values[Read::ItemType], element, underServer);
    facts.image = IconImage(values[Read::Icon], folderElement, ItemFaults::Logged);
    // Read only to log it as the record would: the panel is the record's.
    PanelTypeFlags(values[Read::PanelType], folderElement, ItemFaults::Logged);
    facts.label = ItemLabel(values[Read::Label], values[Read::Tx]);
    const QStringView count = values[Read::Count];
    facts.count = count.isEmpty() ? -1 : XmlDecimal(count);
    facts.treeUrl = !values[Read::TreeUrl].isEmpty();
    // What HasContent asks: a tree URL or a panel part (a grid or browser
    // URL, or a first tab).
    facts.hasContent = facts.treeUrl || !values[Read::MainGridUrl].isEmpty() ||
                       !BrowserUrl(values).isEmpty() || !attributes.Value(u"tab1-curl").isEmpty();
    facts.smart = !values[Read::SmartDelim].isEmpty();
    facts.mode = static_cast<quint32>(XmlDecimal64(values[Read::Mode]));
    return facts;
}

bool ItemElementLocatedBy(const CTreeAttributeList& attributes, QStringView locator) {
    const ReadValues<QStringView> values(attributes);
    const QStringView treeUrl = values[Read::TreeUrl];
    const bool isTreeUrl = treeUrl.contains(u"&Dir=")
                               ? locator == TreeUrlWithEncodedDir(treeUrl.toString())
                               : locator == treeUrl;
    // A part's curl is its kind and its URL.
    const auto isPart = [locator](QStringView kind, QStringView url) {
        return !url.isEmpty() && locator.size() == kind.size() + url.size() &&
               locator.startsWith(kind) && locator.sliced(kind.size()) == url;
    };
    if (isTreeUrl || isPart(u"grid:", values[Read::MainGridUrl]) ||
        isPart(u"browser:", BrowserUrl(values))) {
        return true;
    }
    // The reader hands over the names in lower case; most items have no tab.
    bool isTab = false;
    if (!attributes.Value(u"tab1-curl").isEmpty()) {
        ForEachTab(
            [&](const QString& tab) {
                return attributes.Value(QString(tab + QStringLiteral("-curl")));
            },
            [&](const QString&, QStringView curl) {
                isTab = curl == locator;
                return !isTab;
            });
    }
    return isTab;
}

namespace {

template <typename T>
void TakeWhenSet(T& target, const T& value, const T& unset) {
    if (value != unset) {
        target = value;
    }
}

// The positions (from 1) of the joined panel parts that the template's and
// the parsed record's attributes rule out.
std::array<bool, 7> DroppedPositions(const CMyItem& base, const CMyItem& parsed) {
    std::array<bool, 7> dropped{};
    dropped[2] = HasAttribute(base.Attributes, QStringLiteral("HasManageUserPerm"));
    dropped[3] = HasAttribute(base.Attributes, QStringLiteral("fe"));
    const bool remote = HasAttribute(parsed.Attributes, QStringLiteral("remote"));
    dropped[5] = remote;
    dropped[6] = remote || HasAttribute(parsed.Attributes, QStringLiteral("AllGroupAccess"));
    return dropped;
}

QString WithContextMenu(QString name, const QString& contextMenu) {
    static const QString kKey = QStringLiteral("ContextMenu");
    const qsizetype start = name.indexOf(kKey);
    if (contextMenu.isEmpty() || start < 0) {
        return name;
    }
    qsizetype end = name.indexOf(u'&', start);
    if (end < 0) {
        end = name.size();
    }
    return name.replace(start, end - start, kKey + u'=' + contextMenu);
}

void MergePanelParts(CMyItem& result, const CMyItem& base, const CMyItem& parsed) {
    const std::array<bool, 7> dropped = DroppedPositions(base, parsed);
    const QString id = parsed.ID;
    const qsizetype at = id.indexOf(u'@');
    const QString group = (at < 0 ? id : id.left(at)).trimmed();
    const QString machine = (at < 0 ? QString() : id.mid(at + 1)).trimmed();
    const auto substitute = [&](QString text) {
        text.replace(QStringLiteral("GROUP_ID_TO_REPLACE"), group);
        text.replace(QStringLiteral("MACHINE_ID_TO_REPLACE"), machine);
        return text;
    };
    const QString contextMenu = base.Attributes.GetValue(QStringLiteral("ContextMenu"), true);

    result.Parts.Clear();
    int position = 0;
    for (const KPROPS* list : {&base.Parts, &parsed.Parts}) {
        for (int i = 0; i < list->Count(); ++i) {
            ++position;
            if (position < static_cast<int>(dropped.size()) &&
                dropped[static_cast<size_t>(position)]) {
                continue;
            }
            const KPROP* part = list->At(i);
            QString name = substitute(part->name);
            if (position == 1) {
                name = WithContextMenu(name, contextMenu);
            }
            result.Parts.Add(name, substitute(part->value), substitute(part->extra1),
                             substitute(part->extra2));
        }
    }
}

}  // namespace

std::unique_ptr<CMyItem> MergeBaseAttributes(const CMyItem& base, const CMyItem& parsed) {
    auto result = std::make_unique<CMyItem>(base);
    TakeWhenSet(result->ID, parsed.ID, QString());
    TakeWhenSet(result->ItemType, parsed.ItemType, static_cast<int>(kKindUnclassified));
    TakeWhenSet(result->ImageIdx, parsed.ImageIdx, 0);
    if (result->ImageIdx == 0) {
        result->ImageIdx = kImageGrid;
    }
    TakeWhenSet(result->PanelParts, parsed.PanelParts, quint64{0});
    TakeWhenSet(result->PanelDialog, parsed.PanelDialog, 0);
    TakeWhenSet(result->SelectedTab, parsed.SelectedTab, 0);
    TakeWhenSet(result->TreeURL, parsed.TreeURL, QString());
    TakeWhenSet(result->FullPath, parsed.FullPath, QString());
    if (parsed.File.Mode != 0) {
        result->File = parsed.File;
    }
    TakeWhenSet(result->SmartDelim, parsed.SmartDelim, QString());
    TakeWhenSet(result->SmartMax, parsed.SmartMax, 0);
    TakeWhenSet(result->SmartRepeat, parsed.SmartRepeat, 0);
    TakeWhenSet(result->SmartSuffix, parsed.SmartSuffix, QString());
    TakeWhenSet(result->SmartFolder, parsed.SmartFolder, 0);
    TakeWhenSet(result->RefreshSecs, parsed.RefreshSecs, 0);
    TakeWhenSet(result->Count, parsed.Count, -1);
    if (!parsed.GetDragType().isEmpty()) {
        result->SetDragType(parsed.GetDragType());
    }
    result->SetMenuName(parsed.GetMenuName());

    result->SetLabel(parsed.GetLabel());
    result->SetHelpURL(parsed.GetHelpURL());
    result->SetHoverText(parsed.GetHoverText());
    result->Attributes.Merge(&parsed.Attributes);
    MergePanelParts(*result, base, parsed);
    return result;
}
