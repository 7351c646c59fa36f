// The program's browsers met as a user meets them: the real program logged
// in to the fake server, its pages clicked with the mouse.

#include "app/appfixture.h"
#include "app/history.h"
#include "frame/browserview.h"
#include "frame/htmlctrl.h"
#include "frame/iebar.h"
#include "frame/mainframe.h"
#include "frame/webprofile.h"
#include "frame/webwnd.h"
#include "platform/http.h"
#include "platform/httpshare.h"
#include "server/mysystem.h"
#include "settings/buildstamp.h"
#include "settings/preferences.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/modalcloser.h"
#include "support/onworker.h"
#include "support/xinput.h"
#include "tree/mytree.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkCookie>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

using Reply = FakeVelnixServer::Reply;

// An HTTP reply with the given status whose body is declared as UTF-8 HTML.
Reply htmlReply(const QByteArray& body, int status = 200) {
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.header("Content-Type", "text/html; charset=utf-8");
    return reply;
}

// A page whose links fill blocks of 300 x 50 pixels from the top, one
// under the other, so a click at a block's middle follows its link.
QByteArray linkPage(const QByteArray& title, const std::vector<QByteArray>& links,
                    const QByteArray& extra = {}) {
    // A zero margin puts the first block at the page's top-left corner, which linkCentre relies
    // on.
    QByteArray page = "<html><head><title>" + title + "</title></head><body style='margin:0'>";
    int top = 0;
    for (const QByteArray& link : links) {
        // Each anchor is absolutely positioned and shows its own href as its text.
        page += "<a href='" + link +
                "' style='position:absolute;display:block;left:0;top:" + QByteArray::number(top) +
                "px;width:300px;height:50px'>" + link + "</a>";
        // Blocks are 50 pixels high with a 10-pixel gap: link 1 covers y 60 to 110, link 2 covers
        // 120 to 170.
        top += 60;
    }
    return page + extra + "</body></html>";
}

// The middle of block index: x is half of 300 and y is 25 + 60 × index, so index 1 gives (150,
// 85).
QPoint linkCentre(int index) {
    return QPoint(150, 25 + 60 * index);
}

// Runs the real program against a fake server; the transport is chosen at construction so the
// HTTPS fixture below reuses everything else.
class BrowserProgramTest : public ProgramTest {
protected:
    explicit BrowserProgramTest(
        FakeVelnixServer::Transport transport = FakeVelnixServer::Transport::Http)
        : server(transport) {}

    void SetUp() override {
        TempHomeTest::SetUp();
        QUILLEX_SKIP_WITHOUT_DESKTOP(false);
        // The server is scripted before the program starts: the login answer carries a tree with
        // one item, Page, whose browser URL is /start, plus a session cookie SID.
        fakelogin::ScriptCmiLogAndCancel(server);
        FakeLoginReply login;
        login.tree = FakeLoginReply::ServerTree("<item label='Page' main-browser-url='/start'/>");
        server.Script(FakeVelnixServer::kServicesPath, fakelogin::kLoginQuery,
                      Reply::Xml(login.Xml()).header("Set-Cookie", "SID=s3ss10n; Path=/"));
        server.Script("/start", htmlReply("<html><head><title>start</title></head></html>"));
        // The world view points at the fake server's port and scheme, the part of BaseUrl before
        // the first ':', e.g. "http".
        writeLabWorldView(server.Port(), server.BaseUrl().section(u':', 0, 0).toUtf8());

        app = std::make_unique<CTheApp>();
        // Boxes never show: each one's text and type are recorded and the presenter answers 1 as
        // the chosen button.
        app->Popups().SetPresenter([this](QWidget*, const QString&, const QString& text, int type) {
            boxes << text;
            boxTypes << type;
            return 1;
        });
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->MainFrame();
        ASSERT_TRUE(waitForWindowExposed(frame));
        browser = frame->GetBrowserView();
        ASSERT_NE(browser, nullptr);
        CMyTree& tree = app->Tree();
        // Alpha is the world view's server item; its system must be a CMySystem for the login and
        // server fields used below.
        serverItem = tree.FindItemByName(QStringLiteral("Alpha"), nullptr);
        ASSERT_NE(serverItem, nullptr);
        system = dynamic_cast<CMySystem*>(tree.GetSystem(serverItem));
        ASSERT_NE(system, nullptr);
    }

    void TearDown() override {
        // The program is shut down before the base teardown runs.
        app.reset();
        TempHomeTest::TearDown();
    }

    void login() {
        QString error;
        // Login returns nonzero on success; on failure its error text is printed.
        ASSERT_NE(system->Login(error, &app->Tree(), serverItem, false), 0) << error.toStdString();
    }

    // Logs in and shows the browser row with the start page.
    void showBrowserRow() {
        login();
        // The Page item exists only after the login has filled the server's tree.
        QTreeWidgetItem* page = app->Tree().FindItemByName(QStringLiteral("Page"), serverItem);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(app->Tree().SelectItem(page, true), 0);
        ASSERT_TRUE(frame->RightSplitter().IsRowVisible(CMainFrame::kBrowserRow));
        // On failure this prints the URL, the title and how many /start requests arrived, which
        // separates a request never sent from a page not finished.
        ASSERT_TRUE(waitForTitle(QStringLiteral("start")))
            << browser->url().toString().toStdString() << " | " << browser->title().toStdString()
            << " | " << requestsTo("/start").size();
    }

