/*
 * Builds the logout panel for a logged-in server: a plain-text status line and a default Logout
 * button, with the server reached through a handle that may outlive its tree entry. Clicks reach
 * OnOK only after the click's own handling ends.
 */
#include "frame/logoutdialog.h"

#include "framework/kformat.h"
#include "server/mysystem.h"
#include "tree/mytree.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CLogoutDialog::CLogoutDialog(QWidget* parent, QTreeWidgetItem* item, CMyTree& tree)
    : CMyViewDlg(kTemplateId, parent, item),
      m_tree(tree),
      m_server(item != nullptr ? CServerHandle(tree, tree.FindSystemItem(item)) : CServerHandle()) {
    m_status = new QLabel(this);
    m_status->setProperty("controlId", kStatusId);
    m_status->setTextFormat(Qt::PlainText);
    auto* logout = new QPushButton(QStringLiteral("Logout"), this);
    logout->setProperty("controlId", 1);
    logout->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(logout, 0, Qt::AlignLeft);
    layout->addStretch(1);
    // Queued: the logout replaces this panel, which must not happen inside
    // the button's own event handling.
    connect(logout, &QPushButton::clicked, this, &CLogoutDialog::OnOK, Qt::QueuedConnection);
    if (const CMySystem* system = m_server.System()) {
        m_status->setText(StatusLine(*system));
    }
}

QString CLogoutDialog::StatusLine(const CMySystem& system) {
    return kFormat(u"[ %s | %s | %s %s | %s ]", system.Host, system.User,
                   system.GetServerTypeText(), system.GetServerVersion(), system.GetServerInfo());
}

void CLogoutDialog::OnOK() {
    // A null item means the server entry went away while events ran, and the logout is skipped.
    if (QTreeWidgetItem* item = m_server.Item(m_tree)) {
        m_server.System()->Logout(&m_tree, item);
    }
}
