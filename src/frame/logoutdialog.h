#pragma once

// The panel of a logged-in server whose tree names no panel of its own: the
// server's facts in one line and a Logout button.

#include "frame/myviewdlg.h"
#include "server/serverhandle.h"

class CMySystem;
class CMyTree;
class QLabel;

class CLogoutDialog : public CMyViewDlg {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 5386;
    static constexpr int kStatusId = 5116;

    CLogoutDialog(QWidget* parent, QTreeWidgetItem* item, CMyTree& tree);

    // "[ host | user | type version | info ]"
    static QString StatusLine(const CMySystem& system);
    // Logs the server out; the panel may be gone when it returns.
    void OnOK();

private:
    CMyTree& m_tree;
    // The panel stays while the window's events may delete its server entry.
    CServerHandle m_server;
    QLabel* m_status;
};
