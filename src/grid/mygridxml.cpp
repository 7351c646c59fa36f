// The grid XML's elements, parsed or replayed, turned into the grid's columns,
// header cells and rows; a directory listing's items become rows the same way.

#include "framework/kformat.h"
#include "framework/klog.h"
#include "grid/gridnavigator.h"
#include "grid/mygrid.h"
#include "grid/mygriddetail.h"
#include "grid/mygridsite.h"
#include "server/mysystem.h"
#include "server/mysystemsite.h"
#include "settings/texttools.h"
#include "tree/mytree.h"
#include "tree/treeimages.h"

#include <algorithm>

using mygrid_detail::menuNameOf;

namespace {

// These names are taken as rows: "r", "row", "tr", and any name that starts with "row-".
bool isRowTag(QStringView name) {
    return name == u"r" || name == u"row" || name.startsWith(u"row-") || name == u"tr";
}

// These names are taken as cells: "c", "cell", "td", and any name that starts with "cell-".
bool isCellTag(QStringView name) {
    return name == u"c" || name == u"cell" || name.startsWith(u"cell-") || name == u"td";
}

// The hyphen matters here: "colname" and "colhead" are column fields, not column starts, because
// they do not begin with "col-".
bool isColumnTag(QStringView name) {
    return name == u"col" || name.startsWith(u"col-");
}

// The elements the wire's own handlers act on; every other one skips them.
// Asked of every event: the names of rows and cells, shorter than any of
// these, are let through on their length.
bool isWireElement(QStringView name) {
    // The shortest names in the list ("curl", "grid", "tree") have four characters, so any shorter
    // name is rejected before a single comparison is made.
    return name.size() >= 4 &&
           (name == u"message" || name == u"curl" || name.startsWith(u"pbar-") ||
            name == u"exception" || name == u"grid" || name == u"tree");
}

}  // namespace

// Once the cancel flag is set or the thread is aborted, every handler below drops its element.
bool CMyGrid::passesGate() const {
    return WireServices().CancelFlag() == 0 && !WireServices().IsAbortedThread();
}

// Each element is offered to the wire's own handler first, and a non-zero answer means the wire
// has consumed it. The return value is 1 on every path.
int CMyGrid::XMLHandleStartTag(const QString& name, const KPROPS& attributes, const QString& parent,
                               const XmlElementStack& stack) {
    if (!passesGate()) {
        return 1;
    }
    if (CMyWire::XMLHandleStartTag(name, attributes, parent, stack) != 0) {
        return 1;
    }
    Event event;
    event.start = true;
    event.name = name;
    event.parent = parent;
    event.props = &attributes;
    handleStart(event);
    return 1;
}

int CMyGrid::XMLHandleEndTag(const QString& name, const QString& text, const KPROPS& attributes,
                             const QString& parent, const XmlElementStack& stack) {
    if (!passesGate()) {
        return 1;
    }
    if (CMyWire::XMLHandleEndTag(name, text, attributes, parent, stack) != 0) {
        return 1;
    }
    Event event;
    event.start = false;
    event.name = name;
    event.text = text;
    // ownedText points at the parser's own string, so endCell can store that string rather than
    // build one from the view.
    event.ownedText = &text;
    event.parent = parent;
    event.props = &attributes;
    handleEnd(event);
    return 1;
}

// A replayed event meets the same gate and the same wire defaults as a
// parsed one; the defaults need a KPROPS, made only for their few elements.
void CMyGrid::handleEvent(const Event& event) {
    if (!passesGate()) {
        return;
    }
    if (isWireElement(event.name) && wireDefaultHandled(event)) {
        return;
    }
    if (event.start) {
        handleStart(event);
    } else {
        handleEnd(event);
    }
}

