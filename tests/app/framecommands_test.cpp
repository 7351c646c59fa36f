#include "frame/framecommands.h"
#include "app/appfixture.h"
#include "app/history.h"
#include "frame/browserview.h"
#include "frame/folderlist.h"
#include "frame/mainframe.h"
#include "frame/menubar.h"
#include "frame/myview.h"
#include "frame/qvxrebar.h"
#include "frame/qvxtoolbar.h"
#include "frame/searchtoolbar.h"
#include "frame/statusbar.h"
#include "framework/klog.h"
#include "grid/mygrid.h"
#include "grid/mygridsite.h"
#include "resources/menus.h"
#include "server/mysystem.h"
#include "tree/leftview.h"
#include "tree/myitem.h"
#include "tree/mytree.h"

#include "support/eventloopwait.h"
#include "support/fakevelnixserver.h"
#include "support/urlcatcher.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

class FrameCommandsTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The progress display as the frame sees it, with the World View
        // pane's commands, the preferences panel and the floating browsers
        // recorded.
        services->progressActive = false;
        services->floatingBrowsers = 0;
        services->onPaneCommand = [this](int commandId) { paneCommands << commandId; };
        services->onPreferencesPanel = [this] { ++preferencesPanels; };
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->MainFrame();
        rebuildWorldView();
        boxes.clear();
    }

    // The folder "Net" under the root, holding the server "Srv" (on
    // `serverPort`) with its component "Part"; whatever else the World View
    // holds goes.
    void rebuildWorldView() {
        CMyTree& tree = app->Tree();
        if (tree.GetRootItem() == nullptr) {
            tree.AddRootItem(QStringLiteral("World View"));
        }
        tree.DeleteChildren(tree.GetRootItem());
        folder = tree.AddFolderItem(tree.GetRootItem(), QStringLiteral("Net"));
        CMySystem connection;
        connection.Host = QStringLiteral("127.0.0.1");
        if (serverPort != 0) {
            connection.WebPort = serverPort;
        }
        server = tree.AddSystemItem(folder, QStringLiteral("Srv"), connection);
        component = tree.AddFolderItem(server, QStringLiteral("Part"));
        CMyItem& part = *tree.GetMyItem(component);
        part.ItemType = kKindComponent;
        // With a server to ask, the component shows its grid.
        if (serverPort != 0) {
            part.PanelParts = kPanelGrid;
            part.Parts.Add(QStringLiteral("grid:/cmi/Services?Action=Part"), QStringLiteral(" "));
        }
    }

    bool enabled(int commandId, bool inActionsMenu = true) {
        CCmdUI state;
        frame->UpdateCommandUI(commandId, state, inActionsMenu);
        return state.enabled;
    }
    QString statusText(int indicator) {
        return frame->StatusPanes().PaneText(CStatusBar::PaneOfIndicator(indicator));
    }

    QList<int> paneCommands;
    int preferencesPanels = 0;
    quint16 serverPort = 0;
    CMainFrame* frame = nullptr;
    QTreeWidgetItem* folder = nullptr;
    QTreeWidgetItem* server = nullptr;
    QTreeWidgetItem* component = nullptr;
};

