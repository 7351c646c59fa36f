/*
 * Sets up the grid's window-side parts and answers two text queries from other programs. The
 * constructor starts with the dialog's site, a single-shot refresh timer that calls showTurn, and
 * a properties-pane test that asks the site. The destructor closes the pipe reader and tells any
 * waiting worker that the replay ended before it empties the grid.
 */
#include "grid/mygrid.h"

#include "grid/dialoggridsite.h"
#include "grid/gridrequesters.h"
#include "tree/tooltip.h"
#include "ui/uiservices.h"

#include <QMouseEvent>

CMyGrid::CMyGrid(QWidget* parent)
    : CGridCtrl(0, 0, 0, 0, parent),
      m_dialogSite(std::make_unique<CDialogGridSite>()),
      m_tooltip(std::make_unique<Tooltip>()) {
    m_site = m_dialogSite.get();
    m_className = QStringLiteral("CMyGrid");
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CMyGrid::showTurn);
    SetMaxColumnWidthFraction(0.95f);
    SetPropertiesPaneShown([this] { return m_site->IsPropertiesPanelVisible(); });
}

CMyGrid::~CMyGrid() {
    UnregisterGridRequesters(this);
    m_reader.Close();
    notifySyncEnded();
    // Cleared first, so the final ResetGrid does not store the column layout of a grid being
    // destroyed.
    m_fSavePrefsOnReset = false;
    ResetGrid();
}

void CMyGrid::SetSite(CMyGridSite* site) {
    m_site = site != nullptr ? site : m_dialogSite.get();
}

bool CMyGrid::Create(const QRect& rect, QWidget* parent, int controlId, unsigned style) {
    if (!CGridCtrl::Create(rect, parent, controlId, style)) {
        return false;
    }
    m_created = true;
    m_tooltip->Create(this);
    return true;
}

bool CMyGrid::mainGrid() const {
    return m_site->IsMainGrid(*this);
}

void CMyGrid::setStatus(int indicator, const QString& text) {
    if (HaveUiServices()) {
        UiServices().SetStatusText(text, indicator);
    }
}

void CMyGrid::mouseMoveEvent(QMouseEvent* event) {
    // Hidden only once the pointer leaves the tooltip's own area; the base class still handles
    // every move.
    if (m_tooltip->IsShown() &&
        !m_tooltip->Geometry().contains(event->globalPosition().toPoint())) {
        m_tooltip->Hide();
    }
    CGridCtrl::mouseMoveEvent(event);
}

// Window messages as methods ---------------------------------------------

int CMyGrid::GetFocusedRowText(int col, QString& text) const {
    // The column is checked first, so a bad column gives -1 even when no row has the focus.
    if (col < 0 || col >= GetColumnCount()) {
        return -1;
    }
    const CCellID focus = GetFocusCell();
    if (focus.row < 0 || focus.row >= GetRowCount()) {
        return -2;
    }
    text = GetItemText(focus.row, col);
    return static_cast<int>(text.size());
}

int CMyGrid::SetTextQuery(int query, const QString& text) {
    switch (query) {
        case 1:
            return FindColumnByName(text);
        case 2:
            return FilterRows(text, 0x11);
        default:
            return 0;
    }
}