    // The selected item's print to `pdf` through the main window's Print
    // command and a print dialog answered at once.
    bool printTo(const QString& pdf) {
        // The closer answers the next print dialog: it prints to the PDF file and accepts; seen
        // records that a dialog appeared.
        ModalCloser<QPrintDialog> closer([&pdf](QPrintDialog& dialog) {
            dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog.printer()->setOutputFileName(pdf);
            dialog.done(QDialog::Accepted);
        });
        // 57607 is the Print command; both its result and the dialog's appearance are required.
        return frame->OnCommand(57607) && closer.seen;
    }

    QString url(const QByteArray& path) const { return server.BaseUrl() + QString::fromUtf8(path); }

    bool waitForTitle(const QString& title, QWebEngineView* view = nullptr) {
        // Defaults to the browser pane; whichever view is given, the navigation check always reads
        // the browser pane.
        view = view != nullptr ? view : browser;
        return waitInEventLoop([&] { return view->title() == title && !browser->IsNavigating(); },
                               60000);
    }

    // Shows the page at the path in the browser pane and waits for it.
    void open(const QByteArray& path, const QByteArray& html, const QString& title) {
        // Scripting comes before navigating, so the first request already gets the page.
        server.Script(path, htmlReply(html));
        browser->Navigate2(url(path));
        ASSERT_TRUE(waitForTitle(title)) << browser->title().toStdString();
    }

    // Shows the page at the path, titled as the path without its slash,
    // while its picture, held by the server, keeps it loading: in the
    // browser pane, or opened in the pane given.
    void openStillLoading(const QByteArray& path, CWebPane* pane = nullptr) {
        // The path without its leading slash, e.g. "/a" gives title "a".
        const QByteArray title = path.mid(1);
        server.Script(path, htmlReply("<html><head><title>" + title +
                                      "</title></head><body><img src='/picture'></body></html>"));
        Reply picture = htmlReply("x");
        // A held reply is never answered, so the page keeps loading; tests that use this release
        // the chunk at their end.
        picture.holdReply = true;
        server.Script("/picture", picture);
        if (pane != nullptr) {
            pane->Open(QUrl(url(path)));
        } else {
            browser->Navigate2(url(path));
        }
        QWebEngineView& view = pane != nullptr ? *pane : *browser;
        // Title shown and picture requested means the page has been parsed and only the image is
        // still outstanding.
        ASSERT_TRUE(waitInEventLoop(
            [&] {
                return view.title() == QString::fromUtf8(title) && !requestsTo("/picture").empty();
            },
            30000));
        ASSERT_TRUE(view.page()->isLoading());
    }

    void click(QWebEngineView& view, QPoint point) {
        // Events go to the focus proxy, the widget that takes the web view's input; the move
        // before the click gives the page its hover state.
        QWidget* target = view.focusProxy() != nullptr ? view.focusProxy() : &view;
        QTest::mouseMove(target, point);
        QTest::mouseClick(target, Qt::LeftButton, {}, point);
    }

