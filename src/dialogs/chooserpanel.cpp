/*
 * Panel base for choosers that build a query, append it to a fixed base URL and load the result
 * into the view's grid. The constructor adds a default Go button wired to OnGo. Showing the panel
 * holds the grid hidden, then runs OnGo at once when the AutoGo preference (default 1) is nonzero
 * or the navigator is shown. OnGo builds the query, saves state under a prefix made from the
 * selected item's server host and ID, and loads the grid, then calls AfterGo only if the panel
 * survived the load and the load returned nonzero.
 */
#include "dialogs/chooserpanel.h"

#include "dialogs/choosersite.h"
#include "frame/myview.h"
#include "framework/kformat.h"
#include "framework/klog.h"
#include "grid/gridnavigator.h"
#include "grid/mygrid.h"
#include "net/wireservices.h"
#include "server/mysystem.h"
#include "settings/preferences.h"
#include "tree/myitem.h"
#include "tree/mytree.h"
#include "ui/busycursor.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

CChooserPanel::CChooserPanel(int templateId, const QString& baseUrl, CMyView& view,
                             QTreeWidgetItem* item, CChooserSite& site)
    : CMyViewDlg(templateId, &view, item),
      m_view(view),
      m_site(site),
      m_go(new QPushButton(QStringLiteral("&Go"), this)),
      m_baseUrl(baseUrl) {
    m_go->setDefault(true);
    connect(m_go, &QPushButton::clicked, this, &CChooserPanel::OnGo);
}

QString CChooserPanel::ChooserPrefix() const {
    CMyTree& tree = m_site.Tree();
    QTreeWidgetItem* item = tree.GetSelectedItem();
    const CServerConnection* system = tree.GetSystem(item);
    const CMyItem* record = tree.GetMyItem(item);
    // For host srv1 and ID 42 the prefix is srv1-42; with neither known it is just the dash.
    return kFormat(u"%s-%s", system != nullptr ? system->Host : QString(),
                   record != nullptr ? record->ID : QString());
}

CMySystem* CChooserPanel::SelectedSystem() const {
    CMyTree& tree = m_site.Tree();
    // Null when nothing is selected or the selected item's system is not a CMySystem.
    return dynamic_cast<CMySystem*>(tree.GetSystem(tree.GetSelectedItem()));
}

QString CChooserPanel::SelectedItemLastCurl() const {
    CMyTree& tree = m_site.Tree();
    const CMyItem* record = tree.GetMyItem(tree.GetSelectedItem());
    // Empty when there is no record or it has no parts; otherwise the name of its last part.
    if (record == nullptr || record->Parts.Count() == 0) {
        return {};
    }
    return record->Parts.GetNameAt(record->Parts.Count() - 1);
}

QString CChooserPanel::ChunkQuery() const {
    const CGridNavigator* navigator = m_view.Navigator();
    return navigator != nullptr ? navigator->GetChunkQuery() : QString();
}

QString CChooserPanel::RequestURL(const QString& query) const {
    return m_baseUrl + query;
}

void CChooserPanel::CleanOnChange(QLineEdit* edit, QString (*cleaner)(const QString&)) {
    // The lambda is tied to the edit, so it goes away with it.
    connect(edit, &QLineEdit::textChanged, edit, [edit, cleaner](const QString& text) {
        const QString cleaned = cleaner(text);
        if (cleaned != text) {
            // Blocking signals stops setText from raising textChanged again and re-entering this
            // handler; the cursor then goes to the end, so with a cleaner that drops spaces,
            // typing a b leaves ab with the cursor at 2.
            const QSignalBlocker quiet(edit);
            edit->setText(cleaned);
            edit->setCursorPosition(static_cast<int>(cleaned.size()));
        }
    });
}

void CChooserPanel::OnPanelShown() {
    if (CMyGrid* grid = m_view.GetGrid()) {
        grid->SetHoldHidden(true);
    }
    if (m_site.Prefs().GetInt(QStringLiteral("AutoGo"), 1) != 0 || m_view.IsNavigatorShown()) {
        OnGo();
    }
}

void CChooserPanel::OnGo() {
    const CBusyCursor busy;
    // A cancel left over from an earlier run would otherwise stop this load.
    WireServices().ClearCancelFlag();
    CMyGrid* grid = m_view.GetGrid();
    if (grid != nullptr) {
        grid->SetHoldHidden(false);
    }
    // Go stays disabled while the load runs, so a second press cannot start another.
    m_go->setEnabled(false);
    if (grid == nullptr) {
        kDebugLog(u"NULL Pointer!");
        // Nothing is loading: the user may try again.
        m_go->setEnabled(true);
        return;
    }
    const QString query = BuildQuery();
    SaveState(ChooserPrefix());
    const QString url = RequestURL(query);
    m_site.CloseProperties();
    grid->SaveColumnPrefs();
    // Closing the properties lets events run: the server of the selected
    // item is looked for once they have.
    QTreeWidgetItem* item = m_site.Tree().GetSelectedItem();
    // QPointer: the load lets events run, and a render may replace the panel.
    const QPointer<CChooserPanel> alive(this);
    const int loaded = m_view.LoadGrid(url, item);
    if (alive == nullptr || loaded == 0) {
        return;
    }
    // Only a nonzero load with the panel still alive turns Go back on and runs AfterGo.
    m_go->setEnabled(true);
    m_go->setFocus();
    AfterGo();
}
