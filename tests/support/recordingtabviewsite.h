#pragma once

// The right-hand side around the item debugger while a test runs: its tab
// view shows the tabs the test sets for the record the test names.

#include "tree/tabviewsite.h"

class RecordingTabViewSite : public CTabViewSite {
public:
    QList<CShownTab> TabsShownFor(const CMyItem& record) const override {
        return &record == shownRecord ? tabs : QList<CShownTab>();
    }

    const CMyItem* shownRecord = nullptr;
    QList<CShownTab> tabs;
};
