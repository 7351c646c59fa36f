// The grid filter bar over a loaded three-row grid.

#include "frame/searchtoolbar.h"
#include "grid/mygridfixture.h"
#include "resources/strings.h"
#include "settings/preferences.h"
#include "support/eventloopwait.h"

#include <QLineEdit>

namespace {

// Fixture: loads a one-column grid whose data rows read alpha, alpine and beta, then shows the
// bar. The bar reaches the grid only through the lambda, which yields nullptr while hasGrid is
// false, so a test can take the grid away by flipping that field. prefs and hasGrid are declared
// before bar, so both exist when bar is built with them.
class SearchToolbarTest : public MyGridTest {
public:
    void SetUp() override {
        MyGridTest::SetUp();
        ASSERT_TRUE(load(GridXml({{"name", "Name", ""}}, {{"alpha"}, {"alpine"}, {"beta"}})));
        bar.show();
        ASSERT_TRUE(waitForWindowExposed(&bar));
    }

    // Counts a data row as shown when its height is above zero, starting after the fixed rows. The
    // texts are sorted so that comparisons ignore row order.
    QStringList shownRows() const {
        QStringList texts;
        for (int row = grid->GetFixedRowCount(); row < grid->GetRowCount(); ++row) {
            if (grid->GetRowHeight(row) > 0) {
                texts << grid->GetItemText(row, 0);
            }
        }
        texts.sort();
        return texts;
    }

    QLineEdit& edit() { return *bar.Field().lineEdit(); }
    QString cue() const { return LoadResourceString(493); }

