/*
 * Checks the main frame of a started program: its panes, its splitter rows, its status panes and
 * its title, and opening and closing the properties browser row. The fixture initialises the app
 * and waits until the frame is exposed. layOutViewRow hides every row except the view row and
 * resizes the frame to give the right splitter a chosen height, so the row heights that the
 * properties code derives can be predicted. Resizes and page loads finish later, so every such
 * check waits in the event loop.
 */
#include "frame/mainframe.h"
#include "app/appfixture.h"
#include "frame/browserview.h"
#include "frame/dialogview.h"
#include "frame/editor.h"
#include "frame/myview.h"
#include "frame/searchtoolbar.h"
#include "frame/statusbar.h"
#include "resources/strings.h"
#include "support/eventloopwait.h"
#include "tree/leftview.h"

#include <QDockWidget>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace {

class MainFrameTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->MainFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(waitForWindowExposed(frame));
    }

    // Shows only the view row, with `paneSpace` pixels for the view and
    // browser rows once the browser row opens below it.
    void layOutViewRow(int paneSpace) {
        CPanelManager& rows = frame->RightSplitter();
        for (int row : {CMainFrame::kTabsRow, CMainFrame::kEditorRow, CMainFrame::kBrowserRow}) {
            rows.HideRow(row);
        }
        // One handle is added, so once the browser row opens, the two rows share exactly paneSpace
        // pixels between them.
        const int wanted = paneSpace + rows.handleWidth();
        // The frame changes by the difference: for example, a splitter 500 high with wanted at 305
        // shrinks the frame by 195.
        frame->resize(frame->width(), frame->height() + wanted - rows.height());
        ASSERT_TRUE(waitInEventLoop([&] { return rows.height() == wanted; }));
    }

    CMainFrame* frame = nullptr;
};

TEST_F(MainFrameTest, PanesAreInTheirRowsWithTheirClasses) {
    EXPECT_NE(frame->GetLeftView(), nullptr);
    EXPECT_NE(frame->GetDialogView(), nullptr);
    EXPECT_NE(frame->GetMyView(), nullptr);
    EXPECT_NE(frame->GetEditor(), nullptr);
    EXPECT_NE(frame->GetBrowserView(), nullptr);
    // The right splitter sits at row 0, column 1 of the outer splitter.
    EXPECT_EQ(frame->OuterSplitter().GetPane(0, 1), &frame->RightSplitter());
    EXPECT_FALSE(frame->WizardBar().isVisible());
    EXPECT_EQ(frame->WizardBar().windowTitle(), QStringLiteral("ZRM Wizard"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Quillet for Velnix by Zorvic"));
    EXPECT_EQ(frame->FilterBar().windowTitle(), QStringLiteral("Filter table by:"));
}

TEST_F(MainFrameTest, ContextHelpModeSilencesTheWorldViewToolTips) {
    QWidget* tree = frame->GetLeftView()->viewport();
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), tree->mapToGlobal(QPoint(5, 5)));
    app->SetContextHelpMode(true);
    // True means the filter swallowed the tooltip; false lets it through.
    EXPECT_TRUE(app->eventFilter(tree, &tip));
    app->SetContextHelpMode(false);
    EXPECT_FALSE(app->eventFilter(tree, &tip));
}

TEST_F(MainFrameTest, HiddenRowsKeepTheirHeightInTheFrame) {
    CPanelManager& rows = frame->RightSplitter();
    rows.SetRowInfo(CMainFrame::kEditorRow, 80, 0);
    rows.RecalcLayout();
    // The height RecalcLayout settled on is what must come back after hiding and showing the row.
    const int editorHeight = rows.GetRowInfo(CMainFrame::kEditorRow).current;
    rows.HideRow(CMainFrame::kEditorRow);
    EXPECT_FALSE(frame->GetEditor()->isVisible());
    rows.ShowRow(CMainFrame::kEditorRow);
    EXPECT_EQ(rows.GetRowInfo(CMainFrame::kEditorRow).current, editorHeight);
}

TEST_F(MainFrameTest, StatusPanesAreAsWideAsTheirWidthTexts) {
    frame->resize(1200, frame->height());
    CStatusBar& panes = frame->StatusPanes();
    ASSERT_TRUE(waitInEventLoop([&] { return panes.width() > 1000; }));
    for (int indicator :
         {CStatusBar::kUserPane, CStatusBar::kRowCounterPane, CStatusBar::kProgressPane}) {
        // Each indicator is also a resource string id: its pane must be exactly as wide as that
        // string in the pane's font.
        QLabel* pane = panes.Pane(CStatusBar::PaneOfIndicator(indicator));
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->width(), pane->fontMetrics().horizontalAdvance(
                                     LoadResourceString(static_cast<unsigned>(indicator))));
    }
    // Pane 0 is the message pane, which takes the width left over.
    EXPECT_GT(panes.Pane(0)->width(), panes.Pane(1)->width()) << "the message pane stretches";
}

