#pragma once

// The World View file: loading the tree from a local file or an http, https
// or ftp address, saving it (always to a local file, atomically), restoring
// the last World View at start-up, the question about unsaved changes at
// exit, and the options page's list of recent World Views.
//
// The current World View is the preference "ZWV"; each address used before
// has a key "ZWV:" followed by the address. Anything from the first "|" of an
// address on is ignored. UI thread only.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class CMyTree;
class CPreferences;
class QComboBox;
class QTreeWidgetItem;

// What the World View file needs of the windows and the application around
// it: its boxes and save dialog, the main frame's new World View mark, the
// restoring flag, the automatic login, the remembered locator and the data
// grid's columns.
class CWorldViewSite {
public:
    virtual ~CWorldViewSite() = default;

    // Shows the text in a warning box.
    virtual void WarningBox(const QString& text) = 0;
    // Asks the question with Yes and No; true for Yes.
    virtual bool AskYesNo(const QString& text) = 0;
    // The save-file dialog, starting at the path; false when cancelled.
    virtual bool PromptForSavePath(QString& path) = 0;
    // The main frame's mark of a new World View that has no file.
    virtual bool IsNewWorldViewUnsaved() = 0;
    // Clears that mark once the World View has its file.
    virtual void ClearNewWorldViewUnsaved() = 0;
    // Sets that mark on a World View that has no file to save to: one read
    // from a pipe.
    virtual void MarkNewWorldViewUnsaved() = 0;
    // Lets the windows handle their pending events.
    virtual void PumpMessages() = 0;
    // The application's restoring flag, set while the World View is restored.
    virtual void SetRestoring(bool restoring) = 0;
    // Logs in to the server entry selected at start-up ("AutoLogin").
    virtual void AutoLogin(CMyTree& tree, QTreeWidgetItem* server) = 0;
    // Runs the remembered locator ("CurrentCurl").
    virtual void DispatchCurl(const QString& curl) = 0;
    // Stores the column settings of a shown data grid.
    virtual void SaveColumnPrefs() = 0;
};

// Saves the tree to the file as a World View file, replacing it atomically;
// false when it could not be written. The text goes out as it is made: a
// large World View is never held whole.
bool WriteWorldView(const CMyTree& tree, const QString& path);

class CWorldViewFile {
public:
    // The password sent with the anonymous user name for ftp World Views.
    static constexpr QStringView kAnonymousPassword = u"quillex@localhost";
    // The longest World View a server may send: a thousand times the file of
    // a large network, and far short of what would strain the program.
    static constexpr qint64 kMaxFetchedBytes = 64 * 1024 * 1024;

    // What the caller of a load does once the World View is in: told at
    // the end of the tree's fill (CMyTree::WhenIn).
    using WhenIn = std::function<void()>;
    // What it does once the load is refused, with the reason in
    // GetErrorText(): told where that is known, at the end of the fill that
    // refused it when there was one, before anything run in the loop the
    // fill ended in (another World View opened there). Never for a load
    // that was stopped, or that gave way to a World View that went in while
    // it waited.
    using WhenRefused = std::function<void()>;

    CWorldViewFile(CPreferences& preferences, CMyTree& tree);

    // Installs the site that saves, restores, opens and the exit question go
    // through; null removes it. Any of those without a site ends the program.
    void SetSite(CWorldViewSite* site);