TEST_F(FrameCommandsTest, ItemCommandsFollowTheSelectedKind) {
    CMyTree& tree = app->Tree();
    const struct {
        QTreeWidgetItem* item;
        const char* kind;
        bool newFolder, renameFolder, newServer, renameServer;
    } cases[] = {
        {tree.GetRootItem(), "root", true, false, true, false},
        {folder, "folder", true, true, true, false},
        {server, "server", false, false, true, true},
        {component, "component", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        tree.GetTreeCtrl()->setCurrentItem(c.item);
        EXPECT_EQ(enabled(32823), c.newFolder);
        EXPECT_EQ(enabled(32775), c.renameFolder);
        EXPECT_EQ(enabled(32822), c.newServer);
        EXPECT_EQ(enabled(32779), c.renameServer);
        EXPECT_TRUE(enabled(32779, false)) << "outside the Actions menu always enabled";
    }
    tree.GetTreeCtrl()->setCurrentItem(nullptr);
    EXPECT_FALSE(enabled(32823)) << "nothing selected";
}

// Where the keyboard focus is for a test: nowhere, the World View pane or
// the grid filter field (usable only over a shown grid with rows).
enum class Focus { None, WorldView, FilterField };

class FocusedFrameTest : public FrameCommandsTest {
protected:
    // Wide enough that every bar shows its buttons and the filter field
    // rather than folding them away.
    void SetUp() override {
        FrameCommandsTest::SetUp();
        frame->resize(1280, 900);
        QApplication::processEvents();
    }

    // Shows the primary grid with a few rows, or hides it.
    void showGrid(bool shown) {
        CMyGrid* grid = frame->GetGrid();
        if (shown) {
            grid->SetColumnCount(2);
            grid->SetRowCount(3);
        }
        grid->setVisible(shown);
        frame->UpdateFilterField();
    }

    // Puts the focus there and brings every command's state up to date;
    // false when the focus did not go there.
    bool focus(Focus where) {
        frame->activateWindow();
        QApplication::setActiveWindow(frame);
        // A window closed just before gives the focus back to the frame now.
        QApplication::processEvents();
        switch (where) {
            case Focus::None:
                if (QWidget* focused = QApplication::focusWidget()) {
                    focused->clearFocus();
                }
                break;
            case Focus::WorldView:
                frame->FocusPane(CMainFrame::kWorldViewPane);
                break;
            case Focus::FilterField:
                frame->FilterBar().Field().setFocus(Qt::OtherFocusReason);
                break;
        }
        QApplication::processEvents();
        frame->Commands().UpdateStates();
        switch (where) {
            case Focus::None:
                return QApplication::focusWidget() == nullptr;
            case Focus::WorldView:
                return frame->GetFocusPane() == CMainFrame::kWorldViewPane;
            case Focus::FilterField:
                return frame->FilterBar().HasFieldFocus();
        }
        return false;
    }
};

// What a chosen entry did, as its user sees it.
enum Work : unsigned {
    kTreeChanged = 1u << 0,  // items added, removed or renamed, or a name opened for editing
    kDialogShown = 1u << 1,  // a dialog, a menu or a window of its own shown
    kBoxShown = 1u << 2,     // a message box
    kBarsChanged = 1u << 3,  // a bar, the status bar or the wizard shown or hidden; bars locked
    kListChanged = 1u << 4,  // the folder list's style or arrangement
    kClipboard = 1u << 5,    // something put on the clipboard
    kFocusMoved = 1u << 6,   // the keyboard focus went to another pane
    kHistoryMoved = 1u << 7,
    kGridChanged = 1u << 8,  // the grid's selection or rows
    kModeChanged = 1u << 9,  // the context help mode
    kWindowClosed = 1u << 10,
    kRequestSent = 1u << 11,  // a request reached the server
    kStatusText = 1u << 12,   // the message pane
    kFileWritten = 1u << 13,  // the World View file, or a new instance's start
    kFieldEdited = 1u << 14,  // the filter field's text or its selection
};

// The work each command names. An entry does one of these; what it does
// depends on the state it is chosen in (Paste pastes an item, or tells that
// there is none to paste).
unsigned expectedWork(unsigned commandId) {
    switch (commandId) {
        case 32776:  // File > New > Server, Actions > New Server
        case 32822:
        case 32773:  // File > New > Folder, Actions > New Folder
        case 32823:
        case 32793:
        case 32777:  // rename and delete a server or a folder
        case 32779:
        case 32774:
        case 32775:
        case 32770:  // F2
        case 32864:  // New World View: an empty World View with its new server
        case 32796:
            return kTreeChanged | kBoxShown;
        case 32797:  // a new instance
            return kFileWritten;
        case 32866:  // Open World View and Save As ask for a file
        case 32862:
        case 32859:
        case 32861:
        case 57607:  // Print, in the print dialog
        case 32833:
        case 32810:  // Options, About, the script pad
        case 57664:
        case 32851:
        case 32818:  // help
        case 57670:
            return kDialogShown | kBoxShown;
        case 32819:  // Save World View
        case 32852:
            return kFileWritten;
        case 57665:  // Exit
            return kWindowClosed;
        case 57634:  // Copy and Cut
        case 57635:
            return kClipboard;
        case 57637:  // Paste: the item or text pasted, or a box that there is nothing to paste
            return kTreeChanged | kBoxShown | kFieldEdited;
        case 57642:  // Select All, in the grid or the field
            return kGridChanged | kFieldEdited;
        case 32790:  // Export asks for a file
        case 32791:
        case 32798:
            return kDialogShown;
        case 32769:  // Refresh asks the server again
        case 32784:
            return kRequestSent | kGridChanged | kTreeChanged | kBoxShown;
        case 32778:  // Back and Forward
        case 32780:
            return kHistoryMoved;
        case 32782:  // Stop
            return kStatusText;
        case 32824:  // the bars
        case 32825:
        case 32826:
        case 32827:
        case 59393:
        case 32809:
            return kBarsChanged;
        case 59408:  // the folder list's styles
        case 59409:
        case 59410:
        case 59411:
        case 59412:
            return kListChanged;
        case 57669:  // context help
            return kModeChanged;
        case 32815:  // Ctrl+Tab
            return kFocusMoved;
        case 32855:  // Alt+I: the preferences panel, or a box that it needs a server
        case 32836:  // row properties
            return kBoxShown | kDialogShown | kRequestSent;
        case 32830:  // Log In and Log Out
        case 32820:
            return kRequestSent | kBoxShown | kDialogShown | kTreeChanged;
        case 32841:  // Select Fields, the Actions button's menu
        case 32828:
            return kDialogShown;
        case 32842:  // the filter field's Clear: the field emptied, every row shown
            return kFieldEdited | kGridChanged;
        default:
            return 0;
    }
}

constexpr unsigned kExitCommand = 57665;

// Triggers the action when it is there and enabled; whether it did.
bool trigger(QAction* action) {
    if (action == nullptr || !action->isEnabled()) {
        return false;
    }
    action->trigger();
    return true;
}

// The folder list's mode each style command shows it in.
const std::map<unsigned, int> kListModeOfStyleCommand = {
    {59408, CFolderList::kSmallIcon},
    {59409, CFolderList::kIcon},
    {59410, CFolderList::kList},
    {59411, CFolderList::kDetails},
};

// The command of the same work elsewhere: the Actions menu's New Server and
// New Folder are File > New's.
unsigned counterpartOf(unsigned commandId) {
    switch (commandId) {
        case 32822:
            return 32776;
        case 32823:
            return 32773;
        default:
            return commandId;
    }
}

// Everything a command's work shows in, taken before and after an entry is
// chosen. Dialogs that open meanwhile are seen and closed.
class WorkWatch {
public:
    // `boxes` counts the message boxes, `panels` the preferences panels shown.
    WorkWatch(CTheApp& app, std::function<size_t()> boxes, std::function<int()> panels,
              const FakeVelnixServer& server, const QString& worldViewFile)
        : m_app(app),
          m_boxes(std::move(boxes)),
          m_panels(std::move(panels)),
          m_server(server),
          m_worldViewFile(worldViewFile) {
        m_closer.setInterval(5);
        QObject::connect(&m_closer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++m_dialogs;
                dialog->reject();
            } else if (QWidget* popup = QApplication::activePopupWidget()) {
                ++m_dialogs;
                popup->close();
            }
        });
    }

    struct State {
        QString tree;
        bool editing = false;
        size_t boxes = 0;
        int dialogs = 0;
        QList<QWidget*> windows;
        QString bars;
        int listMode = 0;
        QString clipboard;
        int focusPane = 0;
        int history = 0;
        QString grid;
        bool helpMode = false;
        bool frameShown = false;
        size_t requests = 0;
        QString message;
        QByteArray file;
        bool started = false;
        QString field;
        int panels = 0;
    };

    void Start() { m_closer.start(); }
    void Stop() { m_closer.stop(); }

    State Take() {
        CMainFrame& frame = *m_app.MainFrame();
        State state;
        CMyTree& tree = m_app.Tree();
        state.tree = describeTree(tree.GetRootItem(), 0);
        for (const QLineEdit* editor : tree.GetTreeCtrl()->findChildren<QLineEdit*>()) {
            state.editing = state.editing || editor->isVisible();
        }
        state.boxes = m_boxes();
        state.dialogs = m_dialogs;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != &frame && window->isVisible() && !window->isModal() &&
                window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip) {
                state.windows << window;
            }
        }
        for (const QWidget* bar : {static_cast<const QWidget*>(&frame.StandardBar()),
                                   static_cast<const QWidget*>(&frame.NavigationBar()),
                                   static_cast<const QWidget*>(&frame.FilterBar()),
                                   static_cast<const QWidget*>(&frame.StatusPanes()),
                                   static_cast<const QWidget*>(&frame.WizardBar())}) {
            state.bars += bar->isHidden() ? u'-' : u'+';
        }
        state.bars += frame.ReBar().IsLocked() ? u'L' : u'U';
        if (CMyView* view = frame.GetMyView()) {
            state.listMode = view->ListViewMode();
        }
        if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) {
            state.clipboard = data->formats().join(u' ') + data->text();
        }
        state.focusPane = frame.GetFocusPane();
        state.history = m_app.History().Cursor();
        const CMyGrid& grid = *frame.GetGrid();
        const CCellRange selected = grid.GetSelectedCellRange();
        state.grid = kFormat(u"%d %d,%d-%d,%d", grid.GetRowCount(), selected.minRow,
                             selected.minCol, selected.maxRow, selected.maxCol);
        state.helpMode = m_app.InContextHelpMode();
        state.frameShown = frame.isVisible();
        state.requests = m_server.Requests().size();
        state.message = frame.StatusPanes().PaneText(CStatusBar::kMessagePane);
        QFile file(m_worldViewFile);
        state.file = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        state.started = QFile::exists(StartedMarker());
        const QLineEdit& field = *frame.FilterBar().Field().lineEdit();
        state.field = field.text() + u'|' + field.selectedText();
        state.panels = m_panels();
        return state;
    }

    static unsigned Difference(const State& before, const State& after) {
        unsigned work = 0;
        const auto mark = [&work](bool changed, Work what) { work |= changed ? what : 0u; };
        mark(before.tree != after.tree || (!before.editing && after.editing), kTreeChanged);
        mark(after.dialogs != before.dialogs ||
                 !QSet<QWidget*>(after.windows.begin(), after.windows.end())
                      .subtract(QSet<QWidget*>(before.windows.begin(), before.windows.end()))
                      .isEmpty(),
             kDialogShown);
        mark(after.boxes != before.boxes, kBoxShown);
        mark(after.bars != before.bars, kBarsChanged);
        mark(after.listMode != before.listMode, kListChanged);
        mark(after.clipboard != before.clipboard, kClipboard);
        mark(after.focusPane != before.focusPane, kFocusMoved);
        mark(after.history != before.history, kHistoryMoved);
        mark(after.grid != before.grid, kGridChanged);
        mark(after.helpMode != before.helpMode, kModeChanged);
        mark(before.frameShown && !after.frameShown, kWindowClosed);
        mark(after.requests != before.requests, kRequestSent);
        mark(after.message != before.message, kStatusText);
        mark(after.file != before.file || (after.started && !before.started), kFileWritten);
        mark(after.field != before.field, kFieldEdited);
        mark(after.panels != before.panels, kDialogShown);
        return work;
    }

    // Closes the windows an entry opened.
    void CloseWindowsOpenedSince(const State& before) const {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window != m_app.MainFrame() &&
                !before.windows.contains(window) && window->windowType() != Qt::ToolTip) {
                window->close();
            }
        }
    }

    QString StartedMarker() const { return m_worldViewFile + QStringLiteral(".started"); }

