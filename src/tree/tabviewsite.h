#pragma once

// What the tree-item debugger needs of the right-hand side: the tabs its
// tab view shows for an item.

#include <QList>
#include <QString>

class CMyItem;

// One tab of the tab view: its label as the strip shows it and the curl it
// shows when chosen.
struct CShownTab {
    QString label;
    QString curl;
};

class CTabViewSite {
public:
    virtual ~CTabViewSite() = default;

    // The tabs, in order, while the right-hand side shows the item in its
    // tab view; empty when it shows another item or another view.
    virtual QList<CShownTab> TabsShownFor(const CMyItem& record) const = 0;
};
