// The application's browsers outside the browser pane: floating browser
// bars, the help window, server pop-up windows, script pages and the
// properties page.

#include "app/actionwindows.h"
#include "app/browserpages.h"
#include "app/history.h"
#include "app/theapp.h"
#include "frame/browserview.h"
#include "frame/iebar.h"
#include "frame/mainframe.h"
#include "frame/webwnd.h"
#include "framework/kformat.h"
#include "framework/klog.h"
#include "framework/kpath.h"
#include "framework/ktext.h"
#include "resources/strings.h"
#include "server/mysystem.h"
#include "settings/settingsfolder.h"
#include "settings/urltext.h"
#include "settings/wholefile.h"
#include "settings/windowtitletoken.h"
#include "ui/screenfit.h"

#include <QDateTime>
#include <QUrl>

namespace {

// A URL of this many characters or more is launched through a posted page. When the launched URL
// is itself still this long, the user is told it will be clipped.
constexpr qsizetype kLongUrl = 2000;
// Pop-up windows cascade through this many positions before starting over.
constexpr int kPopupSteps = 15;
// Pixels per cascade step, so a pop-up's offset runs from 10 to 150 pixels.
constexpr int kStepPixels = 10;
// A fetched properties template is reused for this many seconds, for the same server only.
constexpr qint64 kTemplateKeepSecs = 30;

// The live-report module's reports run in a browser plug-in that must be
// switched on for the program's process.
const QString kLiveReportParameter = QStringLiteral("ReportType=LiveMonitor");
const char* const kPluginVariable = "JAVA_PLUGIN_WEBCONTROL_ENABLE";

QString fileUrl(const QString& path) {
    return QUrl::fromLocalFile(path).toString();
}

// Only the first four bytes of the current value are read. Any value other than exactly "1", unset
// included, is then overwritten with "1" for this process. The value is logged before and after.
void enableLiveReportPlugin() {
    const QByteArray value = qgetenv(kPluginVariable).left(4);
    if (qEnvironmentVariableIsSet(kPluginVariable)) {
        kDebugLog(u"JAVA_PLUGIN_WEBCONTROL_ENABLE=%s\n", QString::fromLocal8Bit(value));
    } else {
        kDebugLog(
            u"Environment variable JAVA_PLUGIN_WEBCONTROL_ENABLE does not exist. Will try "
            u"to set this variable for this process...\n");
    }
    if (value != "1" && !qputenv(kPluginVariable, "1")) {
        kErrorLog(u"SetEnvironmentVariable failed (%d)\n", errno);
    }
    if (qEnvironmentVariableIsSet(kPluginVariable)) {
        kDebugLog(u"JAVA_PLUGIN_WEBCONTROL_ENABLE=%s\n",
                  QString::fromLocal8Bit(qgetenv(kPluginVariable)));
    } else {
        kDebugLog(u"Environment variable JAVA_PLUGIN_WEBCONTROL_ENABLE still does not exist.\n");
    }
}

qint64 nowSecs() {
    return QDateTime::currentSecsSinceEpoch();
}

}  // namespace

// Returns 0 when the main frame, its view or the floating bars are missing, and 1 once the bar is
// launched. A relative URL is made absolute with the current server's base URL; without a server
// it stays relative.
int CTheApp::LaunchBrowser(const QString& url, const QString& title, const QString& postData) {
    if (m_mainFrame == nullptr || m_mainFrame->GetMyView() == nullptr || !m_floatingBars) {
        kDebugLog(u"NULL Pointer!\n");
        return 0;
    }
    const CMySystem* system = GetSystem(nullptr);
    QString target = url;
    if (target.contains(kLiveReportParameter)) {
        enableLiveReportPlugin();
    }
    if (!IsURL(target) && system != nullptr) {
        target = system->GetBaseURL(false) + target;
    }
    // A query or a long URL means posting: "/page?a=1" goes through the posted page, while a short
    // "/page" is launched as it is.
    bool post = target.contains(u'?') || target.size() >= kLongUrl;
    const QRect rect = cascadeRect(m_barCascade);
    if (!postData.isEmpty()) {
        // Post data joins the query. "x?a=1" with "b=2" gives "x?a=1&b=2", and "x" gives "x?b=2".
        target += (target.contains(u'?') ? u'&' : u'?') + postData;
        post = true;
    }
    // The trail records the full target with its post data, not the local page that carries it.
    History().AddToURLTrail(target);
    QString launched = target;
    if (post) {
        // Every posted launch writes the same Quillex.html in the local settings folder. If the
        // write fails, the target itself is launched instead.
        const QString page = PathJoin(Getlocalsettingsdir(), u"Quillex.html");
        if (WriteStringToFile(page, AutoPostPage(target, LangLookup(LoadResourceString(518)))) ==
            0) {
            kErrorLog(u"Could not write to: %s\n", page);
        } else {
            launched = fileUrl(page);
        }
    }
    m_floatingBars->Launch(launched, rect, title);
    // The test is on the launched string. After a successful post the file URL is short, so a long
    // URL triggers the warning only when the page could not be written.
    if (launched.size() >= kLongUrl) {
        PopupMessage(QStringLiteral("FYI: Your request will get clipped."), kPopupInformation);
    }
    return 1;
}