private:
    static QString describeTree(QTreeWidgetItem* item, int depth) {
        if (item == nullptr) {
            return {};
        }
        QString text = QString(depth, u' ') + item->text(0) + u'\n';
        for (int i = 0; i < item->childCount(); ++i) {
            text += describeTree(item->child(i), depth + 1);
        }
        return text;
    }

    CTheApp& m_app;
    std::function<size_t()> m_boxes;
    std::function<int()> m_panels;
    const FakeVelnixServer& m_server;
    QString m_worldViewFile;
    QTimer m_closer;
    int m_dialogs = 0;
};

// Every entry a user can reach (the menus with their submenus, each popup
// prepared as it is when it opens, the Actions button's menu, the toolbar
// and navigation bar buttons, the keys, and the popups of the World View
// pane and the grid) that is enabled reaches the work it names when chosen:
// a changed World View, a dialog or box shown, a request sent, a bar shown
// or hidden. Each entry is chosen from the same state, set up afresh. The
// Actions menu's entries do what their counterparts elsewhere do.
TEST_F(FocusedFrameTest, EveryEnabledEntryReachesItsWork) {
    // The server item's requests go to a fake server, which knows only its
    // component's grid.
    FakeVelnixServer fakeServer;
    fakeServer.Script(FakeVelnixServer::kServicesPath, "Action=Part",
                      FakeVelnixServer::Reply::Xml(
                          "<grid><grid-props><num-cols>2</num-cols></grid-props><headers>"
                          "<col><colname>name</colname><colhead>Name</colhead>"
                          "<colprops>[PKEY]</colprops></col>"
                          "<col><colname>size</colname><colhead>Size</colhead>"
                          "<colprops></colprops></col></headers>"
                          "<data><r><c>a</c><c>1</c></r><r><c>b</c><c>2</c></r></data></grid>"));
    serverPort = static_cast<quint16>(fakeServer.Port());
    const QString worldViewFile = writeFile(QStringLiteral("walk.zwv"), "<tree/>");
    app->Prefs().SetCurrentWorldView(worldViewFile, std::nullopt, std::nullopt);
    // A new instance is a script that leaves a mark.
    const QString marker = worldViewFile + QStringLiteral(".started");
    const QString starter =
        writeFile(QStringLiteral("starter.sh"), "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    QFile::setPermissions(starter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    app->SetModulePath(starter);
    UrlCatcher urls;

    struct Entry {
        QString where;
        unsigned commandId;
        bool enabled;
        // Chooses the entry again, in the state it was found in; false when
        // it is not offered there now.
        std::function<bool()> choose;
    };
    // The menu opened as its user opens it, its submenus included; the entry
    // at `path` is looked up afresh each time.
    const std::function<QAction*(QMenu*, const QStringList&)> findIn =
        [&](QMenu* menu, const QStringList& path) {
            Q_EMIT menu->aboutToShow();
            for (QAction* action : menu->actions()) {
                if (action->text() == path.first()) {
                    if (path.size() == 1) {
                        return action;
                    }
                    return action->menu() != nullptr ? findIn(action->menu(), path.mid(1))
                                                     : nullptr;
                }
            }
            return static_cast<QAction*>(nullptr);
        };
    const auto offered = [&] {
        std::vector<Entry> entries;
        const std::function<void(QMenu*, const QString&, const std::function<QMenu*()>&,
                                 const QStringList&)>
            walkMenu = [&](QMenu* menu, const QString& where, const std::function<QMenu*()>& reopen,
                           const QStringList& path) {
                Q_EMIT menu->aboutToShow();
                for (QAction* action : menu->actions()) {
                    const QStringList at = path + QStringList{action->text()};
                    if (QMenu* submenu = action->menu()) {
                        walkMenu(submenu, where + u'/' + action->text(), reopen, at);
                    } else if (MenuCommandId(action) != 0) {
                        entries.push_back({where + u'/' + action->text(), MenuCommandId(action),
                                           action->isEnabled(), [&findIn, reopen, at] {
                                               return trigger(findIn(reopen(), at));
                                           }});
                    }
                }
            };
        const QList<QAction*> titles = frame->MenuBar().actions();
        for (int i = 0; i < titles.size(); ++i) {
            walkMenu(titles[i]->menu(), QStringLiteral("menu ") + titles[i]->text(),
                     [this, i] { return frame->MenuBar().actions().at(i)->menu(); }, {});
        }
        walkMenu(frame->StandardBar().ActionsMenu(), QStringLiteral("menu of the Actions button"),
                 [this] { return frame->StandardBar().ActionsMenu(); }, {});
        for (const QToolBar* bar : {static_cast<QToolBar*>(&frame->StandardBar()),
                                    static_cast<QToolBar*>(&frame->NavigationBar()),
                                    static_cast<QToolBar*>(&frame->FilterBar())}) {
            for (QAction* action : bar->actions()) {
                if (MenuCommandId(action) != 0 && action->menu() == nullptr) {
                    entries.push_back({bar->windowTitle() + QStringLiteral(" button"),
                                       MenuCommandId(action), action->isEnabled(),
                                       [action] { return trigger(action); }});
                }
            }
        }
        for (QAction* action : frame->actions()) {
            if (!action->shortcut().isEmpty()) {
                entries.push_back({QStringLiteral("key ") + action->shortcut().toString(),
                                   MenuCommandId(action), action->isEnabled(),
                                   [action] { return trigger(action); }});
            }
        }
        // The popups of the panes hand their choice to the frame's command
        // route, as the World View pane and the view do; the grid's popup
        // opens over a row, which the click selects.
        const auto addPopup = [&](const QString& where, QMenu* popup, bool overRow) {
            for (const QAction* action : popup->actions()) {
                const unsigned commandId = MenuCommandId(action);
                if (commandId != 0) {
                    entries.push_back(
                        {where + u'/' + action->text(), commandId, action->isEnabled(),
                         [this, commandId, overRow] {
                             CMyGrid& grid = *frame->GetGrid();
                             if (overRow) {
                                 grid.SetSelectedRange(1, 0, 1, grid.GetColumnCount() - 1);
                             }
                             frame->GetLeftView()->SetTargetItem(app->Tree().GetSelectedItem());
                             return frame->OnCommand(static_cast<int>(commandId));
                         }});
                }
            }
        };
        QMenu itemPopup;
        if (frame->GetLeftView()->BuildPopupMenu(itemPopup, app->Tree().GetSelectedItem())) {
            addPopup(QStringLiteral("World View popup"), &itemPopup, false);
        }
        if (frame->GetGrid()->isVisible()) {
            const std::unique_ptr<QMenu> loaded(frame->GetMyView()->BuildGridMenu(nullptr));
            addPopup(QStringLiteral("grid popup"), FirstSubMenu(loaded.get()), true);
        }
        return entries;
    };

    CMyTree& tree = app->Tree();
    enum class Selected { Folder, Server, Component };
    const struct {
        const char* state;
        Selected selected;
        bool gridShown;
        Focus focus;
    } states[] = {
        {"server selected, no focus", Selected::Server, false, Focus::None},
        {"folder selected, World View pane focused", Selected::Folder, false, Focus::WorldView},
        {"server selected, World View pane focused", Selected::Server, false, Focus::WorldView},
        {"component's grid shown, no focus", Selected::Component, true, Focus::None},
        {"component's grid shown, filter field focused", Selected::Component, true,
         Focus::FilterField},
    };
    // The World View of the fixture, the bars and the window as they were.
    const auto setUpState = [&](const auto& s) {
        frame->show();
        for (QWidget* bar : {static_cast<QWidget*>(&frame->StandardBar()),
                             static_cast<QWidget*>(&frame->NavigationBar()),
                             static_cast<QWidget*>(&frame->FilterBar()),
                             static_cast<QWidget*>(&frame->StatusPanes())}) {
            bar->show();
        }
        frame->WizardBar().hide();
        frame->ReBar().Lock(false);
        QFile::remove(marker);
        app->SetContextHelpMode(false);
        rebuildWorldView();
        tree.ClearModified();
        QTreeWidgetItem* wanted = s.selected == Selected::Folder   ? folder
                                  : s.selected == Selected::Server ? server
                                                                   : component;
        tree.SelectItem(wanted, true);
        CMyGrid& grid = *frame->GetGrid();
        // A refresh chosen before may still put back the selection of its
        // own World View once its reply is in: the state's item is selected
        // again until it stays.
        if (s.gridShown && !waitInEventLoop([&] {
                if (tree.GetSelectedItem() != wanted) {
                    tree.SelectItem(wanted, true);
                }
                return tree.GetSelectedItem() == wanted && grid.isVisible() &&
                       !grid.IsLoadRunning() && !grid.IsFetching() && grid.GetRowCount() == 3;
            })) {
            ADD_FAILURE() << "the component's grid did not load: shown " << grid.isVisible()
                          << ", loading " << grid.IsLoadRunning() << ", fetching "
                          << grid.IsFetching() << ", rows " << grid.GetRowCount();
            return false;
        }
        grid.ClearSelectedRange();
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted text"));
        // A pane the entry before showed may take the focus on its way in.
        if (!waitInEventLoop([&] { return focus(s.focus); })) {
            return false;
        }
        // Part of the field's text is selected, for its edit commands.
        QLineEdit& field = *frame->FilterBar().Field().lineEdit();
        field.setText(QStringLiteral("typed"));
        field.setSelection(0, 2);
        return true;
    };

    QList<std::function<bool()>> exitEntries;
    WorkWatch watch(
        *app, [this] { return boxes.size(); }, [this] { return preferencesPanels; }, fakeServer,
        worldViewFile);
    // The World View pane does its commands itself.
    services->onPaneCommand = nullptr;
    watch.Start();
    for (const auto& s : states) {
        SCOPED_TRACE(s.state);
        if (!setUpState(s)) {
            const QWidget* active = QApplication::activeWindow();
            const QWidget* focused = QApplication::focusWidget();
            ADD_FAILURE() << "the focus did not go where the state needs it: the field is "
                          << (frame->FilterBar().Field().isEnabled() ? "enabled" : "disabled")
                          << ", the active window "
                          << (active != nullptr ? active->metaObject()->className() : "none") << " "
                          << (active != nullptr ? active->windowTitle().toStdString() : "")
                          << ", the focus on "
                          << (focused != nullptr ? focused->metaObject()->className() : "none");
            continue;
        }
        QStringList sourcesWithEnabledEntries;
        std::map<unsigned, unsigned> workOfCommand;
        for (const Entry& entry : offered()) {
            if (!entry.enabled) {
                continue;
            }
            SCOPED_TRACE(entry.where.toStdString() + " (" + std::to_string(entry.commandId) + ")");
            sourcesWithEnabledEntries << entry.where.section(u' ', 0, 0);
            ASSERT_TRUE(setUpState(s));
            EXPECT_TRUE(frame->HasCommandHandler(static_cast<int>(entry.commandId)));
            const unsigned expected = expectedWork(entry.commandId);
            EXPECT_NE(expected, 0U) << "no work named for the command";
            if (entry.commandId == kExitCommand) {
                // Chosen once, at the end: the window must stay for the others.
                exitEntries << entry.choose;
                continue;
            }
            // A list style chosen shows the list in that style: it starts in
            // another one.
            const auto style = kListModeOfStyleCommand.find(entry.commandId);
            if (style != kListModeOfStyleCommand.end()) {
                frame->GetMyView()->ModifyListStyle(style->second == CFolderList::kDetails
                                                        ? CFolderList::kList
                                                        : CFolderList::kDetails);
            }
            const WorkWatch::State before = watch.Take();
            if (!entry.choose()) {
                // Not offered in this state after all (its pane changed on
                // the way); nothing was chosen.
                continue;
            }
            WorkWatch::State after;
            unsigned work = 0;
            // Some work shows a moment later: a request, a new instance. The
            // wait's outcome is the work, checked below.
            (void)waitInEventLoop(
                [&] {
                    after = watch.Take();
                    work = WorkWatch::Difference(before, after);
                    return (work & expected) != 0;
                },
                5000);
            watch.CloseWindowsOpenedSince(before);
            // A load the entry started ends before the next state is set up.
            ASSERT_TRUE(waitInEventLoop([this] {
                return !frame->GetGrid()->IsFetching() && !frame->GetGrid()->IsLoadRunning();
            }));
            // The wait above ends at the first sign of the work; what the rest
            // of it did (a refresh empties the grid before its request goes)
            // is in by now, so that an entry and its counterpart compare whole.
            work |= WorkWatch::Difference(before, watch.Take());
            EXPECT_NE(work & expected, 0U)
                << "did " << work << ", names " << expected << "; the World View before:\n"
                << before.tree.toStdString() << "after:\n"
                << after.tree.toStdString();
            if (style != kListModeOfStyleCommand.end()) {
                EXPECT_EQ(after.listMode, style->second) << "the list's mode";
            }
            // The Actions menus' entries do what their counterparts do from
            // the same state.
            const bool inActions = entry.where.contains(u"Actions");
            const unsigned counterpart = counterpartOf(entry.commandId);
            const auto known = workOfCommand.find(inActions ? counterpart : entry.commandId);
            if (inActions && known != workOfCommand.end()) {
                EXPECT_EQ(work & expected, known->second & expected)
                    << "as its counterpart " << counterpart;
            } else if (!inActions) {
                workOfCommand.emplace(entry.commandId, work);
            }
        }
        sourcesWithEnabledEntries.removeDuplicates();
        for (const char* source : {"menu", "Standard", "key"}) {
            EXPECT_TRUE(sourcesWithEnabledEntries.contains(QString::fromLatin1(source)))
                << "the walk met no enabled entry of " << source;
        }
    }
    ASSERT_FALSE(exitEntries.isEmpty());
    const WorkWatch::State before = watch.Take();
    ASSERT_TRUE(exitEntries.first()());
    EXPECT_NE(WorkWatch::Difference(before, watch.Take()) & kWindowClosed, 0U) << "Exit";
    watch.Stop();
}

// Edit commands act on the focused pane or field, and are offered only
// where something takes them: Undo nowhere, Cut and Paste on the World View
// pane and the filter field, Select All on a grid that is shown.
TEST_F(FocusedFrameTest, EditCommandsAreOfferedWhereTheFocusTakesThem) {
    const struct {
        const char* where;
        bool gridShown;
        Focus focus;
        bool copy, cut, paste, selectAll, undo;
    } cases[] = {
        {"nowhere", false, Focus::None, false, false, false, false, false},
        // Paste in the World View pane only once an item was copied.
        {"World View pane", false, Focus::WorldView, true, true, false, false, false},
        {"nowhere, a grid shown", true, Focus::None, true, false, false, true, false},
        {"filter field over a grid", true, Focus::FilterField, true, true, true, true, false},
    };
    app->Tree().GetTreeCtrl()->setCurrentItem(server);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        showGrid(c.gridShown);
        ASSERT_EQ(frame->GetMyView()->IsGridUsable(), c.gridShown);
        ASSERT_TRUE(focus(c.focus));
        EXPECT_EQ(enabled(57634), c.copy);
        EXPECT_EQ(enabled(57635), c.cut);
        EXPECT_EQ(enabled(57637), c.paste);
        EXPECT_EQ(enabled(57642), c.selectAll);
        EXPECT_EQ(enabled(57643), c.undo);
        EXPECT_EQ(frame->Commands().Action(57635)->isEnabled(), c.cut) << "the key follows";
    }

    showGrid(true);
    ASSERT_TRUE(focus(Focus::FilterField));
    QLineEdit& field = *frame->FilterBar().Field().lineEdit();
    field.setText(QStringLiteral("alpha"));
    field.selectAll();
    EXPECT_TRUE(frame->OnCommand(57635));
    EXPECT_EQ(field.text(), QString()) << "Cut took the field's text";

    showGrid(false);
    ASSERT_TRUE(focus(Focus::WorldView));
    paneCommands.clear();
    EXPECT_TRUE(frame->OnCommand(57635));
    EXPECT_EQ(paneCommands, QList<int>{57635}) << "Cut took the World View item";

    // A text on the clipboard is nothing the pane pastes: Paste is not
    // offered there for it.
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    EXPECT_FALSE(enabled(57637));
}