    // Matches the path exactly; the query is not compared.
    std::vector<FakeVelnixServer::Request> requestsTo(const QByteArray& path) const {
        std::vector<FakeVelnixServer::Request> found;
        for (const auto& request : server.Requests()) {
            if (request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }

    FakeVelnixServer server;
    std::unique_ptr<CTheApp> app;
    CMainFrame* frame = nullptr;
    CBrowserView* browser = nullptr;
    QTreeWidgetItem* serverItem = nullptr;
    CMySystem* system = nullptr;
    QStringList boxes;
    QList<int> boxTypes;
};

TEST_F(BrowserProgramTest, ServedLinksRunActionsAndNeverReachTheServer) {
    showBrowserRow();
    // An action that ran the image's curl:touch would create this file in the temporary root.
    const QString flag = root() + QStringLiteral("/F");
    open("/links",
         linkPage("links", {"curl:set:x=1", "curl:message=hi"},
                  "<img src='curl:touch=" + flag.toUtf8() + "'>"),
         QStringLiteral("links"));

    click(*browser, linkCentre(0));
    EXPECT_TRUE(
        waitInEventLoop([&] { return app->GetUserVariable(QStringLiteral("x")) == u"1"; }, 20000));
    click(*browser, linkCentre(1));
    EXPECT_TRUE(waitInEventLoop([&] { return boxes.contains(QStringLiteral("hi")); }, 20000));
    EXPECT_FALSE(QFile::exists(flag)) << "an image never runs an action";
    // Neither the link paths nor their actions' arguments reach the server in any request.
    for (const auto& request : server.Requests()) {
        EXPECT_FALSE(request.path.contains("curl") || request.query.contains("set:x"))
            << request.path.toStdString();
    }
}

TEST_F(BrowserProgramTest, PageBoxesFollowSuppressAllPopups) {
    showBrowserRow();
    const QByteArray alerting = linkPage("alerts", {"curl:message=m", "curl:error=e"},
                                         "<script>alert('<b>a</b>');</script>");
    // With suppressallpopups set, message boxes and page alerts are dropped but error boxes still
    // show.
    app->SetUserVariable(QStringLiteral("suppressallpopups"), QStringLiteral("1"));
    open("/alerts", alerting, QStringLiteral("alerts"));
    click(*browser, linkCentre(0));
    click(*browser, linkCentre(1));
    ASSERT_TRUE(waitInEventLoop([&] { return boxes.contains(QStringLiteral("e")); }, 20000));
    EXPECT_FALSE(boxes.contains(QStringLiteral("m")));
    EXPECT_FALSE(boxes.contains(QStringLiteral("<b>a</b>")));

    // An empty value turns suppression off again.
    app->SetUserVariable(QStringLiteral("suppressallpopups"), QString());
    boxes.clear();
    // Replacing "alerts" renames the title to "again"; the alert text must then arrive as its raw
    // markup.
    open("/alerts2", QByteArray(alerting).replace("alerts", "again"), QStringLiteral("again"));
    EXPECT_TRUE(waitInEventLoop([&] { return boxes.contains(QStringLiteral("<b>a</b>")); }))
        << boxes.join(u'|').toStdString();
}

TEST_F(BrowserProgramTest, PagesCarryTheConsoleIdentityAndItsSession) {
    server.RequireBasicAuth("ops", "s3cret");
    system->User = QStringLiteral("ops");
    system->Password = QStringLiteral("s3cret");
    // A second server on its own port; it checks where the console's credentials go.
    FakeVelnixServer other;
    other.Script("/other", htmlReply("<html><head><title>other</title></head></html>"));
    showBrowserRow();

    const auto startPages = requestsTo("/start");
    ASSERT_FALSE(startPages.empty());
    const auto& page = startPages.back();
    EXPECT_EQ(page.header("user-agent"), "QVX/" + GetVersionString(false).toUtf8());
    EXPECT_TRUE(page.header("cookie").contains("SID=s3ss10n"))
        << page.header("cookie").toStdString();
    // Basic credentials are the base64 of "ops:s3cret", the system's user and password.
    EXPECT_EQ(page.header("authorization"), "Basic " + QByteArray("ops:s3cret").toBase64());

    browser->Navigate2(other.BaseUrl() + QStringLiteral("/other"));
    ASSERT_TRUE(waitForTitle(QStringLiteral("other")));
    // Cookies belong to the host whatever its port; credentials to the server.
    for (const auto& request : other.Requests()) {
        EXPECT_FALSE(request.hasHeader("authorization"));
    }

    // A 401 from the page's own server marks that system as logged out.
    server.Script("/denied", htmlReply("<html><head><title>no</title></head></html>", 401));
    browser->Navigate2(url("/denied"));
    EXPECT_TRUE(waitInEventLoop([&] { return !system->LoggedIn; }, 30000))
        << "the page's own server is logged out";
}

// A logout on a request thread purges the session cookie of the requests;
// the pages lose it too, through the UI thread that owns their store.
TEST_F(BrowserProgramTest, ASessionPurgedOnARequestThreadLeavesThePages) {
    showBrowserRow();
    // Spies on the pages' cookie store, which lives on the UI thread.
    QSignalSpy removed(WebProfile().cookieStore(), &QWebEngineCookieStore::cookieRemoved);
    const QString host = QUrl(server.BaseUrl()).host();
    // The deletion runs on a worker thread, as a request thread's logout does; its result of 1 is
    // checked.
    EXPECT_EQ(onWorker([&] { return HttpDeleteCookies(host, {u"SID"_qs}); }), 1);
    ASSERT_TRUE(waitInEventLoop(
        [&] {
            // Waits until the pages' store reports the SID cookie removed.
            return std::any_of(removed.begin(), removed.end(), [](const QList<QVariant>& args) {
                return args.at(0).value<QNetworkCookie>().name() == "SID";
            });
        },
        30000));

    // Cleared so the check below sees only the new request to /start.
    server.ClearRequests();
    browser->Navigate2(url("/start"));
    ASSERT_TRUE(waitInEventLoop([&] { return !requestsTo("/start").empty(); }, 30000));
    EXPECT_FALSE(requestsTo("/start").back().header("cookie").contains("SID="))
        << requestsTo("/start").back().header("cookie").toStdString();
}

TEST_F(BrowserProgramTest, LongQueriesArePostedAndShortOnesFetched) {
    showBrowserRow();
    server.Script("/long", htmlReply("<html><head><title>long</title></head></html>"));
    const QString base = url("/long?q=");
    struct Case {
        qsizetype length;
        QByteArray method;
    };
    for (const Case& c : {Case{2000, "GET"}, Case{2001, "POST"}}) {
        server.ClearRequests();
        // The query is padded with x so the whole address is exactly c.length characters: 2000 is
        // fetched with GET and 2001 is POSTed.
        const QString address = base + QString(c.length - base.size(), u'x');
        ASSERT_EQ(address.size(), c.length);
        browser->Navigate2(address);
        ASSERT_TRUE(waitInEventLoop([&] { return !requestsTo("/long").empty(); }, 30000));
        const auto request = requestsTo("/long").front();
        EXPECT_EQ(request.method, c.method) << c.length;
        if (c.method == "POST") {
            // A posted address sends everything after '?' as a form-encoded body.
            EXPECT_EQ(request.body, address.mid(address.indexOf(u'?') + 1).toUtf8());
            EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
        } else {
            // The query holds "q=" plus the padding: with a base of 30 characters, 2000 leaves
            // 1972, that is 2 + 1970 x's.
            EXPECT_EQ(request.query.size(), c.length - (base.size() - 2));
        }
        // Waiting for the pane to go idle keeps one case's requests out of the next.
        ASSERT_TRUE(waitInEventLoop([&] { return !browser->IsBusy(); }, 30000));
    }
}

// Print reaches a page's item in the moment before the command states catch
// up with a new selection (Ctrl+P at once). The page prints after the
// command has returned, into the printer it was given: that printer lives
// until the page has printed, and the file holds the page.
TEST_F(BrowserProgramTest, APagePrintsWholeAfterThePrintCommandReturned) {
    showBrowserRow();
    const QString pdf = root() + u"/page.pdf"_qs;
    // printFinished's first argument tells whether the page printed.
    QSignalSpy finished(browser, &QWebEngineView::printFinished);
    ASSERT_TRUE(printTo(pdf));
    ASSERT_TRUE(waitInEventLoop([&] { return !finished.isEmpty(); }, 60000));
    EXPECT_TRUE(finished.front().front().toBool());
    EXPECT_TRUE(readFile(pdf).startsWith("%PDF"));
}

// A page or a folder's list printed to a file the printer cannot open (its
// folder is missing) says so in a box, as a grid's print does, where it
// ended without a word.
TEST_F(BrowserProgramTest, APageOrAFolderListThePrinterDidNotTakeSaysSo) {
    showBrowserRow();
    // The folder does not exist, so the printer cannot open the file.
    const QString pdf = root() + u"/missing/printed.pdf"_qs;
    QSignalSpy finished(browser, &QWebEngineView::printFinished);
    const struct {
        const char* what;
        QTreeWidgetItem* item;
    } printed[] = {
        {"a page", app->Tree().FindItemByName(QStringLiteral("Page"), serverItem)},
        {"a folder's list", serverItem->parent()},
    };
    for (const auto& print : printed) {
        SCOPED_TRACE(print.what);
        ASSERT_NE(print.item, nullptr);
        ASSERT_NE(app->Tree().SelectItem(print.item, true), 0);
        boxes.clear();
        ASSERT_TRUE(printTo(pdf));
        EXPECT_TRUE(waitInEventLoop([&] { return !boxes.isEmpty(); }, 60000));
        // Exactly one box each time, naming the file.
        EXPECT_EQ(boxes, QStringList{u"Could not print to: "_qs + pdf});
    }
    // Only the page's print goes through printFinished, once, and it reports failure.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.front().front().toBool());
}

TEST_F(BrowserProgramTest, PendingNavigationEndsOnlyWhenItsPageIsDone) {
    showBrowserRow();
    // A blank page ending a pending navigation keeps the wait; only an End with no argument clears
    // it.
    browser->BeginPendingNavigation(QStringLiteral("http://h/report"));
    browser->EndPendingNavigation(QStringLiteral("about:blank"));
    EXPECT_TRUE(browser->IsBusy()) << "a blank page completing keeps the wait";
    browser->EndPendingNavigation();
    EXPECT_FALSE(browser->IsBusy());

    // Navigations that never complete as a page must not hold a waiting script.
    const QString closedPort = QStringLiteral("http://127.0.0.1:1/gone");
    for (const QString& address :
         {QStringLiteral("curl:set:y=2"), closedPort, QStringLiteral("javascript:void(0);"),
          QStringLiteral("javascript:document.BigForm.submit();")}) {
        browser->Navigate2(address);
        EXPECT_TRUE(waitInEventLoop([&] { return !browser->IsBusy(); }, 30000))
            << address.toStdString();
    }
}

// The engine reports loads that overlap as one; the program's busy cursor
// and a script's wait go by each page's own start and end.
TEST_F(BrowserProgramTest, APageAskedForWhileAnotherLoadsReplacesItWithItsOwnStartAndEnd) {
    showBrowserRow();
    server.Script("/b", htmlReply("<html><head><title>b</title></head></html>"));
    // Each load is recorded as its status number and URL path.
    const auto load = [](QWebEngineLoadingInfo::LoadStatus status, const QString& path) {
        return QStringLiteral("%1 %2").arg(int(status)).arg(path);
    };
    QStringList loads;
    QObject::connect(browser->page(), &QWebEnginePage::loadingChanged, browser,
                     [&](const QWebEngineLoadingInfo& info) {
                         loads << load(info.status(), info.url().path());
                     });
    openStillLoading("/a");
    // Asking for /b while /a waits on its picture stops /a first; the list shows /a stop before /b
    // start.
    browser->Navigate2(url("/b"));
    EXPECT_TRUE(waitForTitle(QStringLiteral("b")));
    EXPECT_TRUE(waitInEventLoop([&] { return !browser->IsBusy(); }, 30000));
    EXPECT_EQ(loads, (QStringList{load(QWebEngineLoadingInfo::LoadStartedStatus, u"/a"_qs),
                                  load(QWebEngineLoadingInfo::LoadStoppedStatus, u"/a"_qs),
                                  load(QWebEngineLoadingInfo::LoadStartedStatus, u"/b"_qs),
                                  load(QWebEngineLoadingInfo::LoadSucceededStatus, u"/b"_qs)}))
        << loads.join(u'|').toStdString();
    // Releases the held picture so the fake server can end.
    server.ReleaseChunks(1);
}

// A Stop while a page waits for the one loading drops the waiting page too.
TEST_F(BrowserProgramTest, AStopDropsThePageWaitingForTheOneLoading) {
    showBrowserRow();
    server.Script("/b", htmlReply("<html><head><title>b</title></head></html>"));
    openStillLoading("/a");
    // Set by /a's stop, which is the point where a waiting page would otherwise open.
    bool stopped = false;
    QObject::connect(browser->page(), &QWebEnginePage::loadingChanged, browser,
                     [&](const QWebEngineLoadingInfo& info) {
                         stopped =
                             stopped || info.status() == QWebEngineLoadingInfo::LoadStoppedStatus;
                     });
    browser->Navigate2(url("/b"));
    // Stopping right after the request drops /b as well as /a, and the pane is idle at once.
    browser->Stop();
    EXPECT_FALSE(browser->IsBusy());
    // The first page's end is where a waiting page would open.
    ASSERT_TRUE(waitInEventLoop([&] { return stopped; }, 30000));
    // Opening /c shows the pane still works; /b must never have been requested.
    open("/c", "<html><head><title>c</title></head></html>", QStringLiteral("c"));
    EXPECT_TRUE(requestsTo("/b").empty()) << "the stopped page was fetched";
    server.ReleaseChunks(1);
}

// A Stop before the engine has reported the blank page's start (an action
// stopped as the pane is blanked): the next page opens all the same.
TEST_F(BrowserProgramTest, AStopWhileTheBlankPageIsOnItsWayLeavesTheNextPageFreeToOpen) {
    showBrowserRow();
    server.Script("/b", htmlReply("<html><head><title>b</title></head></html>"));
    browser->Navigate2(QStringLiteral("about:blank"));
    browser->Stop();
    browser->Navigate2(url("/b"));
    EXPECT_TRUE(waitForTitle(QStringLiteral("b"))) << browser->url().toString().toStdString();
    EXPECT_TRUE(waitInEventLoop([&] { return !browser->IsBusy(); }, 30000))
        << "a script waiting for the page waits for ever";
}

// The page that waited for the one loading opens once that one's end has
// been handled everywhere; a page asked for in that moment is the newer one
// and stays, rather than the blank page that had waited.
TEST_F(BrowserProgramTest, APageAskedForAsTheWaitedForPageEndsIsTheOneThatShows) {
    server.Script("/b", htmlReply("<html><head><title>b</title></head></html>"));
    // A standalone pane, not part of the main window, so the waiting page can be checked directly.
    CWebPane pane;
    pane.resize(400, 300);
    pane.show();
    ASSERT_TRUE(waitForWindowExposed(&pane));
    openStillLoading("/a", &pane);
    bool asked = false;
    QObject::connect(pane.page(), &QWebEnginePage::loadingChanged, &pane,
                     [&](const QWebEngineLoadingInfo& info) {
                         // std::exchange returns false only the first time, so /b is asked for
                         // once, at /a's stop.
                         if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus &&
                             !std::exchange(asked, true)) {
                             pane.Open(QUrl(url("/b")));
                         }
                     });
    // The blank page waits for /a; /b asked for at /a's stop must win over it.
    pane.Open(QUrl(QStringLiteral("about:blank")));
    ASSERT_TRUE(waitInEventLoop([&] { return asked; }, 30000));
    EXPECT_TRUE(waitForTitle(QStringLiteral("b"), &pane)) << pane.url().toString().toStdString();
    ASSERT_TRUE(waitInEventLoop([&] { return !pane.page()->isLoading(); }, 30000));
    EXPECT_EQ(pane.title(), QStringLiteral("b")) << "the page that had waited came after";
    EXPECT_FALSE(pane.HasWaitingPage());
    server.ReleaseChunks(1);
}

TEST_F(BrowserProgramTest, WorkerNavigatesWaitsAndUsesTheForm) {
    showBrowserRow();
    server.Script("/form", htmlReply("<html><head><title>form</title></head><body>"
                                     "<form name='BigForm'><input name='note' value='old'>"
                                     "<input name='DirtyBit' value='0'></form></body></html>"));
    // Quotes, a backslash and a closing script tag check that the value reaches the field
    // unchanged.
    const QString tricky = QStringLiteral("it's \"q\" \\ </script><b>");
    // Both the wait and the field write run on a worker thread; the write returns the value the
    // field then holds.
    const QString written = onWorker([&] {
        browser->NavigateAndWait(url("/form"));
        return browser->SetFormFieldValue(QStringLiteral("note"), tricky,
                                          QStringLiteral("BigForm"));
    });
    EXPECT_EQ(browser->title(), QStringLiteral("form")) << "the wait lasted until the page";
    EXPECT_EQ(written, tricky);
    EXPECT_EQ(onWorker([&] {
                  return browser->GetFormFieldValue(QStringLiteral("note"),
                                                    QStringLiteral("BigForm"));
              }),
              tricky);
    // An unknown field or an unknown form yields an empty string.
    EXPECT_EQ(browser->GetFormFieldValue(QStringLiteral("none"), QStringLiteral("BigForm")),
              QString());
    EXPECT_EQ(browser->GetFormFieldValue(QStringLiteral("note"), QStringLiteral("Other")),
              QString());
}

TEST_F(BrowserProgramTest, AViewDeletedWhileItsPageRunsAScriptIsNotReachedByTheScriptsEnd) {
    // The page is deleted after the view's own parts and answers the script
    // then: the sanitizer builds stop at the first touch of the dead view.
    auto view = std::make_unique<CBrowserView>();
    // A javascript: address runs a script in the page and leaves the view busy while it runs.
    view->Navigate2(QStringLiteral("javascript:document.title%3D'ran'"));
    EXPECT_TRUE(view->IsBusy());
    // Deleting the view while its script runs; the program's own browser must then load normally.
    view.reset();
    showBrowserRow();
    EXPECT_EQ(browser->title(), QStringLiteral("start"));
}

TEST_F(BrowserProgramTest, UnsavedChangesAskBeforeLeaving) {
    showBrowserRow();
    // DirtyBit 1 in BigForm marks the page as having unsaved changes.
    const QByteArray dirty =
        "<html><head><title>dirty</title></head><body><form name='BigForm'>"
        "<input name='DirtyBit' value='1'></form></body></html>";
    server.Script("/next", htmlReply("<html><head><title>next</title></head></html>"));
    // The properties page, with the browser row shown under the view.
    server.Script("/dirty", htmlReply(dirty));
    // OpenProperties returns 1 when it shows the page.
    ASSERT_EQ(frame->OpenProperties(url("/dirty")), 1);
    ASSERT_TRUE(waitForTitle(QStringLiteral("dirty")));
    // Every load the engine starts, which it reports even for one that a
    // later load cuts short before its request goes out.
    QStringList started;
    // The connection lasts only as long as watching; declared after started, it is destroyed
    // first, so the lambda never touches started once that is gone.
    const QObject watching;
    QObject::connect(browser->page(), &QWebEnginePage::loadingChanged, &watching,
                     [&started](const QWebEngineLoadingInfo& loading) {
                         if (loading.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                             started << loading.url().path();
                         }
                     });

    {
        ModalCloser<QMessageBox> yes([](QMessageBox& box) {
            // Yes keeps the page, as the checks after the block show.
            EXPECT_TRUE(box.text().startsWith(QStringLiteral("Your changes have not been saved.")));
            box.button(QMessageBox::Yes)->click();
        });
        browser->Navigate2(url("/next"));
        // Navigate2 returns only after the box has been answered, so seen is already set.
        EXPECT_TRUE(yes.seen);
    }
    EXPECT_EQ(browser->title(), QStringLiteral("dirty"));

    {
        ModalCloser<QMessageBox> no([](QMessageBox& box) { box.button(QMessageBox::No)->click(); });
        browser->Navigate2(url("/next"));
        EXPECT_TRUE(no.seen);
    }
    EXPECT_TRUE(waitForTitle(QStringLiteral("next")));
    // Yes kept the page: the one load of the next page is No's.
    EXPECT_EQ(started, QStringList{QStringLiteral("/next")});
    EXPECT_EQ(requestsTo("/next").size(), 1U);
}

TEST_F(BrowserProgramTest, LaunchedBrowsersPostTheirQueryAndCascade) {
    login();
    server.Script("/report", htmlReply("<html><head><title>report</title></head></html>"));
    IEBar_Manager* bars = app->FloatingBars();
    ASSERT_NE(bars, nullptr);

    // A launched browser posts its query: the request to /report is a POST whose body is the query
    // unchanged.
    ASSERT_EQ(
        app->LaunchBrowser(url("/report?Action=Run&Note=it%27s+%3Cb%3E"), QStringLiteral("Report")),
        1);
    ASSERT_TRUE(waitInEventLoop([&] { return !requestsTo("/report").empty(); }, 30000));
    auto request = requestsTo("/report").front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "Action=Run&Note=it%27s+%3Cb%3E");
    // The floating bar's own browser shows the posting page, written into the program's config
    // folder.
    const QString postPage = app->FloatingBars()->Bars().front()->Browser().url().toString();
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/.config/Zorvic/QVX/Quillex.html")));
    EXPECT_FALSE(postPage.isEmpty());