// The default handlers take a KPROPS and a stack, so the replayed attribute views are copied into
// a new KPROPS and an empty stack is passed. The text of an end element is passed trimmed.
bool CMyGrid::wireDefaultHandled(const Event& event) {
    KPROPS attributes(100, 10);
    if (event.views != nullptr) {
        for (const auto& [key, value] : *event.views) {
            attributes.Add(key.toString(), value.toString());
        }
    }
    const QString name = event.name.toString();
    const QString parent = event.parent.toString();
    const XmlElementStack stack;
    if (event.start) {
        return CMyWire::XMLHandleStartTag(name, attributes, parent, stack) != 0;
    }
    return CMyWire::XMLHandleEndTag(name, event.text.trimmed().toString(), attributes, parent,
                                    stack) != 0;
}

// Columns and cells are counted from 1 in m_iXmlCol. A row start resets that count to 0 and grows
// the grid to hold the row. A column start clears its slot in m_Columns, so fields left over from
// an earlier grid do not carry into the new one.
void CMyGrid::handleStart(const Event& event) {
    const QStringView name = event.name;
    if (isCellTag(name)) {
        ++m_iXmlCol;
        return;
    }
    if (isRowTag(name)) {
        ++m_iXmlRow;
        m_iXmlCol = 0;
        m_rowOpen = true;
        setRowCountForXml();
        QString holder;
        // holder only provides storage behind the attribute view. The row's flags stay in force
        // until endRow clears them.
        m_dwRowProperty = GridRowFlagsOf(event.attribute(u"property", holder));
        return;
    }
    if (isColumnTag(name)) {
        m_iXmlCol += 1;
        if (m_iXmlCol >= 1 && m_iXmlCol <= kMaxXmlColumns) {
            m_Columns[static_cast<size_t>(m_iXmlCol)].Clear();
        }
        return;
    }
    if (name == u"headers") {
        // A missing PrefKey base is reported to the user, but the headers are still read.
        if (!ComputePrefKeyBase()) {
            WireServices().PopupMessage(QStringLiteral("Could not deduce a PrefKey for this grid."),
                                        kPopupWarning);
        }
        return;
    }
    if (name == u"grid" || name == u"table") {
        startGrid(event);
        return;
    }
    if (name == u"tree") {
        startDirList(event);
        return;
    }
    if (name == u"item") {
        addDirListItem(event);
    }
}

// A missing or non-numeric "pid" gives 0, and offerRequestCancel then offers nothing. A drag type
// is set only when the attribute is present and not empty.
void CMyGrid::startGrid(const Event& event) {
    QString holder;
    m_strMenuName = menuNameOf(event.attribute(u"menu", holder));
    m_iServerPid = event.attribute(u"pid", holder).toUInt();
    const QStringView dragType = event.attribute(u"drag-type", holder);
    if (!dragType.isEmpty()) {
        SetDragType(dragType.toString());
    }
    m_fRequestCancelOwed = offerRequestCancel();
}

// The system used here is m_system, not the site's selected system. For a pid of 42 that the
// server's process list does not hold, the cancel URL becomes
// "/cmi/Services?Action=CancelRequest&RequestID=42" and the call returns true.
bool CMyGrid::offerRequestCancel() {
    // A job that the server's process list holds is cancelled through it;
    // the progress display would send the same cancel request a second time.
    CMySystem* system = m_system.get();
    const bool heldByServer =
        system != nullptr && system->GetServerProcesses().Registrant(m_iServerPid) != nullptr;
    if (m_iServerPid == 0 || heldByServer) {
        return false;
    }
    const QString cancelUrl =
        kFormat(u"/cmi/Services?Action=CancelRequest&RequestID=%u", m_iServerPid);
    kDebugLog(u"Setting CancelURL to: %s\n", cancelUrl);
    m_site->Progress().SetCancelURL(cancelUrl);
    return true;
}