// F2 is a key of the whole window: on the World View pane it renames the
// pane's item, elsewhere the focused grid or field keeps it.
TEST_F(FocusedFrameTest, F2RenamesInTheWorldViewPaneOnly) {
    app->Tree().GetTreeCtrl()->setCurrentItem(server);
    ASSERT_TRUE(focus(Focus::WorldView));
    paneCommands.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    EXPECT_EQ(paneCommands, QList<int>{32770});

    showGrid(true);
    ASSERT_TRUE(focus(Focus::FilterField));
    EXPECT_FALSE(frame->Commands().Action(32770)->isEnabled());
}

TEST_F(FrameCommandsTest, HistorySaveStopAndHelpStates) {
    CHistory& history = app->History();
    for (const char* locator : {"A", "B", "C"}) {
        history.AddCURL(QString::fromLatin1(locator));
    }
    EXPECT_TRUE(enabled(32778));
    EXPECT_FALSE(enabled(32780)) << "at the last entry";
    while (history.Cursor() > 1) {
        frame->OnCommand(32778);
    }
    EXPECT_FALSE(enabled(32778)) << "at the first entry";
    EXPECT_TRUE(enabled(32780));

    app->Tree().ClearModified();
    EXPECT_FALSE(enabled(32819));
    app->Tree().SetModified();
    EXPECT_TRUE(enabled(32819));

    EXPECT_FALSE(enabled(32782)) << "nothing busy";
    app->BeginBusy();
    EXPECT_TRUE(enabled(32782));
    app->SetCancelFlag(1);
    EXPECT_FALSE(enabled(32782)) << "already cancelling";
    app->SetCancelFlag(0);
    app->EndBusy();

    app->Tree().GetTreeCtrl()->setCurrentItem(server);
    EXPECT_FALSE(enabled(32871)) << "no voice help page named";
}