    server.ClearRequests();
    // An address without a query is fetched with GET.
    ASSERT_EQ(app->LaunchBrowser(url("/report"), QStringLiteral("Plain")), 1);
    ASSERT_TRUE(waitInEventLoop([&] { return !requestsTo("/report").empty(); }, 30000));
    EXPECT_EQ(requestsTo("/report").front().method, "GET");

    // Eleven more bars make thirteen; the thirteenth (index 12) is back at the first bar's place
    // while the second sits elsewhere.
    for (int i = 3; i <= 13; ++i) {
        app->LaunchBrowser(QStringLiteral("about:blank"), QStringLiteral("n"));
    }
    ASSERT_EQ(bars->Bars().size(), 13u);
    EXPECT_EQ(bars->Bars().at(12)->pos(), bars->Bars().at(0)->pos())
        << "the thirteenth starts again at the first place";
    EXPECT_NE(bars->Bars().at(1)->pos(), bars->Bars().at(0)->pos());
    // Each floating bar is a top-level window of its own.
    EXPECT_EQ(bars->Bars().at(0)->windowFlags() & Qt::WindowType_Mask, Qt::Window);

    IEBar* resized = bars->Bars().back();
    // Resizing the newest bar makes the next one open at that size and stores the width in
    // IEBar_cx.
    resized->resize(333, 222);
    ASSERT_TRUE(waitInEventLoop([&] { return resized->size() == QSize(333, 222); }));
    app->LaunchBrowser(QStringLiteral("about:blank"), QStringLiteral("sized"));
    EXPECT_EQ(bars->Bars().back()->size(), QSize(333, 222));
    EXPECT_EQ(app->Prefs().GetInt(QStringLiteral("IEBar_cx"), 0), 333);
}