// The bar a reply starts inside its grid forgets every cancel request it
// was given before: the grid's own request goes on to the job that starts,
// and a "pbar-cancel-info" of the job's own may still come after it.
int CMyGrid::handleProgressCommand(const QString& name, const KPROPS& attributes,
                                   const QString& parent, const XmlElementStack& stack) {
    const int state = CMyWire::handleProgressCommand(name, attributes, parent, stack);
    if (name == u"pbar-start") {
        // The job's bar sends the cancel request when the user stops it.
        m_fRequestCancelOwed = false;
        offerRequestCancel();
    }
    return state;
}

// These build events with no attributes and pass them straight to handleStart and handleEnd,
// skipping the gate and the wire. startDirList, AddColumn and AddCell use them to build a grid as
// if its XML had arrived from the server.
void CMyGrid::feedStart(QStringView name, QStringView parent) {
    Event event;
    event.start = true;
    event.name = name;
    event.parent = parent;
    handleStart(event);
}

void CMyGrid::feedEnd(QStringView name, QStringView text, QStringView parent,
                      const QString* ownedText) {
    Event event;
    event.start = false;
    event.name = name;
    event.text = text;
    event.ownedText = ownedText;
    event.parent = parent;
    handleEnd(event);
}

// A directory listing is built into a fixed grid of eight columns. The Name column has its place
// fixed at column 1, and the hidden URL column, the last one, carries the row's key.
void CMyGrid::startDirList(const Event& event) {
    QString holder;
    m_iXmlCol = 0;
    m_strMenuName = menuNameOf(event.attribute(u"menu", holder));
    m_strDirListPath = event.attribute(u"path");
    m_iXmlColDirlistName = 1;
    m_dwPropertiesMode = kPropertiesDirList;
    const QStringView dragType = event.attribute(u"drag-type", holder);
    if (!dragType.isEmpty()) {
        SetDragType(dragType.toString());
    }
    feedStart(u"grid-props", u"grid");
    // The count of 8 matches the eight AddColumn calls that follow. handleEnd resets the grid to
    // one fixed header row, and because this element's parent is "grid-props", num-cols=8 is also
    // recorded in m_GridProperties.
    feedEnd(u"num-cols", u"8", u"grid-props");
    feedEnd(u"grid-props", {}, u"grid");
    feedStart(u"headers", u"grid");
    AddColumn(QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("[L][ICON]"));
    AddColumn(QStringLiteral("size"), QStringLiteral("Size"), QStringLiteral("[BYTES]"));
    AddColumn(QStringLiteral("lastmod-utc"), QStringLiteral("Last Modified"),
              QStringLiteral("[U]"));
    AddColumn(QStringLiteral("mode"), QStringLiteral("Mode"), QStringLiteral("[MODE]"));
    AddColumn(QStringLiteral("owner"), QStringLiteral("Owner"), QStringLiteral("[L]"));
    AddColumn(QStringLiteral("downloadable"), QStringLiteral("downloadable"),
              QStringLiteral("[H]"));
    AddColumn(QStringLiteral("large-file"), QStringLiteral("large-file"), QStringLiteral("[H]"));
    AddColumn(QStringLiteral("URL"), QStringLiteral("URL"), QStringLiteral("[H][PKEY]"));
    feedEnd(u"headers", {}, u"grid");
    feedStart(u"data", u"grid");
    // The flag is set only after the headers are in place; IsDirectoryRow answers false without
    // it.
    m_fDirlist = true;
    SetGridLineColor(GridColour(kDirListLineColour));
}