TEST_F(FrameCommandsTest, AltIWantsAServer) {
    app->Tree().GetTreeCtrl()->setCurrentItem(folder);
    frame->OnCommand(32855);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Cannot show INI parms: need to be attached to a "
                                            "server (for style sheets)."));
    app->Tree().GetTreeCtrl()->setCurrentItem(component);
    frame->OnCommand(32855);
    EXPECT_EQ(preferencesPanels, 1);
}

TEST_F(FrameCommandsTest, PaneCommandsGoToTheWorldViewPane) {
    app->Tree().GetTreeCtrl()->setCurrentItem(folder);
    for (int commandId : {32776, 32805, 32779, 32793}) {
        EXPECT_TRUE(frame->OnCommand(commandId));
    }
    EXPECT_EQ(paneCommands, (QList<int>{32776, 32805, 32779, 32823}))
        << "32793 on a folder makes a folder";
}

TEST_F(FrameCommandsTest, StopWhileIdleCancelsEverything) {
    app->SetCancelFlag(0);
    frame->OnCommand(32782);
    EXPECT_EQ(statusText(CStatusBar::kMessagePane), QStringLiteral("Cancelled."));
    EXPECT_EQ(app->CancelFlag(), 0) << "nothing ran, so nothing to cancel";

    services->progressActive = true;
    frame->OnCommand(32782);
    EXPECT_EQ(app->CancelFlag(), 1) << "a running server job is cancelled";
}

