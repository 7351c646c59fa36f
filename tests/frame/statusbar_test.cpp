// The status bar's fixed panes around texts wider than their own width.

#include "frame/statusbar.h"
#include "support/eventloopwait.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A count wider than the row counter pane's own width keeps the pane as
// wide as the widest count shown, with no jump back while counts follow,
// and the pane returns to its own width once emptied.
TEST(StatusBarTest, AFixedPaneFitsTheWidestTextItShows) {
    QMainWindow window;
    auto* panes = new CStatusBar(&window);
    window.setStatusBar(panes);
    window.resize(900, 300);
    window.show();
    ASSERT_TRUE(waitForWindowExposed(&window));
    const int counter = CStatusBar::PaneOfIndicator(CStatusBar::kRowCounterPane);
    QLabel* pane = panes->Pane(counter);
    const int ownWidth = pane->width();
    const auto fits = [pane](const QString& text) {
        QApplication::processEvents();
        return pane->contentsRect().width() >= pane->fontMetrics().horizontalAdvance(text);
    };
    const QString widest = u"Row: 99999 of 100000"_qs;
    ASSERT_FALSE(fits(widest)) << "the text must be wider than the pane's own width";

    panes->SetPaneText(counter, widest);
    EXPECT_TRUE(fits(widest));
    panes->SetPaneText(counter, u"Rows: 8"_qs);
    EXPECT_TRUE(fits(widest)) << "the pane keeps its width while counts are shown";
    panes->SetPaneText(counter, {});
    QApplication::processEvents();
    EXPECT_EQ(pane->width(), ownWidth);
}

}  // namespace