// The page defaults to the server's help URL, else to a fixed path. A relative page is joined to
// the server's base URL, or without a server to the window title token. If that token is empty,
// the user gets a message and the result is 0.
int CTheApp::LaunchHelp(const QString& page) {
    const CMySystem* system = GetSystem(nullptr);
    const QString help = system != nullptr && !system->GetHelpURL().isEmpty()
                             ? system->GetHelpURL()
                             : QStringLiteral("/help/WebHelp/starthelp.htm");
    QString target = page.isEmpty() ? help : page;
    if (!IsURL(target)) {
        if (system != nullptr) {
            target = system->GetBaseURL(false) + target;
        } else {
            const QString token = GetWindowTitleToken();
            if (token.isEmpty()) {
                PopupMessage(LangLookup(LoadResourceString(559)), kPopupInformation);
                return 0;
            }
            target = token + target;
        }
    }
    // One help window is reused across calls. A new one is built only when there is none, and
    // closing it deletes it.
    if (m_helpWindow.isNull()) {
        m_helpWindow = new CWebWnd;
        m_helpWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_helpWindow->setWindowIcon(m_mainFrame != nullptr ? m_mainFrame->windowIcon() : QIcon());
        ResizeWithinScreen(*m_helpWindow, QSize(900, 700));
    }
    m_helpWindow->Navigate(target);
    m_helpWindow->show();
    m_helpWindow->raise();
    return 1;
}

int CTheApp::ShowPopupWindow(const QString& url) {
    const qint64 now = nowSecs();
    // The name is "win" plus the current seconds, zero-padded to at least three digits. It is used
    // only as the target name when there is no server.
    const QString name = kFormat(u"win%03lu", static_cast<unsigned long>(now));
    CBrowserView* browser = m_mainFrame != nullptr ? m_mainFrame->GetBrowserView() : nullptr;
    if (m_mainFrame == nullptr || m_mainFrame->GetMyView() == nullptr || browser == nullptr) {
        kDebugLog(u"NULL Pointer!\n");
        return 0;
    }
    const CMySystem* system = GetSystem(nullptr);
    // Without a server, the URL opens in the browser pane under that name, with no position or
    // size.
    if (system == nullptr) {
        History().AddToURLTrail(url);
        browser->Navigate2(url, 0, name);
        return 1;
    }
    // The step cycles 1 to 15: 15 becomes 15 % 15 + 1 = 1, and 3 becomes 4. At step 4 the window
    // sits 40 pixels right and down from the right pane's top-left corner on the screen, with the
    // pane's width and height.
    m_popupStep = m_popupStep % kPopupSteps + 1;
    const int step = m_popupStep * kStepPixels;
    const QWidget& pane = m_mainFrame->RightSplitter();
    const QPoint corner = pane.mapToGlobal(QPoint(0, 0));
    const QString features = kFormat(u"left=%d,top=%d,width=%d,height=%d", step + corner.x(),
                                     step + corner.y(), pane.width(), pane.height());
    // Servers of other types get a page whose script opens the window; a Velnix server gets a
    // Services request instead.
    if (system->ServerType != CMySystem::kServerTypeVelnix) {
        return ShowScriptPage(WindowOpenScript(url, name, features));
    }
    // The server parses this form as it is: features and URL unencoded.
    QString changed = url;
    // Each "?" becomes "&" so the URL's own query joins the request's parameters: "/x?a=1" becomes
    // "/x&a=1".
    changed.replace(u'?', u'&');
    QString popup = kFormat(u"/cmi/Services?PopupWin=win%u&PopupProps=%s&Popup=%s",
                            static_cast<unsigned>(now), features, changed);
    if (!IsURL(popup)) {
        popup = system->GetBaseURL(false) + popup;
    }
    History().AddToURLTrail(popup);
    browser->Navigate2(popup);
    return 1;
}

