/*
 * Shows a QTabBar along the bottom edge with one tab per part of the tree item that was selected
 * at construction, and keeps that item's id to check later that it is still the selected one.
 * Every selection goes through SelectTab, whether it comes from a click, a number, a label or the
 * remembered preference. SelectTab makes the tab current, stores its number on the record and
 * under the item's preference key, and returns the result of the host's showCurl for that part's
 * name.
 */
#include "frame/tabs.h"

#include "framework/kformat.h"
#include "settings/langpack.h"
#include "settings/preferences.h"
#include "tree/myitem.h"
#include "tree/mytree.h"
#include "ui/popupmessages.h"
#include "ui/uiservices.h"

#include <QContextMenuEvent>
#include <QTabBar>

CTabs::CTabs(CTabsHost host, QWidget* parent)
    : CMyViewDlg(kTemplateId, parent, host.tree.GetSelectedItem()), m_host(std::move(host)) {
    m_tabBar = new QTabBar(this);
    m_tabBar->setProperty("controlId", kTabControlId);
    m_tabBar->setExpanding(false);
    m_tabBar->setContextMenuPolicy(Qt::CustomContextMenu);
    // The item is read only once, here; m_itemId lets liveRecord notice later that the selection
    // has moved to another item, and from then on no tab can be selected.
    const CMyItem* record = m_host.tree.GetMyItem(CurrentTreeItem());
    if (record != nullptr) {
        m_itemId = record->GetItemId();
        m_prefKey = PrefKeyOf(*record);
        for (int i = 0; i < record->Parts.Count(); ++i) {
            m_tabBar->addTab(LangLookup(record->Parts.GetValueAt(i)));
        }
    }
    connect(m_tabBar, &QTabBar::tabBarClicked, this, [this](int index) {
        // A click outside every tab gives index -1 and is ignored.
        if (index >= 0 && m_host.userChoosesTab) {
            m_host.userChoosesTab();
        }
    });
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int) {
        // setCurrentIndex inside SelectTab also emits currentChanged, and m_selecting stops that
        // from selecting a second time; a change the bar makes by itself is completed through
        // SelectTab(0).
        if (!m_selecting) {
            SelectTab(0);
        }
    });
    connect(m_tabBar, &QTabBar::customContextMenuRequested, this, [this] {
        if (m_host.prefs.GetInt(QStringLiteral("ContextDebugging"), 0) != 0) {
            UiServices().Popups().PopupMessage(kFormat(u"PrefKey = '%s'", m_prefKey),
                                               kPopupInformation);
        }
    });
}

QString CTabs::PrefKeyOf(const CMyItem& record) {
    QString key = record.Attributes.GetValue(QStringLiteral("pref-key"));
    if (key.isEmpty()) {
        QString menu = record.GetMenuName();
        // Every occurrence of ".menu" is removed, so a menu name "fonts.menu" gives the key
        // "tab:fonts"; the item's ID is used only when the menu name leaves nothing.
        menu.remove(QStringLiteral(".menu"));
        if (!menu.isEmpty()) {
            key = kFormat(u"tab:%s", menu);
        } else if (!record.ID.isEmpty()) {
            key = kFormat(u"tab:%s", record.ID);
        }
    }
    return key == u"none" ? QString() : key;
}

int CTabs::TabCount() const {
    return m_tabBar->count();
}

QList<CShownTab> CTabs::TabsOf(const CMyItem& record) const {
    QList<CShownTab> tabs;
    if (liveRecord() != &record) {
        return tabs;
    }
    const int count = std::min(record.Parts.Count(), TabCount());
    for (int i = 0; i < count; ++i) {
        tabs.append({m_tabBar->tabText(i), record.Parts.GetNameAt(i)});
    }
    return tabs;
}

CMyItem* CTabs::liveRecord() const {
    if (m_itemId == 0) {
        return nullptr;
    }
    CMyItem* selected = m_host.tree.GetMyItem(m_host.tree.GetSelectedItem());
    return selected != nullptr && selected->GetItemId() == m_itemId ? selected : nullptr;
}

int CTabs::SelectTab(int n) {
    CMyItem* record = liveRecord();
    if (record == nullptr || record->Parts.Count() == 0 || TabCount() == 0) {
        return 0;
    }
    // Only positions that have both a tab and a part count. With n 0 and no current tab,
    // currentIndex is -1, n becomes 0 and nothing changes. Any other number outside 1..count falls
    // back to tab 1, so n 7 with count 3 selects the first tab.
    const int count = std::min(record->Parts.Count(), TabCount());
    if (n == 0) {
        n = m_tabBar->currentIndex() + 1;
    } else if (n > count || n < 1) {
        n = 1;
    }
    if (n < 1 || n > count) {
        return 0;
    }
    m_selecting = true;
    m_tabBar->setCurrentIndex(n - 1);
    m_selecting = false;
    const QString locator = record->Parts.GetNameAt(n - 1);
    record->SelectedTab = n;
    if (!m_prefKey.isEmpty()) {
        m_host.prefs.SetUInt(m_prefKey, static_cast<quint32>(n));
    }
    return m_host.showCurl(locator);
}

int CTabs::SelectTabByLabel(const QString& text) {
    for (int i = 0; i < TabCount(); ++i) {
        if (m_tabBar->tabText(i) == text) {
            return SelectTab(i + 1);
        }
    }
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (isNumber && number > 0 && number <= TabCount()) {
        return SelectTab(number);
    }
    return 0;
}

void CTabs::OnPanelShown() {
    // A stored number outside 1..TabCount() falls back to 1; with no tabs at all, the strip is
    // neither shown nor selected.
    int n = m_prefKey.isEmpty() ? 1 : m_host.prefs.GetInt(m_prefKey, 1);
    if (n <= 0 || n > TabCount()) {
        n = 1;
    }
    if (n <= TabCount()) {
        show();
        SelectTab(n);
    }
}

void CTabs::resizeEvent(QResizeEvent* event) {
    CMyViewDlg::resizeEvent(event);
    const int barHeight = m_tabBar->sizeHint().height();
    // The bar keeps its preferred height and sits at the bottom: a height of 200 with a 30-pixel
    // bar puts it at y 170.
    const int top = height() > 1 ? std::max(height() - barHeight, 0) : 0;
    m_tabBar->setGeometry(0, top, width(), barHeight);
}