TEST_F(FrameCommandsTest, RowCounterTexts) {
    const struct {
        int position, estimate;
        const char* text;
    } cases[] = {{0, 0, ""}, {5, 0, "Row: 5"}, {5, 20, "Row: 5 of 20"}, {0, 20, ""}};
    CGridProgress& progress = frame->GetGrid()->Site().Progress();
    for (const auto& c : cases) {
        progress.Start(QString(), QString(), c.estimate);
        progress.Step(c.position);
        frame->OnTimer(CMainFrame::kRowCounterTimerId);
        EXPECT_EQ(statusText(CStatusBar::kRowCounterPane), QString::fromLatin1(c.text));
        EXPECT_EQ(statusText(CStatusBar::kMessagePane),
                  QStringLiteral("Loading... (Press Stop button in Toolbar to Cancel)"));
    }
}

TEST_F(FrameCommandsTest, RefreshTicksThatCannotRefreshAreIgnored) {
    CMyTree& tree = app->Tree();
    CMyItem& record = *tree.GetMyItem(component);
    tree.GetTreeCtrl()->setCurrentItem(component);
    const struct {
        const char* reason;
        bool timer, up;
        const char* locator;
        int timerId;
        bool browserRow;
    } cases[] = {
        {"unknown timer id", true, true, "browser:http://127.0.0.1:1/r", 7, true},
        {"sanity check failed", false, true, "browser:http://127.0.0.1:1/r", 33166, true},
        {"app is going down?", true, false, "browser:http://127.0.0.1:1/r", 33166, true},
        {"non-browser url", true, true, "grid:/cmi/g", 33166, true},
        {"no browser visible", true, true, "browser:http://127.0.0.1:1/r", 33166, false},
    };
    const QString logPath = settingsFolder() + QStringLiteral("/Quillex.log");
    {
        QFile flag(settingsFolder() + QStringLiteral("/Quillex.dbg"));
        ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
        flag.write("3\n");
    }
    ASSERT_GT(kDebugLevel(1), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        record.Parts.Clear();
        record.Parts.Add(QString::fromLatin1(c.locator), QStringLiteral("R"));
        record.SelectedTab = 1;
        if (c.timer) {
            frame->SetRefreshTimer(60);
        } else {
            frame->KillRefreshTimer();
        }
        app->SetUp(c.up);
        if (c.browserRow) {
            frame->RightSplitter().ShowRow(CMainFrame::kBrowserRow);
        } else {
            frame->RightSplitter().HideRow(CMainFrame::kBrowserRow);
        }
        frame->OnTimer(c.timerId);
        const QByteArray log = readFile(logPath);
        EXPECT_TRUE(log.contains(QByteArray("EVENT IGNORED (") + c.reason + ")")) << c.reason;
    }
    app->SetUp(true);
    frame->KillRefreshTimer();
}