TEST_F(MainFrameTest, TitleNamesItemUserAndServer) {
    // The title is "label - user@server - program" when a server is named, e.g. Nodes, ops and Lab
    // give "Nodes - ops@Lab - …", and it drops "user@" for an empty user. An empty server, or a
    // label that equals the server's name, leaves only the program name. status marks the cases
    // where pane 0 gets the loading message.
    const struct {
        const char16_t* label;
        const char16_t* user;
        const char16_t* server;
        const char16_t* title;
        bool status;
    } cases[] = {
        {u"", u"", u"", u"Quillet for Velnix by Zorvic", false},
        {u"Nodes", u"", u"", u"Quillet for Velnix by Zorvic", false},
        {u"New Server", u"", u"New Server", u"Quillet for Velnix by Zorvic", false},
        {u"Nodes", u"ops", u"Lab", u"Nodes - ops@Lab - Quillet for Velnix by Zorvic", true},
        {u"Nodes", u"", u"Lab", u"Nodes - Lab - Quillet for Velnix by Zorvic", true},
    };
    for (const auto& c : cases) {
        // Pane 0 is reset every time, so a case that leaves it alone still reads "before".
        frame->StatusPanes().SetPaneText(0, QStringLiteral("before"));
        frame->UpdateTitle({QString::fromUtf16(c.label), QString::fromUtf16(c.user),
                            QString::fromUtf16(c.server)});
        EXPECT_EQ(frame->windowTitle(), QString::fromUtf16(c.title));
        EXPECT_EQ(frame->StatusPanes().PaneText(0),
                  c.status ? QStringLiteral("Loading: Nodes ... (Press Stop Button in Toolbar to "
                                            "Cancel)")
                           : QStringLiteral("before"));
    }
}

// The properties page opens in two thirds of the right-hand side, and the
// same URL again keeps the page without loading it a second time.
TEST_F(MainFrameTest, PropertiesTakeTwoThirdsAndLoadEachUrlOnce) {
    // Without a selected item OpenProperties returns 0, as the last test shows.
    services->hasSelectedItem = true;
    // The trailing slash lets a file name be appended directly.
    services->baseUrl = QUrl::fromLocalFile(root()).toString() + u'/';
    writeFile(QStringLiteral("props é.html"), "<html><body>properties</body></html>");
    writeFile(QStringLiteral("other.html"), "<html><body>other</body></html>");
    // From 300 pixels the split below gives the view row 100 and the browser row 200.
    layOutViewRow(300);

    CBrowserView* browser = frame->GetBrowserView();
    // Each navigation, as the URL of its first loading event. The view's
    // first, blank page may still be on its way.
    QList<QUrl> started;
    // Counts every loading event other than a start, so a failed load also ends a wait.
    int finished = 0;
    QObject::connect(browser->page(), &QWebEnginePage::loadingChanged, browser,
                     [&](const QWebEngineLoadingInfo& info) {
                         // Events of the blank page are skipped, so the counts cover only the
                         // pages this test loads.
                         if (IsBlankUrl(info.url().toString())) {
                             return;
                         }
                         if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                             started << info.url();
                         } else {
                             ++finished;
                         }
                     });

    ASSERT_EQ(frame->OpenProperties(QStringLiteral("props é.html")), 1);
    CPanelManager& rows = frame->RightSplitter();
    EXPECT_EQ(rows.GetRowInfo(CMainFrame::kMyViewRow).current, 100);
    EXPECT_EQ(rows.GetRowInfo(CMainFrame::kBrowserRow).current, 200);
    EXPECT_TRUE(frame->PropertiesOpen());
    // The text goes to the browser as given, accents included.
    EXPECT_EQ(frame->PropertiesURL(), services->baseUrl + QStringLiteral("props é.html"));
    ASSERT_TRUE(waitInEventLoop([&] { return finished == 1; }, 30000));

    // Events arrive in order, so if this repeat had loaded, started[1] would name the properties
    // page and not other.html.
    ASSERT_EQ(frame->OpenProperties(QStringLiteral("props é.html")), 1);
    browser->Navigate2(services->baseUrl + QStringLiteral("other.html"));
    ASSERT_TRUE(waitInEventLoop([&] { return finished == 2; }, 30000));
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0].fileName(), QStringLiteral("props é.html"));
    EXPECT_EQ(started[1].fileName(), QStringLiteral("other.html"));
}

TEST_F(MainFrameTest, ClosingThePropertiesRemembersTheirHeight) {
    services->hasSelectedItem = true;
    layOutViewRow(300);
    ASSERT_EQ(frame->OpenProperties(QStringLiteral("about:blank")), 1);
    CPanelManager& rows = frame->RightSplitter();
    // With 300 pixels, a 60 pixel view row leaves 240 for the browser row, the height that closing
    // stores.
    rows.SetRowInfo(CMainFrame::kMyViewRow, 60, 0);
    rows.RecalcLayout();

    ASSERT_EQ(frame->CloseProperties(), 1);
    EXPECT_EQ(app->Prefs().GetInt(QStringLiteral("SplitterPropsView"), 0), 240);
    EXPECT_FALSE(rows.IsRowVisible(CMainFrame::kBrowserRow));
    EXPECT_FALSE(frame->PropertiesOpen());
    EXPECT_TRUE(frame->PropertiesURL().isEmpty());
}

TEST_F(MainFrameTest, PropertiesNeedASelectedItem) {
    // Without a selected item, both calls return 0 and leave the browser row visible, as the
    // fixture left it.
    EXPECT_EQ(frame->OpenProperties(QStringLiteral("http://h/p")), 0);
    EXPECT_EQ(frame->CloseProperties(), 0);
    EXPECT_TRUE(frame->RightSplitter().IsRowVisible(CMainFrame::kBrowserRow));
}

}  // namespace
