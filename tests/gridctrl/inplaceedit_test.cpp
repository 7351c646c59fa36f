// The in-place editor, started and ended through real keys and clicks on
// the shown, active grid.

#include "gridfixture.h"

#include "gridctrl/inplaceedit.h"
#include "support/eventloopwait.h"

#include <QLineEdit>

namespace {

// A grid that keeps every end of an edit it hears of.
class EndRecordingGrid : public CGridCtrl {
public:
    using CGridCtrl::CGridCtrl;
    // Records the ending first and then defers to the base grid, so the grid's own handling of the
    // end still runs and the tests see its effects next to the record.
    void OnEndLabelEdit(const CInPlaceEditEnding& ending) override {
        endings.push_back(ending);
        CGridCtrl::OnEndLabelEdit(ending);
    }
    // Every ending in the order the grid reports it; tests read size() for how many edits ended
    // and back() for the latest.
    std::vector<CInPlaceEditEnding> endings;
};

class InPlaceEditTest : public GridTest {
protected:
    // Fills every cell from row 1 and column 1 onward (15 cells) with "ab", clears the modified
    // flag so any later modification comes from the edit under test, and focuses (2,2), the cell
    // that typed keys and F2 open.
    EndRecordingGrid& makeEditing(QSize size = QSize(400, 300)) {
        recording = new EndRecordingGrid(6, 4, 1, 1, &owner);
        grid = recording;
        showGrid(size);
        for (int row = 1; row < 6; ++row) {
            for (int col = 1; col < 4; ++col) {
                grid->SetItemText(row, col, QStringLiteral("ab"));
            }
        }
        grid->SetModified(false);
        grid->SetFocusCell(2, 2);
        return *recording;
    }
    // Null while no edit is open, which several tests check after an end.
    CInPlaceEdit* editor() const { return grid->GetInPlaceEdit(); }
    // Waits for the editor and its posted first character.
    bool waitForEditorText(const QString& text) {
        // The editor can exist before its posted first character arrives, so both conditions are
        // polled together, with a limit of 2000.
        return waitInEventLoop([&] { return editor() != nullptr && editor()->text() == text; },
                               2000);
    }

    // The same object as grid, kept with its derived type to reach endings.
    EndRecordingGrid* recording = nullptr;
};

TEST_F(InPlaceEditTest, ATypedStartKeepsItsCharacterAndReplacesTheText) {
    makeEditing();
    // Space, punctuation and both quote kinds must each open the editor holding exactly that
    // character, and Return must store it and mark the cell modified.
    for (const QChar typed : {u'x', u' ', u'(', u'$', u'!', u'"', u'&', u'\''}) {
        QTest::keyClick(grid, typed.toLatin1());
        ASSERT_TRUE(waitForEditorText(QString(typed))) << QString(typed).toStdString();
        QTest::keyClick(editor(), Qt::Key_Return);
        EXPECT_EQ(grid->GetItemText(2, 2), QString(typed));
        EXPECT_EQ(recording->endings.back().endKey, kEditEndReturn);
        EXPECT_TRUE(grid->GetModified(2, 2));
        // Restores "ab" so the next character starts from the same cell text.
        grid->SetItemText(2, 2, QStringLiteral("ab"));
    }
}

TEST_F(InPlaceEditTest, BackspaceOnARightAlignedCellDeletesTheLastCharacter) {
    makeEditing();
    // With right alignment set first, Backspace opens the editor on "ab" less its last character,
    // leaving "a".
    grid->SetItemFormat(2, 2, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    QTest::keyClick(grid, Qt::Key_Backspace);
    ASSERT_TRUE(waitForEditorText(QStringLiteral("a")));
}

TEST_F(InPlaceEditTest, MouseAndF2StartsPutTheCaretAtTheEndAndArrowsMoveIt) {
    makeEditing();
    QRect cell;
    ASSERT_TRUE(grid->GetCellRect(3, 1, cell));
    // A double click as the system sends it: press, release, double click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(waitForEditorText(QStringLiteral("ab")));
    // A mouse start puts the caret after the text, position 2 for "ab", with nothing selected,
    // unlike a key-opened editor.
    EXPECT_EQ(editor()->cursorPosition(), 2);
    EXPECT_FALSE(editor()->hasSelectedText());
    QTest::keyClick(editor(), Qt::Key_Left);
    ASSERT_NE(editor(), nullptr) << "an arrow moves the caret of a mouse-started edit";
    EXPECT_EQ(editor()->cursorPosition(), 1);
    QTest::keyClick(editor(), Qt::Key_Return);
    // Only Return ended an edit here; the Left arrow moved the caret and kept the editor open.
    EXPECT_EQ(recording->endings.size(), 1u);

    grid->SetFocusCell(2, 2);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(waitForEditorText(QStringLiteral("ab")));
    EXPECT_EQ(editor()->cursorPosition(), 2);
    // At the end of the text, Right still leaves an F2-started editor open.
    QTest::keyClick(editor(), Qt::Key_Right);
    EXPECT_NE(editor(), nullptr);
}

TEST_F(InPlaceEditTest, ATypedStartEndsOnAnArrowAndOpensTheNextCell) {
    makeEditing();
    QTest::keyClick(grid, 'q');
    ASSERT_TRUE(waitForEditorText(QStringLiteral("q")));
    // In a typed start an arrow ends the edit as kEditEndRight, stores "q", moves focus to (2,3)
    // and opens a new editor there.
    QTest::keyClick(editor(), Qt::Key_Right);
    ASSERT_EQ(recording->endings.size(), 1u);
    EXPECT_EQ(recording->endings[0].endKey, kEditEndRight);
    EXPECT_EQ(grid->GetItemText(2, 2), u"q");
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 3));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->GetColumn(), 3);
    EXPECT_EQ(editor()->selectedText(), u"ab") << "a key-opened editor selects its text";
    // Shift+Tab is replayed with its Shift.
    QTest::keyClick(editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(recording->endings.back().endKey, kEditEndTab);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 2));
}