// Writes the script into a new temporary .html page and sends the wizard bar there. Only a failed
// write returns 0; without a main frame the result is still 1, with nothing shown.
int CTheApp::ShowScriptPage(const QString& script) {
    const QString path = MakeTempFilePath(QStringLiteral(".html"), QStringLiteral("js"));
    if (WriteStringToFile(path, ScriptPage(script)) == 0) {
        PopupMessage(QStringLiteral("Could not write to: ") + path, kPopupInformation);
        return 0;
    }
    const QString url = fileUrl(path);
    History().AddToURLTrail(url);
    if (m_mainFrame != nullptr) {
        m_mainFrame->WizardBar().Navigate(url);
    }
    return 1;
}

// Fills the server's properties template with the given properties, writes the result as a local
// page, and opens it either in a pop-up or in the main frame's properties view.
int CTheApp::ShowProperties(CMySystem* system, const KPROPS& properties, bool inPopup,
                            const QString& title) {
    const QString templateUrl = QStringLiteral("/cmi/properties.html");
    const QString templatePath = MakeTempFilePath(QStringLiteral("form"), QStringLiteral("props"));
    const QString pagePath = MakeTempFilePath(QStringLiteral("html"), QStringLiteral("props"));
    const QString failed =
        LangLookup(QStringLiteral("Failed to show properties.")) + QStringLiteral("\n\r");
    if (system == nullptr) {
        ErrorBox(failed + LangLookup(QStringLiteral("Could not fetch: ")) + templateUrl);
        return 0;
    }
    const qint64 now = nowSecs();
    // The template's fetch runs the window's events, which may take the
    // server away: what the page needs of it is read before.
    const QString baseUrl = system->GetBaseURL(false);
    // The template is fetched again when the server differs from the last one fetched or the copy
    // is over 30 seconds old. Fetched at 100, it is reused at 130 and fetched again at 131.
    if (system != m_propsTemplateServer.get() || now - m_propsTemplateTime > kTemplateKeepSecs) {
        SetCancelFlag(0);
        // The cache marks change only after both the fetch and the write succeed, so a failure
        // leaves the previous marks in place.
        const CGuardedPtr<const CMySystem> fetchedFrom(system);
        QString form;
        QString errorText;
        if (!system->FetchDocument(templateUrl, form, errorText)) {
            ErrorBox(failed + LangLookup(QStringLiteral("Could not fetch: ")) + templateUrl);
            return 0;
        }
        if (WriteStringToFile(templatePath, form) == 0) {
            ErrorBox(failed + LangLookup(QStringLiteral("Could not write: ")) + templatePath);
            return 0;
        }
        m_propsTemplateServer = fetchedFrom;
        m_propsTemplateTime = now;
    }
    QString form;
    // The page is always built from the template file, whether it was just fetched or kept.
    if (ReadTextFile(templatePath, form) == 0) {
        ErrorBox(failed + LangLookup(QStringLiteral("Could not fetch: ")) + templatePath);
        return 0;
    }
    // The close action depends on where the page opens: a script that closes the window in a
    // pop-up, a curl command in the main frame.
    const QString page =
        PropertiesPage(form, properties,
                       title.isEmpty() ? LangLookup(QStringLiteral("Properties")) : title, baseUrl,
                       inPopup ? QStringLiteral("javascript:self.close();")
                               : QStringLiteral("curl:CloseProperties"));
    if (WriteStringToFile(pagePath, page) == 0) {
        ErrorBox(failed + LangLookup(QStringLiteral("Could not write: ")) + pagePath);
        return 0;
    }
    // The random NeverCache value, between 100 and 10000000, makes each opening's URL differ.
    const QString url =
        fileUrl(pagePath) +
        kFormat(u"?NeverCache=%lu", static_cast<unsigned long>(kRandom(100, 10000000)));
    if (inPopup) {
        return ShowPopupWindow(url);
    }
    // Without a main frame nothing opens and the result is 0.
    return m_mainFrame != nullptr ? m_mainFrame->OpenProperties(url) : 0;
}