    CPreferences prefs;
    bool hasGrid = true;
    CSearchToolbar bar{QStringLiteral("Filter table by:"),
                       [this] { return hasGrid ? grid : nullptr; }, prefs};
};

// With real time on, typing "alp" alone narrows the grid to alpha and alpine. With it off, the
// grid changes only on Enter.
TEST_F(SearchToolbarTest, TypingEnterAndActionsFilterTheGrid) {
    const QStringList all{"alpha", "alpine", "beta"};
    const struct Case {
        const char* name;
        int realtime;
        std::function<void(SearchToolbarTest&)> act;
        QStringList rows;
        QString field;
    } cases[] = {
        {"typing, real time on",
         1,
         [](SearchToolbarTest& t) { QTest::keyClicks(&t.edit(), "alp"); },
         {"alpha", "alpine"},
         "alp"},
        {"typing, real time off", 0,
         [](SearchToolbarTest& t) { QTest::keyClicks(&t.edit(), "alp"); }, all, "alp"},
        {"Enter, real time off",
         0,
         [](SearchToolbarTest& t) {
             QTest::keyClicks(&t.edit(), "bet");
             QTest::keyClick(&t.edit(), Qt::Key_Return);
         },
         {"beta"},
         "bet"},
        {"Enter over the cue after a new table", 0,
         [](SearchToolbarTest& t) {
             QTest::keyClicks(&t.edit(), "bet");
             QTest::keyClick(&t.edit(), Qt::Key_Return);
             // After ResetFilterText the field is empty, and Enter on it must leave all three rows
             // with no filter applied.
             t.bar.ResetFilterText();
             QTest::keyClick(&t.edit(), Qt::Key_Return);
         },
         all, ""},
        {"the cue typed out is no filter", 0,
         [](SearchToolbarTest& t) {
             // The cue typed out as text counts as no filter: Enter keeps all rows, yet the field
             // still holds the cue's text.
             t.bar.Field().setEditText(t.cue());
             QTest::keyClick(&t.edit(), Qt::Key_Return);
         },
         all, LoadResourceString(493)},
        {"SetFilter",
         1,
         [](SearchToolbarTest& t) { t.bar.Field().SetFilter("beta"); },
         {"beta"},
         "beta"},
        {"SetFilter without a grid", 1,
         [](SearchToolbarTest& t) {
             // The grid is hidden only for this call and restored at once, so later cases see it.
             // SetFilter without a grid leaves both the field and the rows untouched.
             t.hasGrid = false;
             t.bar.Field().SetFilter("beta");
             t.hasGrid = true;
         },
         all, ""},
        {"ClearFilter", 1,
         [](SearchToolbarTest& t) {
             // Real-time typing of "alpi" would leave only alpine. ClearFilter must bring back all
             // three rows and empty the field.
             QTest::keyClicks(&t.edit(), "alpi");
             t.bar.ClearFilter();
         },
         all, ""},
    };
    for (const Case& c : cases) {
        // The grid and bar persist across cases, so each case first unfilters the grid and empties
        // the field. Without this, one case's filter would leak into the next.
        grid->FilterRows(QString(), CSearchComboBox::kFilterFlags);
        bar.ResetFilterText();
        // Set before the action, so typing in this case sees this case's setting.
        prefs.SetInt(QStringLiteral("EnableRealtimeFilter"), c.realtime);
        c.act(*this);
        EXPECT_EQ(shownRows(), c.rows) << c.name;
        EXPECT_EQ(bar.Field().currentText(), c.field) << c.name;
    }
}

// Resource 493 is the cue shown as placeholder, and resource 568 is the tooltip compared whole. An
// empty field and the cue's own text both count as an empty filter, while "a" does not.
TEST_F(SearchToolbarTest, TheCueShowsOnlyWhileTheFieldHoldsNoFilter) {
    EXPECT_EQ(edit().placeholderText(), cue());
    EXPECT_EQ(bar.Field().toolTip(), LoadResourceString(568)) << "the whole tooltip";
    const struct {
        QString text;
        bool empty;
    } cases[] = {{"", true}, {LoadResourceString(493), true}, {"a", false}};
    for (const auto& c : cases) {
        bar.Field().setEditText(c.text);
        EXPECT_EQ(bar.IsFilterEmpty(), c.empty) << c.text.toStdString();
        // Focus in and out never changes what the field holds.
        bar.Field().setFocus();
        bar.Field().clearFocus();
        EXPECT_EQ(bar.Field().currentText(), c.text);
    }
}

TEST_F(SearchToolbarTest, ClearingEmptiesAndFocusesTheField) {
    bar.Field().SetFilter("alpha");
    // Activating the window lets the field take the keyboard focus that ClearFilter is expected to
    // give it.
    bar.activateWindow();
    bar.ClearFilter();
    EXPECT_TRUE(bar.IsFilterEmpty());
    EXPECT_TRUE(bar.HasFieldFocus());
    EXPECT_EQ(shownRows(), (QStringList{"alpha", "alpine", "beta"}));

    // Without a grid, ClearFilter leaves the field's text as it was.
    hasGrid = false;
    bar.Field().setEditText("beta");
    bar.ClearFilter();
    EXPECT_EQ(bar.Field().currentText(), "beta") << "without a grid nothing is cleared";
}

TEST_F(SearchToolbarTest, EditCommandsActOnTheFieldText) {
    bar.Field().setEditText("alpha");
    // The handlers act on the selection, so all of "alpha" is selected first. The first id's
    // handler empties the field, the second's brings "alpha" back, and the third's reports false.
    edit().selectAll();
    const auto run = [this](int commandId) {
        return RunCommandHandler(bar.Field().CommandHandlerOf(commandId));
    };
    EXPECT_TRUE(run(57635));
    EXPECT_EQ(bar.Field().currentText(), "");
    EXPECT_TRUE(run(57637));
    EXPECT_EQ(bar.Field().currentText(), "alpha");
    EXPECT_FALSE(run(57607));
}

TEST_F(SearchToolbarTest, TheEmptyFieldShowsItsWholeCue) {
    // A bare field with no grid, whose empty text shows the cue.
    CSearchComboBox field([] { return nullptr; }, prefs);
    field.show();
    ASSERT_TRUE(waitForWindowExposed(&field));
    ASSERT_GE(field.width(), CSearchComboBox::kFieldWidth);
    QLineEdit& fieldEdit = *field.lineEdit();
    const QImage shown = fieldEdit.grab().toImage();
    // The same field with room to spare draws the cue whole: where the
    // field's own width cut it, the two differ.
    field.setFixedWidth(4 * CSearchComboBox::kFieldWidth);
    QApplication::processEvents();
    // Guards the comparison: had the widening not taken effect, both grabs would be the same image
    // and the check would prove nothing.
    ASSERT_GT(fieldEdit.width(), shown.width());
    // Only the top-left area the size of the first grab is compared.
    const QImage whole = fieldEdit.grab().toImage().copy(QRect(QPoint(0, 0), shown.size()));
    EXPECT_EQ(shown, whole) << "the cue is cut";
}

}  // namespace