    // Reads the World View at the address into a tree of its own and puts it
    // in place of the current one only when it was read whole, then tells
    // `whenIn`. 1 on success; 0 otherwise, with the tree and its changed
    // mark untouched and the reason in GetErrorText(), after `whenRefused`
    // unless it was stopped. A World View is read, and a server's
    // downloads, while the window goes on, until the global cancel flag
    // (Stop, the exit) rises or a save or the exit ends its fill.
    int LoadWorldView(const QString& address, const WhenIn& whenIn = {},
                      const WhenRefused& whenRefused = {});
    // The same for a World View read from the address already (a pipe is
    // read once): its bytes, UTF-8 or else Latin-1.
    int LoadWorldViewBytes(const QString& address, QByteArray bytes, const WhenIn& whenIn = {},
                           const WhenRefused& whenRefused = {});
    // Writes the World View to the current address when that is a local file,
    // else to the default path; asks for the path when `ask` is set or the
    // World View has no file. 1 when written; 0 when cancelled or failed
    // (failure is shown in a warning box and the file stays as it was).
    int SaveWorldView(bool ask);
    // Start-up: loads the current World View, else (unless its download was
    // stopped) the first recent one that loads, and selects the remembered
    // server or the root. A pipe an older version kept among them is read
    // this once and leaves the settings. 1 when loaded.
    int RestoreWorldView();
    // Loads the World View at the address, makes it the current one and
    // selects as a restore does. 1 when loaded; else 0 after a warning box
    // with the reason, unless the download was stopped.
    int OpenWorldView(const QString& address);
    // The same for a World View read from the address already.
    int OpenWorldViewBytes(const QString& address, QByteArray bytes);
    // Makes the address of the World View just loaded the current one. One
    // read once (a pipe) never is: it has no file to save to, so saving it
    // asks where, as for a new World View, rather than write over the World
    // View current before.
    void MakeCurrent(const QString& address);
    // Exit: offers to save unsaved changes, stores the grid columns and the
    // preferences. Returns 1.
    int SaveOnExit();
    // The first step of SaveOnExit: when the World View has unsaved changes,
    // asks whether to save them and does. 1 when it was written.
    int AskToSaveChanges();
    // Exit with nobody to ask (a termination signal): unsaved changes are
    // written, without a question, to the recovery file beside the World
    // View, never over it; the World View's file and the preferences stay as
    // they are. 1 when written, 0 without changes or on failure (logged).
    int KeepChangesForRecovery();
    // "<World View's name>-recovered.zwv" in the World View's folder; the
    // default World View's beside it when the World View is no local file
    // or has none (a new one, one read from a pipe).
    QString RecoveryPath() const;
    // Fills the combo with the recent World Views (local files only when they
    // exist), selects the current one and ends with the browse entry. The
    // result is the number of recent entries.
    int FillWorldViewCombo(QComboBox& combo);

    const QString& GetErrorText() const { return m_errorText; }
    // Whether the last load failed because its read or download was
    // stopped (Stop, the program's exit), or gave way to a World View that
    // went in while it waited.
    bool WasStopped() const { return m_stopped; }

private:
    // One load's follow-ups, the count of World Views in when it began, and
    // whether its refusal was settled.
    struct LoadEnd {
        WhenIn whenIn;
        WhenRefused whenRefused;
        quint64 worldViewsIn = 0;
        bool settled = false;
    };
    LoadEnd beginLoad(const WhenIn& whenIn, const WhenRefused& whenRefused);
    // Reads the World View at the address into the tree; false, with the
    // error text set, when it could not.
    bool readWorldView(const QString& address, LoadEnd& end);
    // The World View the address holds, as UTF-8 bytes.
    bool readAddress(const QString& address, QByteArray& content);
    // Puts the World View the UTF-8 bytes hold in place of the current one;
    // false, with the error text set, when they hold none.
    bool takeContent(const QString& address, QByteArray content, LoadEnd& end);
    // Whether the tree took the World View (its Replace result); a fill
    // ended before its end counts as stopped.
    bool tookWorldView(int replaced, const QString& address, LoadEnd& end);
    // The end of a fill that did not go in: why, and the load's refusal.
    void fillNotIn(const QString& address, LoadEnd& end);
    // The end of a load: 1 when read; else its refusal settled.
    int loaded(bool read, LoadEnd& end);
    // Settles the refusal once: logs why, whether it was stopped, and tells
    // `whenRefused` unless it was.
    void refused(LoadEnd& end);
    // Loads with `load`, makes the address the current World View and
    // selects as a restore does once the World View is in; a failure not
    // stopped is shown in a box.
    using Load = std::function<int(const WhenIn& whenIn, const WhenRefused& whenRefused)>;
    int openWorldView(const QString& address, const Load& load);
    // At start-up: loads the address and, once in, settles it, made the
    // current one when `makeCurrent`.
    int restoreFrom(const QString& address, bool makeCurrent);
    // The addresses of the recent World Views, in the settings' order.
    QStringList recentAddresses() const;
    // False, with the error text of a World View the tree did not take.
    bool notRead(const QString& address);
    // What a World View that could not be read says, with the reason.
    static QString notReadText(const QString& address, const QString& reason);
    // Why a text that is no World View is not one: the parser's reason and
    // line for a damaged file, with what to check.
    static QString notWorldViewReason(const QString& content);
    // Once a World View is in: the address made current when `makeCurrent`
    // (one read once never is, and saving it asks where), the remembered
    // server or the root selected, the automatic login and the remembered
    // locator.
    void settleLoadedWorldView(const QString& address, bool makeCurrent);
    QString savePath() const;
    // The declaration and the tree, written atomically, once a World View
    // fill under way was ended; false (the file as it was) without a root
    // or when the file cannot be written.
    bool writeTree(const QString& path);
    CWorldViewSite& site() const;

    CPreferences& m_preferences;
    CMyTree& m_tree;
    CWorldViewSite* m_site = nullptr;
    QString m_errorText;
    bool m_stopped = false;
};