// A refresh tick that comes while a World View is read leaves the World
// View shown alone: the selected item's children were deleted and, the
// tree being built, its fresh ones refused, so the World View shown lost
// them once the read failed.
TEST_F(FrameCommandsTest, ARefreshTickWhileAWorldViewIsReadLeavesTheTreeAlone) {
    FakeVelnixServer fakeServer;
    fakeServer.Script("/cmi/children",
                      FakeVelnixServer::Reply::Xml("<tree><folder label='Fresh'></folder></tree>"));
    serverPort = static_cast<quint16>(fakeServer.Port());
    rebuildWorldView();
    CMyTree& tree = app->Tree();
    CMyItem& record = *tree.GetMyItem(component);
    record.TreeURL = QStringLiteral("/cmi/children");
    record.Parts.Clear();
    record.Parts.Add(QStringLiteral("browser:http://127.0.0.1:1/r"), QStringLiteral("R"));
    record.SelectedTab = 1;
    tree.AddFolderItem(component, QStringLiteral("Kept"));
    tree.GetTreeCtrl()->setCurrentItem(component);
    frame->RightSplitter().ShowRow(CMainFrame::kBrowserRow);
    frame->SetRefreshTimer(60);
    const QString damaged = writeFile(QStringLiteral("damaged.zwv"),
                                      "<tree><root label='World View'><folder label='x'></tree>");
    bool ticked = false;
    QTimer::singleShot(0, [&] {
        ticked = tree.IsFilling();
        frame->OnTimer(CMainFrame::kRefreshTimerId);
    });
    EXPECT_EQ(app->WorldViewFile().LoadWorldView(damaged), 0);
    frame->KillRefreshTimer();
    ASSERT_TRUE(ticked) << "the tick came once the read was over";
    ASSERT_EQ(tree.GetChildCount(component), 1);
    EXPECT_EQ(tree.GetChildItem(component)->text(0), u"Kept");

    // Once the World View is whole, the tick refreshes the children.
    frame->SetRefreshTimer(60);
    frame->OnTimer(CMainFrame::kRefreshTimerId);
    frame->KillRefreshTimer();
    ASSERT_EQ(tree.GetChildCount(component), 1);
    EXPECT_EQ(tree.GetChildItem(component)->text(0), u"Fresh");
}