TEST_F(InPlaceEditTest, TabAtTheLastCellLeavesTheGridWithoutReopening) {
    makeEditing();
    // Gives Tab a widget to move to once it leaves the grid.
    auto* next = new QLineEdit(&owner);
    next->setGeometry(0, 280, 50, 20);
    next->show();
    // (5,3) is the last row and column that makeEditing fills.
    grid->SetFocusCell(5, 3);
    grid->setFocus();
    QTest::keyClick(grid, 'e');
    ASSERT_TRUE(waitForEditorText(QStringLiteral("e")));
    QTest::keyClick(editor(), Qt::Key_Tab);
    EXPECT_EQ(grid->GetItemText(5, 3), u"e");
    EXPECT_EQ(recording->endings.back().endKey, kEditEndTab);
    // Focus on the next control is polled rather than checked at once.
    EXPECT_TRUE(waitInEventLoop([&] { return next->hasFocus(); }, 2000));
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(recording->endings.size(), 1u) << "no editor reopened behind the next control";
}

TEST_F(InPlaceEditTest, EscapeAndAFocusLossEndWithoutMarking) {
    makeEditing();
    // Cleared so only this test's notifications are counted.
    owner.notifications.clear();
    QTest::keyClick(grid, 'z');
    ASSERT_TRUE(waitForEditorText(QStringLiteral("z")));
    QTest::keyClick(editor(), Qt::Key_Escape);
    ASSERT_EQ(recording->endings.size(), 1u);
    EXPECT_EQ(recording->endings[0].endKey, kEditEndEscape);
    // An escaped ending carries the cell's old text "ab", not the typed "z".
    EXPECT_EQ(recording->endings[0].text, u"ab");
    EXPECT_EQ(grid->GetItemText(2, 2), u"ab");
    EXPECT_FALSE(grid->GetModified());
    EXPECT_TRUE(owner.codes(GVN_ENDLABELEDIT).empty());

    auto* elsewhere = new QLineEdit(&owner);
    elsewhere->setGeometry(0, 280, 50, 20);
    elsewhere->show();
    QTest::keyClick(grid, 'k');
    ASSERT_TRUE(waitForEditorText(QStringLiteral("k")));
    // Focus taken by another widget ends the edit as kEditEndFocusLost, yet unlike Escape the
    // typed "k" is stored.
    elsewhere->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(recording->endings.size(), 2u);
    EXPECT_EQ(recording->endings[1].endKey, kEditEndFocusLost);
    EXPECT_EQ(grid->GetItemText(2, 2), u"k");
}

TEST_F(InPlaceEditTest, OwnerVetoesOpenNothingOrRestoreQuietly) {
    makeEditing();
    // Set first so the test can check that a refused end keeps it.
    grid->SetSortColumn(2);
    // A reply of -1 refuses the start; the later 0 lets the editor open.
    owner.reply = -1;
    QTest::keyClick(grid, 'v');
    // Lets any posted start run before checking that no editor exists.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(owner.codes(GVN_BEGINLABELEDIT).size(), 1u);

    owner.reply = 0;
    QTest::keyClick(grid, 'v');
    ASSERT_TRUE(waitForEditorText(QStringLiteral("v")));
    // The refusal now applies only to the end notification, so the text reverts to "ab" with no
    // modified mark.
    owner.reply = -1;
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(owner.codes(GVN_ENDLABELEDIT).size(), 1u);
    EXPECT_EQ(grid->GetItemText(2, 2), u"ab");
    EXPECT_FALSE(grid->GetModified(2, 2));
    EXPECT_FALSE(grid->GetModified());
    EXPECT_EQ(grid->GetSortColumn(), 2) << "a refused edit keeps the sort";
}

TEST_F(InPlaceEditTest, GrowthStopsAtTheViewportsEdge) {
    // A narrower grid makes the long text overrun the viewport.
    makeEditing(QSize(300, 200));
    grid->SetFocusCell(2, 3);
    QTest::keyClick(grid, 'w');
    ASSERT_TRUE(waitForEditorText(QStringLiteral("w")));
    const int startWidth = editor()->width();
    QTest::keyClicks(editor(), QStringLiteral("a very long text that cannot fit anywhere at all"));
    EXPECT_GT(editor()->width(), startWidth);
    // Growth is clamped so the editor's right edge lands exactly on the viewport's.
    EXPECT_EQ(editor()->geometry().right(), grid->viewport()->rect().right());
}

TEST_F(InPlaceEditTest, AltCharactersAreSwallowedAndAltGrOnesTyped) {
    makeEditing();
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(waitForEditorText(QStringLiteral("ab")));
    // Alt+F alone is dropped, leaving "ab".
    QTest::keyClick(editor(), Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(editor()->text(), u"ab");
    // A key with both GroupSwitchModifier and Alt and the text "@" must still be inserted.
    QKeyEvent altGr(QEvent::KeyPress, Qt::Key_unknown, Qt::GroupSwitchModifier | Qt::AltModifier,
                    QStringLiteral("@"));
    QApplication::sendEvent(editor(), &altGr);
    EXPECT_EQ(editor()->text(), u"ab@");
}

}  // namespace