// The cells are added in the same order as startDirList's columns: name, size, modification time,
// mode, owner, downloadable, large-file, then URL.
void CMyGrid::addDirListItem(const Event& event) {
    const QString treeUrl = event.attribute(u"tree-url");
    const QString gridUrl = event.attribute(u"main-grid-url");
    const QString browserUrl = event.attribute(u"main-browser-url");
    QString label = event.attribute(u"label");
    QString size;
    const bool directory = (event.attribute(u"mode").toLongLong() & FileEntry::kDirectoryMode) != 0;
    if (directory) {
        CMyTree* tree = MySystemSite().WorldViewTree();
        // A World View going in is half moved in: what is selected there is
        // no item of the listing's.
        QTreeWidgetItem* selected =
            tree != nullptr && !tree->IsFilling() ? tree->GetSelectedItem() : nullptr;
        // A subdirectory also becomes a child of the World View's selected item, unless it is ".."
        // or that item already has a child with this label.
        if (selected != nullptr && label != u".." &&
            tree->FindChildByLabel(label, selected) == nullptr) {
            CMyItem record;
            record.ItemType = kKindDirectory;
            record.ImageIdx = kImageFolderClosed;
            record.SetLabel(label);
            record.PanelParts = kPanelGrid;
            record.TreeURL = treeUrl;
            if (!gridUrl.isEmpty()) {
                record.Parts.Add(QStringLiteral("grid:") + gridUrl, QStringLiteral(" "));
            }
            if (!browserUrl.isEmpty()) {
                record.Parts.Add(QStringLiteral("browser:") + browserUrl, QStringLiteral(" "));
            }
            record.FullPath = event.attribute(u"fullpath");
            tree->InsertItemCopy(selected, nullptr, record);
        }
        // A directory's label gets a trailing "/", and its Size cell stays empty.
        label += u'/';
    } else {
        // The filter is a plain substring test, with ".*" treated as matching everything: with the
        // filter "log", "app.log" is kept and "a.txt" is left out.
        if (!m_strDirListFilter.isEmpty() && m_strDirListFilter != u".*" &&
            !label.contains(m_strDirListFilter)) {
            return;
        }
        size = event.attribute(u"bytes");
    }
    feedStart(u"row", u"data");
    AddCell(label);
    AddCell(size);
    AddCell(event.attribute(u"lastmod-utc"));
    AddCell(event.attribute(u"mode"));
    AddCell(event.attribute(u"owner"));
    AddCell(event.attribute(u"downloadable"));
    AddCell(event.attribute(u"large-file"));
    // The URL cell comes from the grid URL first, then the tree URL, then the browser URL. A row
    // with none of them has only seven cells.
    if (!gridUrl.isEmpty() || !treeUrl.isEmpty() || !browserUrl.isEmpty()) {
        AddCell(!gridUrl.isEmpty() ? gridUrl : !treeUrl.isEmpty() ? treeUrl : browserUrl);
    }
    feedEnd(u"row", {}, u"data");
}

// A row of grid properties, were there one, is a property too: it goes
// through the events' own handlers.
bool CMyGrid::TakesGroup(const CGridEvent& group) const {
    // Rows of cells that are not inside "grid-props" are handled as one group, in handleRowGroup.
    return isRowTag(group.name) && isCellTag(group.childName) && group.parent != u"grid-props";
}

// The row's start and end, and each cell's start and end between them, as
// their own events would do; the gate is asked once a row.
void CMyGrid::handleRowGroup(const CGridEvent& group) {
    if (!passesGate()) {
        return;
    }
    Event row;
    row.start = true;
    row.name = group.name;
    row.parent = group.parent;
    row.views = &group.attributes;
    handleStart(row);
    // The row's texts and value records fit in the room made for them now.
    qsizetype units = 0;
    for (const QStringView text : group.childTexts) {
        units += text.size();
    }
    ReserveRowRoom(m_iXmlRow, units, valueColumns());
    for (const QStringView text : group.childTexts) {
        ++m_iXmlCol;
        endCell(text, nullptr);
    }
    if (passesGate()) {
        endRow();
    }
}

