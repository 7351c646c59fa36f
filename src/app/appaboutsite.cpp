#include "app/appaboutsite.h"

#include "app/history.h"
#include "app/theapp.h"
#include "app/urltrail.h"
#include "tree/fillgate.h"
#include "tree/leftview.h"

CPreferences& CAppAboutSite::Prefs() {
    return m_app.Prefs();
}

QString CAppAboutSite::ModulePath() {
    return m_app.ModulePath();
}

QString CAppAboutSite::URLTrailHTML() {
    return m_app.History().GetURLTrailHTML(m_app.Prefs());
}

void CAppAboutSite::ShowPlaybackOptions(QWidget* parent) {
    CURLTrail dialog(m_app.History(), m_app.Prefs(), parent);
    dialog.exec();
}

void CAppAboutSite::LoginAllMatching(const QString& hosts) {
    // The About box's login to all servers is the World View's Log In: it
    // waits while a World View goes in.
    if (!CFillGate(m_app.Tree()).Holds(CLeftView::kLogIn)) {
        m_app.Services().LoginAllMatching(hosts);
    }
}