TEST(NewWorldViewToken, OnlyWebAddressesWithValidPortsNameAServer) {
    const struct {
        const char* token;
        const char* descriptor;
    } cases[] = {
        {"https://srv.example:8443", "srv.example/https/srv.example/8443"},
        {"http://srv", "srv/http/srv"},
        {"javascript:x", ""},
        {"https://srv:0", ""},
        {"https://srv:65536", ""},
        {"https://srv:80x", ""},
        {"https://s<r>v:80", ""},
        {"nocolon", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CMainFrame::ServerDescriptorOfToken(QString::fromLatin1(c.token)),
                  QString::fromLatin1(c.descriptor))
            << c.token;
    }
}

// Menus as the tests build them: "texts" with "Popup>" for a popup whose
// items follow up to "<".
QMenu* buildMenu(const QStringList& items, QWidget* parent) {
    auto* menu = new QMenu(parent);
    QList<QMenu*> stack{menu};
    for (const QString& text : items) {
        if (text.endsWith(u'>')) {
            stack << stack.last()->addMenu(text.chopped(1));
        } else if (text == u"<") {
            stack.removeLast();
        } else if (text == u"-") {
            stack.last()->addSeparator();
        } else {
            stack.last()->addAction(text);
        }
    }
    return menu;
}

QStringList describe(const QMenu* menu) {
    QStringList out;
    for (const QAction* action : menu->actions()) {
        if (action->menu() != nullptr) {
            out << action->text() + u'>' << describe(action->menu()) << QStringLiteral("<");
        } else {
            out << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
    }
    return out;
}

TEST(MergeMenu, PopupsJoinByNameAndGoBeforeHelp) {
    const struct {
        const char* what;
        QStringList destination, source;
        bool topLevel;
        QStringList expected;
    } cases[] = {
        {"empty source", {"A"}, {}, false, {"A"}},
        {"below top level: separator first", {"A"}, {"B"}, false, {"A", "-", "B"}},
        {"into an empty menu: no separator", {}, {"B"}, false, {"B"}},
        {"same popup name without &",
         {"&File>", "Open", "<", "&Help>", "About", "<"},
         {"File>", "Close", "<"},
         true,
         {"&File>", "Open", "-", "Close", "<", "&Help>", "About", "<"}},
        {"new popup before Help",
         {"&File>", "Open", "<", "&Help>", "About", "<"},
         {"&Grid>", "Sort", "<"},
         true,
         {"&File>", "Open", "<", "&Grid>", "Sort", "<", "&Help>", "About", "<"}},
    };
    QWidget owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QMenu* destination = buildMenu(c.destination, &owner);
        QMenu* source = buildMenu(c.source, &owner);
        EXPECT_TRUE(CMainFrame::MergeMenu(destination, source, c.topLevel));
        EXPECT_EQ(describe(destination), c.expected)
            << describe(destination).join(u' ').toStdString();
    }
}

TEST_F(FrameCommandsTest, CloseKeyClosesFloatingBrowsersFirst) {
    services->floatingBrowsers = 2;
    frame->OnCloseKey();
    frame->OnCloseKey();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(*services->floatingBrowsers, 0);
    frame->OnCloseKey();
    EXPECT_FALSE(frame->isVisible()) << "the third press exits";
}

}  // namespace