// m_xmlToGridCol holds grid columns counted from 1, with 0 meaning no place yet; subtracting 1
// turns an unplaced column into -1. Cells whose column is out of range or still unplaced are
// logged and dropped.
void CMyGrid::endCell(QStringView text, const QString* ownedText) {
    if (m_iXmlCol >= 1 && m_iXmlCol <= kMaxXmlColumns) {
        int gridCol = m_xmlToGridCol[static_cast<size_t>(m_iXmlCol)] - 1;
        // Columns are placed when their headers end; cells of a grid whose
        // headers never ended take their columns' first free places.
        if (gridCol < 0 && m_iXmlCol <= GetColumnCount()) {
            gridCol = placeColumn(m_iXmlCol, m_Columns[static_cast<size_t>(m_iXmlCol)]) - 1;
        }
        if (gridCol >= 0) {
            if (ownedText != nullptr) {
                QString owned = *ownedText;
                storeCell(m_iXmlRow, gridCol, m_Columns[static_cast<size_t>(m_iXmlCol)], owned);
                return;
            }
            // A view's text is copied into the reused m_cellText buffer, so that a string does not
            // have to be allocated for every cell.
            m_cellText.resize(text.size());
            std::copy(text.begin(), text.end(), m_cellText.begin());
            storeCell(m_iXmlRow, gridCol, m_Columns[static_cast<size_t>(m_iXmlCol)], m_cellText);
            return;
        }
    }
    kDebugLog(u"row[%d], col[%d] -- no column mapping (have to throw the data away)\n", m_iXmlRow,
              m_iXmlCol);
}

void CMyGrid::handleEnd(const Event& event) {
    const QStringView name = event.name;
    if (isCellTag(name)) {
        endCell(event.text, event.ownedText);
        return;
    }
    if (isRowTag(name)) {
        endRow();
    } else if (name == u"data" && m_iXmlRow <= 99) {
        showDuringLoad();
    } else if (name == u"colname" || name == u"colhead" || name == u"colprops" ||
               name == u"hovertext" || name == u"help-url" || name == u"colwidth") {
        endColumnField(name, event.text.toString());
    } else if (name == u"num-cols") {
        m_sawNumCols = true;
        SetRowCount(1);
        // The column count is clamped to between 0 and kMaxXmlColumns. The reset to one fixed
        // header row discards any rows read so far, so the count has to come before the rows.
        SetColumnCount(qBound(0, event.text.toInt(), kMaxXmlColumns));
        SetFixedRowCount(1);
        SetFixedColumnCount(0);
    } else if (name == u"expected-rows") {
        SetExpectedRows(event.text.toInt());
    } else if (name == u"properties-url") {
        // The text is appended, so a URL sent in several "properties-url" pieces is joined in
        // order.
        m_strPropertiesURL += event.text;
        m_dwPropertiesMode = kPropertiesURL;
    } else if (name == u"headers") {
        endHeaders();
    } else if (name == u"chunks") {
        endChunks(event);
    } else if (name.startsWith(u"grid") || name == u"table") {
        if (m_created) {
            if (m_fAutoSizeColumns) {
                AutoSizeColumns();
            }
            Refresh();
        }
    } else if (name == u"drag-type") {
        if (!event.text.isEmpty()) {
            SetDragType(event.text.toString());
        }
    } else if (name == u"synch-count-with-tree") {
        m_fSynchRowCountWithTreeItem = event.text.toInt() != 0;
        if (m_fSynchRowCountWithTreeItem) {
            if (CMyTree* tree = MySystemSite().WorldViewTree()) {
                tree->RemoveItemCount(nullptr);
            }
        }
    } else if (name == u"disable_advanced_filters" || name == u"enable_advanced_filters" ||
               name == u"unhide_advanced_filters" || name == u"disable_jobchooser_filters") {
        m_site->ChooserFilterCommand(name.toString(), event.text.toString());
    }
    // Every child of "grid-props" is recorded by name as well, whether or not the chain above
    // acted on it.
    if (event.parent == u"grid-props") {
        m_GridProperties.Add(name.toString(), event.text.toString());
    }
}

