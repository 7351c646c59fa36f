/*
 * Sets up the shared world of the options tests. SetUp restores the preferences and loads the
 * built-in language pack. It then builds a RecordingOptionsSite over them, attaches the site's
 * tree to its control, writes and loads Main.zwv as the main World View, saves the store to disk
 * and resets the dialog's last page shown. The site sends World View loads and saves to a
 * CWorldViewFile over its own tree. It records calls, boxes, status texts and file prompts in
 * string lists, answers yes/no from answerYes and counts error boxes in cancelFlag, which the
 * progress site shares by reference.
 */
#pragma once

// An options dialog over a store in a temporary home, with a main World View
// of its own (loaded from Main.zwv) and a site that records boxes, status
// texts and progress and answers file dialogs from a script.

#include "dialogs/optionsdialog.h"
#include "dialogs/optionssite.h"
#include "dialogs/progressbarsite.h"
#include "settings/langpack.h"
#include "settings/preferencesfixture.h"
#include "support/recordingwireservices.h"
#include "support/recordingworldviewsite.h"
#include "tree/mytree.h"
#include "tree/worldviewfile.h"
#include "ui/popupmessages.h"

#include <QCoreApplication>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>

// Its single folder "Main Lab" is what mainFolder reports while the main World View is loaded.
inline const QByteArray kMainWorldView =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<tree>\n"
    "  <root label='World View'>\n"
    "    <folder label='Main Lab'>\n"
    "    </folder>\n"
    "  </root>\n"
    "</tree>\n";

// Its folder "Field Office" tells a loaded address apart from Main.zwv.
inline const QByteArray kOtherWorldView =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<tree>\n"
    "  <root label='World View'>\n"
    "    <folder label='Field Office'>\n"
    "    </folder>\n"
    "  </root>\n"
    "</tree>\n";

// The program around the editor's progress dialog: the cancel flag, and
// the events that run while it steps.
class RecordingProgressSite : public CProgressBarSite {
public:
    // The flag is held by reference, so the progress site and the options site's CancelFlag both
    // see one count.
    explicit RecordingProgressSite(int& cancelFlag) : m_cancelFlag(cancelFlag) {}
    void ClearCancelFlag() override { m_cancelFlag = 0; }
    void AddToCancelFlag() override { ++m_cancelFlag; }
    // Processing events here lets timers and queued signals run while the progress steps.
    void PumpMessages(bool) override { QCoreApplication::processEvents(); }
    bool IsAbortedThread() const override { return false; }
    void ErrorBox(const QString& text) override { errorBoxes << text; }
    // A fixed clock, so no time-based behaviour advances on its own.
    qint64 Now() const override { return 1000; }
    QWidget* MainWindow() const override { return nullptr; }
    CKillTarget ResolveOnSelectedServer(const QString&) override { return {}; }
    bool ShowProgressOnUIThread() override { return false; }
    bool HideProgressOnUIThread() override { return false; }

    QStringList errorBoxes;

private:
    int& m_cancelFlag;
};

class RecordingOptionsSite : public COptionsSite {
public:
    RecordingOptionsSite(CPreferences& prefs, CLangPack& pack) : prefs(prefs), pack(pack) {
        mainFile.SetSite(&mainViewSite);
    }