TEST_F(BrowserProgramTest, CloseRuleClosesFloatingBrowsersFirst) {
    login();
    app->LaunchBrowser(QStringLiteral("about:blank"), QStringLiteral("one"));
    app->LaunchBrowser(QStringLiteral("about:blank"), QStringLiteral("two"));
    frame->activateWindow();
    ASSERT_TRUE(waitForWindowActive(frame));
    // Each Alt+F4 closes one floating browser while the main window stays; the third press closes
    // the main window.
    for (int press = 1; press <= 2; ++press) {
        QTest::keyClick(frame, Qt::Key_F4, Qt::AltModifier);
        EXPECT_TRUE(frame->isVisible()) << "press " << press;
    }
    EXPECT_TRUE(app->FloatingBars()->Bars().empty());
    QTest::keyClick(frame, Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(waitInEventLoop([&] { return !frame->isVisible(); }));
}

TEST_F(BrowserProgramTest, PropertiesFetchTheirTemplateOnceAndShowValuesAsText) {
    showBrowserRow();
    // The template has a title value and a row block between beg:row and end:row that repeats for
    // each property.
    server.Script("/cmi/properties.html",
                  htmlReply("<html><head><title>{{V=TITLE}}</title></head><body><table>\n"
                            "{{beg:row}}\n<tr><td>{{V=LABEL}}</td><td id='v'>{{V=VALUE}}</td>"
                            "</tr>\n{{end:row}}\n</table></body></html>\n"));
    KPROPS list;
    list.Add(QStringLiteral("Name"), QStringLiteral("<b>x"));
    ASSERT_EQ(app->ShowProperties(system, list, false), 1);
    // Each URL carries a NeverCache parameter that differs between the two shows, while the
    // template is fetched once.
    const QString first = frame->PropertiesURL();
    ASSERT_EQ(app->ShowProperties(system, list, false, QStringLiteral("Again")), 1);
    const QString second = frame->PropertiesURL();
    EXPECT_EQ(requestsTo("/cmi/properties.html").size(), 1u);
    EXPECT_TRUE(first.contains(QStringLiteral("?NeverCache="))) << first.toStdString();
    EXPECT_NE(first, second);
    EXPECT_TRUE(waitForTitle(QStringLiteral("Again")));
    QVariant shown;
    // textContent returns the value as literal text, so "<b>x" was not parsed as markup.
    ASSERT_TRUE(browser->WebPage()->RunScriptAndWait(
        QStringLiteral("document.getElementById('v').textContent"), shown));
    EXPECT_EQ(shown.toString(), QStringLiteral("<b>x"));
}

TEST_F(BrowserProgramTest, PopupWindowsGoThroughTheServerOrAScriptPage) {
    login();
    app->Tree().SelectItem(serverItem, true);
    // With the Velnix server type the popup goes to the services path as a PopupWin= query.
    system->ServerType = QChar(CMySystem::kServerTypeVelnix);
    server.Script(FakeVelnixServer::kServicesPath,
                  "PopupWin=", htmlReply("<html><head><title>popup</title></head></html>"));
    ASSERT_EQ(app->ShowPopupWindow(QStringLiteral("/cmi/x?a=1")), 1);
    ASSERT_TRUE(waitInEventLoop([&] { return !fakelogin::RequestsOf(server, "PopupWin=").empty(); },
                                30000));
    const QByteArray query = fakelogin::RequestsOf(server, "PopupWin=").front().query;
    EXPECT_TRUE(query.contains("&PopupProps=left=")) << query.toStdString();
    // The '?' of the given address becomes '&': "/cmi/x?a=1" ends the query as
    // "&Popup=/cmi/x&a=1".
    EXPECT_TRUE(query.endsWith("&Popup=/cmi/x&a=1")) << query.toStdString();

    system->ServerType = QChar(u'.');
    // Any other server type writes a local script page that calls window.open with the address in
    // double quotes, the single quote and ')' left as given.
    ASSERT_EQ(app->ShowPopupWindow(QStringLiteral("http://h/it's')")), 1);
    QString page;
    QFile file(root() + QStringLiteral("/.config/Zorvic/QVX/Quillex-js.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    page = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(page.contains(QStringLiteral("window.open (\"http://h/it's')\", \"win")))
        << page.toStdString();
}

TEST_F(BrowserProgramTest, HelpNeedsAServerAndReusesItsWindow) {
    const auto helpWindows = [] {
        int count = 0;
        // Counts the visible top-level help windows.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            count += qobject_cast<CWebWnd*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
        }
        return count;
    };
    app->Tree().SelectItem(app->Tree().GetRootItem(), true);
    // At the tree's root there is no server, so LaunchHelp returns 0 and shows a box.
    EXPECT_EQ(app->LaunchHelp(), 0);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.back().contains(QStringLiteral("unable to find an associated server help")))
        << boxes.back().toStdString();
    EXPECT_EQ(helpWindows(), 0);

    login();
    app->Tree().SelectItem(serverItem, true);
    server.Script("/help/WebHelp/starthelp.htm", htmlReply("<html><title>help</title></html>"));
    EXPECT_EQ(app->LaunchHelp(), 1);
    EXPECT_TRUE(
        waitInEventLoop([&] { return !requestsTo("/help/WebHelp/starthelp.htm").empty(); }, 30000));
    // A second help address reuses the one help window.
    EXPECT_EQ(app->LaunchHelp(QStringLiteral("/help/other.htm")), 1);
    EXPECT_EQ(helpWindows(), 1);
    EXPECT_TRUE(waitInEventLoop([&] { return !requestsTo("/help/other.htm").empty(); }, 30000));
    // Shutting the program down must close the help window with it.
    app.reset();
    EXPECT_EQ(helpWindows(), 0) << "the help window outlived the program";
}