// The progress bar moves one step per row. Below row 100, the rows are shown at row 2 and at every
// tenth row (10, 20 and so on up to 90).
void CMyGrid::endRow() {
    m_dwRowProperty = 0;
    m_rowOpen = false;
    FitRowRoom(m_iXmlRow);
    measureFittedRow(m_iXmlRow);
    m_site->Progress().Step(1);
    if (m_created && (m_iXmlRow == 2 || (m_iXmlRow < 100 && m_iXmlRow % 10 == 0))) {
        showDuringLoad();
    }
}

void CMyGrid::showDuringLoad() {
    if (!m_created) {
        return;
    }
    SetRedraw(true, true);
    RedrawRow(GetRowCount() - 1);
    if (m_fAutoSizeColumns) {
        AutoSizeColumns();
    }
    FitColumnsToText();
    show();
    // During a replay turn, drawing is turned off again so that the turn's rows are still shown
    // together at its end.
    if (m_turnOpen) {
        SetRedraw(false);
    }
}

// Row 0 holds the headers, so XML row n needs n+1 rows in the grid.
void CMyGrid::setRowCountForXml() {
    SetRowCount(m_iXmlRow + 1);
}

// A field applies to the column most recently started. The final branch covers only "colwidth",
// because handleEnd passes just these six names, and a width that is not a number becomes 0.
void CMyGrid::endColumnField(QStringView name, const QString& text) {
    if (m_iXmlCol < 1 || m_iXmlCol > kMaxXmlColumns) {
        return;
    }
    GridColumn& column = m_Columns[static_cast<size_t>(m_iXmlCol)];
    if (name == u"colname") {
        column.colname = text.toLower();
    } else if (name == u"colhead") {
        column.colhead = text;
    } else if (name == u"colprops") {
        column.AppendProps(text);
    } else if (name == u"hovertext") {
        column.hovertext = text;
        DecodeNewlines(column.hovertext);
    } else if (name == u"help-url") {
        column.helpUrl = text;
    } else {
        column.width = text.toInt();
    }
}

// All the name maps are set before any column is set up, since SetupColumn comes in a second pass
// that runs only after every column has its map.
void CMyGrid::endHeaders() {
    m_fHeadersEnded = true;
    // The columns are placed once all are known: their remembered places
    // belong to this grid's columns, known only now.
    takeLayoutKey();
    for (int n = 1; n <= GetColumnCount() && n <= kMaxXmlColumns; ++n) {
        SetXmlToGridColMap(n, m_Columns[static_cast<size_t>(n)].colname);
    }
    for (int n = 1; n <= GetColumnCount() && n <= kMaxXmlColumns; ++n) {
        SetupColumn(n);
    }
    if (m_created && m_fAutoSizeColumns) {
        AutoSizeColumns();
    }
    EqualizeHeaderLines();
}

void CMyGrid::endChunks(const Event& event) {
    CGridNavigator* navigator = m_site->Navigator();
    if (navigator == nullptr) {
        return;
    }
    QString holder;
    // A missing attribute reads as 0.
    const int total = event.attribute(u"numberofentries", holder).toInt();
    const int chunk = event.attribute(u"selectedchunk", holder).toInt();
    const int perChunk = event.attribute(u"numberofentriesperchunk", holder).toInt();
    navigator->SetRange(total, m_site->NavigatorOwner(), chunk, perChunk);
}

// The "col" start advances m_iXmlCol, so each field that follows lands in the new column's slot.
void CMyGrid::AddColumn(const QString& colname, const QString& colhead, const QString& colprops) {
    feedStart(u"col", u"headers");
    feedEnd(u"colname", colname, u"col");
    feedEnd(u"colhead", colhead, u"col");
    feedEnd(u"colprops", colprops, u"col");
    feedEnd(u"col", {}, u"headers");
}

// The text is passed both as a view and as the owned string, so endCell stores it without going
// through m_cellText.
void CMyGrid::AddCell(const QString& text) {
    feedStart(u"c", u"r");
    feedEnd(u"c", text, u"r", &text);
}