    CPreferences& Prefs() override { return prefs; }
    CLangPack& LangPack() override { return pack; }
    bool IsWorldViewModified() override { return mainTree.IsModified(); }
    bool SaveWorldView() override {
        calls << QStringLiteral("save world view");
        // A nonzero result from the file counts as success.
        return mainFile.SaveWorldView(false) != 0;
    }
    bool LoadWorldView(const QString& address, const std::function<void()>& whenIn) override {
        calls << QStringLiteral("load ") + address;
        // whenIn is passed through unchanged, and the address is recorded before the load runs.
        return mainFile.LoadWorldView(address, whenIn) != 0;
    }
    bool IsSmartTreeFolderSelected() override { return smartTreeSelected; }
    bool RebuildRightHandSide() override {
        calls << QStringLiteral("rebuild");
        return true;
    }
    bool IsChunkNavigatorShown() override { return navigatorShown; }
    void Refresh() override { calls << QStringLiteral("refresh"); }
    void SetStatusText(const QString& text) override { statusTexts << text; }
    int MessageBox(const QString& text, int type) override {
        boxes << text;
        // Each error box adds one to cancelFlag, which CancelFlag and the progress site then
        // report.
        if (type == kPopupError) {
            ++cancelFlag;
        }
        if (type == kPopupYesNo) {
            return answerYes ? kAnswerYes : kAnswerNo;
        }
        return kAnswerOk;
    }
    int CancelFlag() override { return cancelFlag; }
    // Records "open", "open existing" or "save" and the initial name.
    bool PromptForFile(bool open, QString& path, const QString& initialName, const QString&,
                       const QString&, QWidget*, const QString& title, OpenNames names) override {
        const char* kind = !open                               ? "save"
                           : names == OpenNames::kExistingFile ? "open existing"
                                                               : "open";
        prompts << QStringLiteral("%1 %2").arg(kind, initialName);
        promptTitles << title;
        // With no chosenFile the prompt counts as cancelled and path is left untouched.
        if (!chosenFile) {
            return false;
        }
        path = *chosenFile;
        return true;
    }
    CProgressBarSite& ProgressSite() override { return progressSite; }

    CPreferences& prefs;
    CLangPack& pack;
    QTreeWidget mainControl;
    CMyTree mainTree;
    // The main World View's save never asks: it always has its file.
    RecordingWorldViewSite mainViewSite;
    // Members initialise in declaration order, so prefs and mainTree already exist here. The site
    // pointer is set later, in the constructor body.
    CWorldViewFile mainFile{prefs, mainTree};
    QStringList boxes;
    QStringList statusTexts;
    QStringList calls;
    QStringList prompts;
    QStringList promptTitles;
    std::optional<QString> chosenFile;
    bool answerYes = false;
    bool smartTreeSelected = false;
    bool navigatorShown = false;
    int cancelFlag = 0;
    // Declared after cancelFlag, so the referenced int is constructed first.
    RecordingProgressSite progressSite{cancelFlag};
};

class OptionsFixture : public PreferencesFixture {
protected:
    void SetUp() override {
        PreferencesFixture::SetUp();
        // The pages read and write thousands of entries; these tests read no log lines.
        writeFile(QStringLiteral("Quillex.dbg"), "1");
        kDebugLevel(1);
        prefs.RestorePrefs();
        pack.LoadBuiltIn();
        optionsSite = std::make_unique<RecordingOptionsSite>(prefs, pack);
        optionsSite->mainTree.AttachTreeCtrl(&optionsSite->mainControl);
        mainPath = writeFile(QStringLiteral(".config/Zorvic/QVX/Main.zwv"), kMainWorldView);
        // The main file becomes the current World View before it loads. SavePrefs then puts
        // ZWV=mainPath on disk before any test runs.
        prefs.SetCurrentWorldView(mainPath, std::nullopt, std::nullopt);
        ASSERT_EQ(optionsSite->mainFile.LoadWorldView(mainPath), 1);
        prefs.SavePrefs(1);
        // The last page shown outlives each dialog object, so it is reset for every test.
        COptionsDialog::ResetLastPageShown();
    }
    void TearDown() override {
        // The dialog holds a reference to the site, so it is destroyed first.
        dialog.reset();
        optionsSite.reset();
        PreferencesFixture::TearDown();
    }

    COptionsDialog& open(int startPage = COptionsDialog::kStoredPage) {
        // Any earlier dialog is destroyed here. OnInitDialog fills the pages before the dialog is
        // shown.
        dialog = std::make_unique<COptionsDialog>(*optionsSite, nullptr, startPage);
        dialog->OnInitDialog();
        dialog->show();
        return *dialog;
    }

    // The main tree's first folder label: which World View it shows.
    QString mainFolder() const {
        QTreeWidgetItem* root = optionsSite->mainTree.GetRootItem();
        // An empty string means no root, or a root without folders.
        return root != nullptr && root->childCount() > 0 ? root->child(0)->text(0) : QString();
    }

    RecordingWireServices services;
    CLangPack pack;
    std::unique_ptr<RecordingOptionsSite> optionsSite;
    std::unique_ptr<COptionsDialog> dialog;
    QString mainPath;
};
