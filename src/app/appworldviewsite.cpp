/*
 * Answers the World View file's requests by passing them on to the application. Boxes go through
 * PopupMessage, the save path through a file prompt, the unsaved mark to the main frame, and
 * columns and curl commands to the application's services. The unsaved mark calls tolerate a
 * missing main frame. AutoLogin is the only method with its own logic: it reaches the server again
 * after each step that runs events, and keeps the login panel's state in step with the attempt.
 */
#include "app/appworldviewsite.h"

#include "app/appservices.h"
#include "app/theapp.h"
#include "frame/logindialog.h"
#include "frame/mainframe.h"
#include "framework/kformat.h"
#include "framework/klog.h"
#include "server/mysystem.h"
#include "server/mysystemsite.h"
#include "server/serverhandle.h"
#include "settings/preferences.h"
#include "settings/promptforfile.h"
#include "tree/mytree.h"
#include "ui/popupmessages.h"

#include <QPointer>

void CAppWorldViewSite::WarningBox(const QString& text) {
    m_app.PopupMessage(text, kPopupWarning);
}

bool CAppWorldViewSite::AskYesNo(const QString& text) {
    // Any answer other than kAnswerYes, such as a box closed without choosing, counts as no.
    return m_app.PopupMessage(text, kPopupYesNo) == kAnswerYes;
}

bool CAppWorldViewSite::PromptForSavePath(QString& path) {
    // The same string is both the starting path and the result. "zwv" is the default extension,
    // and the filter lists World View files, then all files.
    return PromptForFile(false, path, path, QStringLiteral("zwv"),
                         QStringLiteral("Zorvic World View (*.zwv)|*.zwv|All Files|*.*||"),
                         nullptr);
}

bool CAppWorldViewSite::IsNewWorldViewUnsaved() {
    const CMainFrame* frame = m_app.MainFrame();
    // With no main frame there is nothing to save, so the answer is false.
    return frame != nullptr && frame->NewWorldViewUnsaved();
}

void CAppWorldViewSite::ClearNewWorldViewUnsaved() {
    if (CMainFrame* frame = m_app.MainFrame()) {
        frame->ClearNewWorldViewUnsaved();
    }
}

void CAppWorldViewSite::MarkNewWorldViewUnsaved() {
    if (CMainFrame* frame = m_app.MainFrame()) {
        frame->MarkNewWorldViewUnsaved();
    }
}

void CAppWorldViewSite::PumpMessages() {
    m_app.PumpMessages(false);
}

void CAppWorldViewSite::AutoLogin(CMyTree& tree, QTreeWidgetItem* server) {
    // The pump and the smart card's dialogs run the window's events, which
    // may delete the server entry.
    const CServerHandle entry(tree, server);
    // This first check ends early before anything pumps events or touches the panel.
    if (entry.System() == nullptr) {
        return;
    }
    // The login may replace the panel (it selects the server again): a
    // guarded pointer says whether it is still there.
    QPointer<CLoginDialog> panel;
    if (CMainFrame* frame = m_app.MainFrame()) {
        panel = frame->findChild<CLoginDialog*>();
        // The panel is switched to waiting only if it is visible and shows this same server item;
        // otherwise it is left alone and not updated later.
        if (panel != nullptr && panel->isVisible() && panel->CurrentTreeItem() == server) {
            panel->UpdateControls(CLoginDialog::kWaiting);
            m_app.PumpMessages(true);
        } else {
            panel = nullptr;
        }
    }
    // The server is read again because the pump above may have deleted it.
    CMySystem* system = entry.System();
    if (system == nullptr) {
        return;
    }
    CPreferences& prefs = m_app.Prefs();
    // Credentials are keyed by host and web port: host "alpha" with port 8080 gives "alpha:8080".
    prefs.GetCredentials(kFormat(u"%s:%d", system->Host, system->WebPort), system->User,
                         system->Password);
    // SCAuthentication defaults to 1 when unset, so smart-card preparation runs. Only a stored 0
    // skips it, and the short-circuit then leaves PrepareSmartCardLogin uncalled.
    const bool prepared = prefs.GetInt(QStringLiteral("SCAuthentication"), 1) == 0 ||
                          MySystemSite().PrepareSmartCardLogin(*system);
    // The tree item is looked up again, because the smart card's dialogs may have removed it.
    QTreeWidgetItem* item = entry.Item(tree);
    if (!prepared || item == nullptr) {
        if (panel != nullptr) {
            panel->UpdateControls(CLoginDialog::kLoggedOut);
        }
        return;
    }
    QString error;
    // A failed login is only logged. The panel still moves on to kBySystem below.
    const int loggedIn = entry.System()->Login(error, &tree, item, false);
    if (loggedIn == 0) {
        kWarningLog(u"Automatic login failed: %s", error);
    }
    if (panel != nullptr) {
        panel->UpdateControls(CLoginDialog::kBySystem);
    }
}

void CAppWorldViewSite::DispatchCurl(const QString& curl) {
    m_app.Services().DispatchCurl(curl);
}

void CAppWorldViewSite::SaveColumnPrefs() {
    m_app.Services().SaveColumnPreferences();
}

void CAppWorldViewSite::SetRestoring(bool restoring) {
    m_app.SetRestoring(restoring);
}