TEST_F(BrowserProgramTest, HtmlControlRunsAppWordsAndShowsItsPage) {
    QWidget dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* placeholder = new QLabel(QStringLiteral("placeholder"));
    // CreateFromStatic finds the placeholder by this controlId and puts the control in its place,
    // under the same parent.
    placeholder->setProperty("controlId", 1234);
    layout->addWidget(placeholder);
    dialog.resize(400, 300);
    auto* control = new CHtmlCtrl;
    ASSERT_TRUE(control->CreateFromStatic(1234, &dialog));
    EXPECT_EQ(control->parentWidget(), &dialog);
    dialog.show();
    ASSERT_TRUE(waitForWindowExposed(&dialog));
    // The red block spans y 130 to 230 and x 0 to 300, so pixel (150, 180) lies inside it.
    control->setHtml(QString::fromUtf8(linkPage("ctrl", {"app:foo", "app:minimise"},
                                                "<div style='position:absolute;top:130px;"
                                                "width:300px;height:100px;background:#c03'>"
                                                "</div>")));
    ASSERT_TRUE(waitForTitle(QStringLiteral("ctrl"), control));

    QString shown;
    {
        // Records the title and text of the box the unknown app: word raises.
        ModalCloser<QMessageBox> box(
            [&](QMessageBox& message) { shown = message.windowTitle() + u'|' + message.text(); });
        click(*control, linkCentre(0));
        EXPECT_TRUE(waitInEventLoop([&] { return box.seen; }));
    }
    EXPECT_EQ(shown, QStringLiteral("Unexpected Command|foo"));

    // The page's title comes before its first frame is composited into the pane.
    EXPECT_TRUE(waitInEventLoop(
        [&] { return control->grab().toImage().pixelColor(150, 180) == QColor(0xcc, 0x00, 0x33); },
        30000))
        << "the page is painted in the pane";

    // The app:minimise link minimises the main window.
    click(*control, linkCentre(1));
    EXPECT_TRUE(waitInEventLoop([&] { return frame->isMinimized(); }));
}

