/*
 * Opens Tools > Options through the frame's command and through the chooser site, then checks
 * which page the dialog shows and what it holds. ModalCloser runs its handler on the next modal
 * dialog of the given type, so the test can read or drive that dialog while it is up; seen records
 * whether one came. ResetLastPageShown is called before each opening, so the page comes from the
 * stored preference or from the caller and not from an earlier test.
 */
#include "app/appchoosersite.h"
#include "app/appfixture.h"
#include "app/theappservices.h"
#include "dialogs/optionsdialog.h"
#include "dialogs/optionspanel1.h"
#include "dialogs/optionspanel5.h"
#include "frame/mainframe.h"
#include "settings/preferences.h"
#include "support/modalcloser.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class OptionsCommandTest : public AppFixture {};

TEST_F(OptionsCommandTest, ToolsOptionsOpensTheStoredPageOverTheCurrentWorldView) {
    const QString worldView = writeFile(
        QStringLiteral("views/lab.zwv"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tree>\n  <root label='World View'>\n"
        "    <folder label='Lab'>\n    </folder>\n  </root>\n</tree>\n");
    // The settings file under the test's home names that World View and stores page 2 as
    // OptionsList; newApp builds an app that starts after this file exists.
    writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"),
              "ZWV=" + worldView.toUtf8() + "\nOptionsList=2\n");
    newApp();
    ASSERT_TRUE(app->InitInstance({}));
    COptionsDialog::ResetLastPageShown();
    QString shownAddress;
    int shownPage = -1;
    ModalCloser<COptionsDialog> closer([&](COptionsDialog& dialog) {
        shownPage = dialog.CurrentPage();
        shownAddress = dialog.WorldViewPage().AddressCombo().currentText();
    });
    EXPECT_TRUE(app->MainFrame()->OnCommand(CTheAppServices::kOptionsCommand));
    EXPECT_TRUE(closer.seen);
    EXPECT_EQ(shownPage, 2);
    // The address box holds the full path of the World View in use.
    EXPECT_EQ(shownAddress, worldView);
    EXPECT_EQ(app->Prefs().GetString(QStringLiteral("ZWV")), worldView);
}

TEST_F(OptionsCommandTest, TheChoosersOpenTheAdvancedPage) {
    ASSERT_TRUE(app->InitInstance({}));
    COptionsDialog::ResetLastPageShown();
    int shownPage = -1;
    ModalCloser<COptionsDialog> closer(
        [&](COptionsDialog& dialog) { shownPage = dialog.CurrentPage(); });
    CAppChooserSite site(*app);
    // The chooser's advanced page id must land on the dialog's kAdvancedPage.
    site.ShowOptionsDialog(CChooserSite::kAdvancedOptionsPage);
    EXPECT_TRUE(closer.seen);
    EXPECT_EQ(shownPage, COptionsDialog::kAdvancedPage);
}

// The editor's Open is the desktop's file dialog in the mode that takes only
// a file that exists: a typed name of none is refused there, and the pack
// in use stays.
TEST_F(OptionsCommandTest, TheLanguagePackEditorOpensOnlyAPackThatExists) {
    const QString inUse = writeFile(QStringLiteral("packs/in-use.lang"), {});
    const QString other = writeFile(QStringLiteral("packs/other.lang"), {});
    // This path is never written, so the file dialog must refuse it.
    const QString missing = root() + QStringLiteral("/packs/missing.lang");
    ASSERT_TRUE(app->InitInstance({}));
    app->Prefs().SetString(QStringLiteral("LanguagePack"), inUse);
    COptionsDialog::ResetLastPageShown();
    // Types the name into the next file dialog's name field, as a user does,
    // and accepts it; whether the dialog refused it with its warning. The
    // field is filled itself: selectFile() leaves a focused field as it was.
    const auto answerOpen = [](COptionsPanel5& editor, const QString& name) {
        bool refused = false;
        ModalCloser<QFileDialog> prompt([&](QFileDialog& files) {
            EXPECT_EQ(files.fileMode(), QFileDialog::ExistingFile);
            // A warning box raised while accept runs is caught here; a refusal means the warning
            // came and the file dialog is still up.
            const ModalCloser<QMessageBox> warning;
            auto* nameField = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameField, nullptr);
            nameField->setText(name);
            QMetaObject::invokeMethod(&files, "accept");
            refused = warning.seen && files.isVisible();
        });
        QTest::mouseClick(&editor.OpenButton(), Qt::LeftButton);
        EXPECT_TRUE(prompt.seen);
        return refused;
    };
    QStringList packs;
    ModalCloser<COptionsDialog> options([&](COptionsDialog& dialog) {
        // The editor page is one of the hidden pages, so they are shown before switching to it.
        dialog.ToggleHiddenPages();
        dialog.SwitchPage(COptionsDialog::kEditorPage);
        COptionsPanel5& editor = dialog.EditorPage();
        EXPECT_TRUE(answerOpen(editor, missing));
        packs << app->Prefs().GetString(QStringLiteral("LanguagePack")) << editor.FileEdit().text();
        EXPECT_FALSE(answerOpen(editor, other));
        packs << app->Prefs().GetString(QStringLiteral("LanguagePack")) << editor.FileEdit().text();
    });
    EXPECT_TRUE(app->MainFrame()->OnCommand(CTheAppServices::kOptionsCommand));
    EXPECT_TRUE(options.seen);
    // The refused name leaves both the preference and the field at inUse; accepting other then
    // changes both, hence inUse, inUse, other, other.
    EXPECT_EQ(packs, QStringList({inUse, inUse, other, other}));
}

}  // namespace
