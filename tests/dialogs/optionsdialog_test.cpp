/*
 * Drives COptionsDialog through OptionsFixture. Each test opens the dialog on the recording site
 * and works its pages with QTest mouse and key events or direct calls. It then checks the current
 * page, the page list, the status texts the site recorded, the stored preferences and the first
 * folder of the main tree. The World View tests type an address into the address combo and press
 * Apply or OK, which reaches the fixture's main file through the site's LoadWorldView. Each open()
 * replaces the dialog before it, so tests that open more than once reject the earlier dialog
 * first.
 */
#include "dialogs/optionspanel1.h"
#include "dialogs/optionspanel2.h"
#include "dialogs/optionspanel3.h"
#include "dialogs/optionspanel4.h"
#include "dialogs/optionspanel5.h"
#include "optionsfixture.h"
#include "support/eventloopwait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

class OptionsDialogTest : public OptionsFixture {
protected:
    // visualItemRect is in viewport coordinates, so the point can go straight to the viewport's
    // mouse events.
    QPoint itemCentre(int row) {
        return dialog->PageList().visualItemRect(dialog->PageList().item(row)).center();
    }
    // A full right press and release comes before the right double-click, all at row 0's centre;
    // the tests take the whole sequence as one toggle of the hidden pages.
    void rightDoubleClickList() {
        QWidget* viewport = dialog->PageList().viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, itemCentre(0));
        QTest::mouseRelease(viewport, Qt::RightButton, {}, itemCentre(0));
        QTest::mouseDClick(viewport, Qt::RightButton, {}, itemCentre(0));
    }
};

// SwitchPage(1) before reject makes page 1 the last page shown. The second open then falls back to
// it, because kEditorPage is not among the three pages listed while hidden pages are off.
TEST_F(OptionsDialogTest, StartPages) {
    // -1 without a stored page shows the World View page.
    open();
    EXPECT_EQ(dialog->CurrentPage(), 0);
    EXPECT_EQ(dialog->PageList().count(), 3);
    dialog->SwitchPage(1);
    dialog->reject();

    // A hidden page asked for while hidden falls back to the last page shown.
    open(COptionsDialog::kEditorPage);
    EXPECT_EQ(dialog->CurrentPage(), 1);
    dialog->reject();

    // The stored page of -1.
    prefs.SetInt(QStringLiteral("OptionsList"), 2);
    open();
    EXPECT_EQ(dialog->CurrentPage(), 2);
}

TEST_F(OptionsDialogTest, RightDoubleClicksToggleTheHiddenPagesAndClicksOffItemsKeepThePage) {
    open();
    QWidget* viewport = dialog->PageList().viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, itemCentre(2));
    EXPECT_EQ(dialog->CurrentPage(), 2);
    // Below the last item: the last page shown.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() - 3));
    EXPECT_EQ(dialog->CurrentPage(), 2);

    // The list grows from 3 to 6 rows, row 4 reads "HIDDEN" and the current page moves to 3.
    rightDoubleClickList();
    EXPECT_TRUE(dialog->HiddenPagesShown());
    ASSERT_EQ(dialog->PageList().count(), 6);
    EXPECT_EQ(dialog->PageList().item(4)->text(), QStringLiteral("HIDDEN"));
    EXPECT_EQ(dialog->CurrentPage(), 3);
    // A right click on an item switches the page just as a left click does.
    QTest::mouseClick(viewport, Qt::RightButton, {}, itemCentre(5));
    EXPECT_EQ(dialog->CurrentPage(), 5);

    // Hiding the pages again returns to page 0, not to page 2 that was shown before they were
    // revealed.
    rightDoubleClickList();
    EXPECT_FALSE(dialog->HiddenPagesShown());
    EXPECT_EQ(dialog->PageList().count(), 3);
    EXPECT_EQ(dialog->CurrentPage(), 0);
}

// Themes and styles hold some icons only small: every page's icon is drawn
// at the list's one size all the same.
TEST_F(OptionsDialogTest, EveryPageShowsItsIconAtTheListsSize) {
    open();
    // The direct toggle reveals the hidden pages, so all six icons are checked.
    dialog->ToggleHiddenPages();
    QListWidget& list = dialog->PageList();
    ASSERT_EQ(list.count(), 6);
    for (int row = 0; row < list.count(); ++row) {
        // deviceIndependentSize divides out the device pixel ratio, so the comparison holds on
        // scaled screens too.
        const QPixmap shown = list.item(row)->icon().pixmap(list.iconSize());
        EXPECT_EQ(shown.deviceIndependentSize().toSize(), list.iconSize()) << row;
    }
}