// The server "Alpha" over HTTPS, with the self-signed certificate the fake
// server makes at its start.
class HttpsBrowserProgramTest : public BrowserProgramTest {
protected:
    // The same fixture over HTTPS.
    HttpsBrowserProgramTest() : BrowserProgramTest(FakeVelnixServer::Transport::Https) {}
};

TEST_F(HttpsBrowserProgramTest, PagesTrustExactlyTheServerCertificatesTheRequestsAccepted) {
    showBrowserRow();
    open("/secure", "<html><head><title>secure</title></head><body>over TLS</body></html>",
         QStringLiteral("secure"));
    QVariant text;
    ASSERT_TRUE(
        browser->WebPage()->RunScriptAndWait(QStringLiteral("document.body.innerText"), text));
    EXPECT_EQ(text.toString(), QStringLiteral("over TLS"));

    // A server the requests reached, but not logged in.
    FakeVelnixServer other(FakeVelnixServer::Transport::Https);
    ASSERT_TRUE(other.IsListening());
    other.Script(FakeVelnixServer::kServicesPath, Reply::Xml("<pong/>"));
    // A request from the program's own HTTP layer reaches the second server, so the requests
    // accepted its certificate while it is still not logged in.
    CHttpRequest ping;
    ping.SetUrl(HttpUrl(other.BaseUrl() + QStringLiteral("/cmi/Services?Action=Ping")));
    ASSERT_TRUE(ping.Send()) << ping.ErrorText().toStdString();
    struct Case {
        QString url;
        const char* what;
    };
    // The same server under the name localhost, and the other server: pages must refuse both.
    const Case cases[] = {
        {QStringLiteral("https://localhost:%1/elsewhere").arg(server.Port()),
         "the logged-in server under another host name"},
        {other.BaseUrl() + QStringLiteral("/elsewhere"), "a server that is not logged in"},
    };
    const QByteArray elsewhere =
        "<html><head><title>elsewhere</title></head><body>not trusted</body></html>";
    server.Script("/elsewhere", htmlReply(elsewhere));
    other.Script("/elsewhere", htmlReply(elsewhere));
    for (const Case& c : cases) {
        QSignalSpy finished(browser, &QWebEngineView::loadFinished);
        browser->Navigate2(c.url);
        ASSERT_TRUE(waitInEventLoop([&] { return !finished.isEmpty(); }, 60000)) << c.what;
        EXPECT_FALSE(finished.last().at(0).toBool()) << c.what;
        EXPECT_NE(browser->title(), QStringLiteral("elsewhere")) << c.what;
    }
    // A refused certificate leaves no /elsewhere request on either server.
    EXPECT_TRUE(requestsTo("/elsewhere").empty());
    for (const auto& request : other.Requests()) {
        EXPECT_NE(request.path, QByteArray("/elsewhere"));
    }
}

}  // namespace