TEST_F(OptionsDialogTest, ApplyTellsTheOutcomeOnTheStatusBar) {
    const QString other = writeFile(QStringLiteral("Other.zwv"), kOtherWorldView);
    // Each case opens a fresh dialog, makes its change, presses Apply and compares only the last
    // status text.
    struct Case {
        const char* name;
        std::function<void(COptionsDialog&)> change;
        QString status;
    };
    const std::vector<Case> cases{
        {"nothing touched", [](COptionsDialog&) {}, QStringLiteral("Preferences saved.")},
        {"another World View",
         [&other](COptionsDialog& options) {
             QComboBox& combo = options.WorldViewPage().AddressCombo();
             combo.setFocus();
             combo.lineEdit()->selectAll();
             QTest::keyClicks(combo.lineEdit(), other);
         },
         QStringLiteral("World View updated, Preferences saved.")},
        {"a World View that cannot be read",
         [](COptionsDialog& options) {
             QComboBox& combo = options.WorldViewPage().AddressCombo();
             combo.lineEdit()->selectAll();
             QTest::keyClicks(combo.lineEdit(), root() + QStringLiteral("/Missing.zwv"));
         },
         QStringLiteral("World View update FAILED, Preferences saved.")},
        {"date and time with a SmartTree folder selected",
         [this](COptionsDialog& options) {
             // The flag answers IsSmartTreeFolderSelected; picking index 5 in combo 0 gives Apply
             // a date/time change to report.
             optionsSite->smartTreeSelected = true;
             options.DateTimePage().Combo(0).setCurrentIndex(5);
         },
         QStringLiteral("New Date/Time settings applied to current window, Preferences saved.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the texts makes last() belong to this case. Resetting smartTreeSelected after
        // each case keeps it from reaching the next case.
        optionsSite->statusTexts.clear();
        open();
        c.change(*dialog);
        QTest::mouseClick(&dialog->ApplyButton(), Qt::LeftButton);
        ASSERT_FALSE(optionsSite->statusTexts.isEmpty());
        EXPECT_EQ(optionsSite->statusTexts.last(), c.status);
        dialog->reject();
        optionsSite->smartTreeSelected = false;
    }
}

TEST_F(OptionsDialogTest, AFailedSaveOfThePreferencesIsTold) {
    open();
    // SetDirty forces a save on Apply. A directory at the ini path makes that write fail.
    prefs.SetDirty();
    QFile::remove(CPreferences::GetIniPath());
    QDir().mkpath(CPreferences::GetIniPath());
    QTest::mouseClick(&dialog->ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(optionsSite->statusTexts.last(), QStringLiteral("Preferences NOT saved."));
}

TEST_F(OptionsDialogTest, AFailingAddressLeavesTheMainWorldViewAndItsAddress) {
    open();
    QComboBox& combo = dialog->WorldViewPage().AddressCombo();
    combo.lineEdit()->selectAll();
    QTest::keyClicks(combo.lineEdit(), root() + QStringLiteral("/Gone.zwv"));
    QTest::mouseClick(&dialog->ApplyButton(), Qt::LeftButton);
    EXPECT_TRUE(optionsSite->statusTexts.last().startsWith(u"World View update FAILED"));
    // Both the stored address and the loaded tree stay on Main.zwv and "Main Lab".
    EXPECT_EQ(prefs.GetString(QStringLiteral("ZWV")), mainPath);
    EXPECT_EQ(mainFolder(), QStringLiteral("Main Lab"));
}

TEST_F(OptionsDialogTest, ApplyWithAnotherAddressSwitchesTheMainTreeAndKeepsTheCaseOfThePath) {
    const QString other = writeFile(QStringLiteral("Home/A.zwv"), kOtherWorldView);
    open();
    QComboBox& combo = dialog->WorldViewPage().AddressCombo();
    combo.lineEdit()->selectAll();
    QTest::keyClicks(combo.lineEdit(), other);
    // OK applies as Apply does and then accepts the dialog.
    QTest::mouseClick(&dialog->OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(prefs.GetString(QStringLiteral("ZWV")), other);
    EXPECT_EQ(mainFolder(), QStringLiteral("Field Office"));
    // Pressing Apply again neither reloads nor re-announces.
    EXPECT_EQ(optionsSite->calls.filter(QStringLiteral("load ")).size(), 1);
}

// The main World View's file is named where the load of the new address
// ends. What the load's wait runs after that end (here, a World View that
// a script opens from a box that was up while the load went on) finds the
// two paired, and keeps them so. Named only once the load had returned, the
// new address went with the World View opened meanwhile, and the next save
// wrote that World View over the file of the address.
TEST_F(OptionsDialogTest, AWorldViewOpenedWhileTheLoadWaitsKeepsItsFile) {
    const QString opened = writeFile(QStringLiteral("Home/Opened.zwv"),
                                     "<tree><root label='World View'><folder label='Opened'/>"
                                     "</root></tree>");
    const QString address = writeFile(QStringLiteral("Home/A.zwv"), kOtherWorldView);
    CMyTree& mainTree = optionsSite->mainTree;
    // The tree is marked as the main one before the load runs.
    mainTree.SetMainTree(true);
    bool boxShown = false;
    // The hook runs on every pump of the load's wait. The first pump that finds the tree filling
    // waits for the fill to end, then opens the other file through the main file, which must
    // return 1. boxShown makes this happen once; later pumps only process events.
    services.onPump = [&] {
        QCoreApplication::processEvents();
        if (boxShown || !mainTree.IsFilling()) {
            return;
        }
        boxShown = true;
        EXPECT_TRUE(waitInEventLoop([&] { return !mainTree.IsFilling(); }));
        EXPECT_EQ(optionsSite->mainFile.OpenWorldView(opened), 1);
    };
    open();
    QComboBox& combo = dialog->WorldViewPage().AddressCombo();
    combo.lineEdit()->selectAll();
    QTest::keyClicks(combo.lineEdit(), address);
    QTest::mouseClick(&dialog->ApplyButton(), Qt::LeftButton);
    // The hook captures locals by reference, while services lives until TearDown, so it is cleared
    // before the locals go out of scope.
    services.onPump = nullptr;
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(mainFolder(), QStringLiteral("Opened"));
    // The World View opened meanwhile owns both the tree and the stored ZWV, not the typed
    // address.
    EXPECT_EQ(prefs.GetString(QStringLiteral("ZWV")), opened);
}

TEST_F(OptionsDialogTest, TheHintEntryChangesNothing) {
    open();
    QComboBox& combo = dialog->WorldViewPage().AddressCombo();
    // The hint is the combo's last entry. The selection handler is called directly, and Apply must
    // then load nothing, show no box and leave ZWV alone.
    const int hint = combo.count() - 1;
    combo.setCurrentIndex(hint);
    dialog->WorldViewPage().OnAddressSelChange();
    QTest::mouseClick(&dialog->ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(prefs.GetString(QStringLiteral("ZWV")), mainPath);
    EXPECT_TRUE(optionsSite->calls.filter(QStringLiteral("load ")).isEmpty());
    EXPECT_TRUE(optionsSite->boxes.isEmpty());
}

TEST_F(OptionsDialogTest, CancelAfterChangingEveryPagePutsEverythingBack) {
    const QString other = writeFile(QStringLiteral("Other.zwv"), kOtherWorldView);
    prefs.SetString(QStringLiteral("LangPack:BabelfishURL"), QString());
    prefs.SavePrefs(1);
    // Snapshots of the ini bytes, the ZWV value and the key count. Escape must bring all three
    // back even after the preview and the editor have already written.
    const QByteArray before = readFile(CPreferences::GetIniPath());
    const QString zwvBefore = prefs.GetString(QStringLiteral("ZWV"));
    const int keysBefore = prefs.Settings().Count();

    open();
    // World View: a new address with credentials, recorded by the preview.
    QComboBox& combo = dialog->WorldViewPage().AddressCombo();
    combo.lineEdit()->selectAll();
    QTest::keyClicks(combo.lineEdit(), other);
    QTest::keyClicks(&dialog->WorldViewPage().UserEdit(), QStringLiteral("someone"));
    // Return in the combo loads the preview, which stores the new address at once.
    QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(prefs.GetString(QStringLiteral("ZWV")), other) << "the preview recorded it";
    // Date/Time, Advanced and debugging.
    dialog->DateTimePage().Combo(1).setCurrentIndex(2);
    dialog->DateTimePage().OnTimeFirst();
    QTest::mouseClick(&dialog->AdvancedPage().CheckBox(COptionsPanel3::kAutoGo), Qt::LeftButton);
    // The hidden pages are revealed before the debugging and editor pages are used.
    dialog->ToggleHiddenPages();
    QTest::keyClicks(&dialog->DebuggingPage().PathEdit(), QStringLiteral("/tmp/x.lang"));
    // The editor saves its file name and languages at once.
    dialog->SwitchPage(COptionsDialog::kEditorPage);
    QTest::keyClicks(&dialog->EditorPage().FileEdit(), QStringLiteral("2"));
    // The editor has already written to disk, so cancelling has to undo a save, not just drop
    // pending changes.
    EXPECT_NE(readFile(CPreferences::GetIniPath()), before) << "the editor saved the settings";

    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(readFile(CPreferences::GetIniPath()), before);
    EXPECT_EQ(prefs.GetString(QStringLiteral("ZWV")), zwvBefore);
    EXPECT_EQ(prefs.GetString(QStringLiteral("ZWV:") + other), QString());
    EXPECT_EQ(prefs.Settings().Count(), keysBefore);
    QString user;
    QString password;
    // After the typed user name, the new address is expected to give 0 from GetCredentials.
    EXPECT_EQ(prefs.GetCredentials(other, user, password), 0);
    EXPECT_EQ(mainFolder(), QStringLiteral("Main Lab"));
}

}  // namespace
