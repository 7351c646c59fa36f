// The main window's menu bar, toolbars and bands as the user meets them.

#include "app/appfixture.h"
#include "frame/framecommands.h"
#include "frame/mainframe.h"
#include "frame/menubar.h"
#include "frame/qvxrebar.h"
#include "frame/qvxtoolbar.h"
#include "frame/searchtoolbar.h"
#include "frame/statusbar.h"
#include "resources/menus.h"
#include "resources/strings.h"
#include "settings/langpack.h"
#include "settings/preferences.h"
#include "support/eventloopwait.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

using R = CQVxReBar;

// Fixture whose every test begins with the application running and its main window shown; frame
// points into app and is fetched again after each start, because a restart replaces app.
class BarsTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        start();
    }

    void start() {
        // ASSERT here only ends start() itself, so callers see the failure through gtest's
        // fatal-failure state, not through a return value; the empty list starts the application
        // with no arguments.
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->MainFrame();
        ASSERT_NE(frame, nullptr);
        // Waiting for the window to be exposed gives the bars real geometry before any test
        // measures or clicks them.
        ASSERT_TRUE(waitForWindowExposed(frame));
    }

    // Closes the window (its exit saves the layout) and starts a new
    // application over the same settings folder.
    void restart() {
        // The close has to come before newApp, since frame belongs to the application that newApp
        // replaces; without it no layout is written for the next start to read.
        frame->close();
        newApp();
        start();
    }

    // Indexes the menu bar's top-level titles in the order the first test checks (File, Actions,
    // Edit, View, Tools, Help), so 3 is View and 5 is Help; at() does no range check.
    QMenu* barMenu(int index) const { return frame->MenuBar().actions().at(index)->menu(); }
    // Emitting aboutToShow runs the handlers that fill a popup and set its item states, without
    // putting a menu on screen.
    void openPopup(QMenu* popup) const { Q_EMIT popup->aboutToShow(); }

    // The stored layout split into one entry per band; each entry is a comma-separated list of
    // key=value fields such as wID, cx and fStyle.
    QStringList bandEntries() const {
        return app->Prefs().GetString(QStringLiteral("ReBarBandStateInfo")).split(u';');
    }
    // The controlId property of each band's window, in the rebar's current band order.
    QList<int> bandIds() const {
        QList<int> ids;
        for (const QWidget* window : frame->ReBar().Bands()) {
            ids << window->property("controlId").toInt();
        }
        return ids;
    }
    // Writes the three preferences the rebar reads; nothing changes on screen until
    // RestoreBandLayout is called.
    void writeLayout(int version, int locked, const QString& entries) {
        app->Prefs().SetInt(QStringLiteral("ReBarVersion"), version);
        app->Prefs().SetInt(QStringLiteral("ReBarLocked"), locked);
        app->Prefs().SetString(QStringLiteral("ReBarBandStateInfo"), entries);
    }
    // A pack is a header line, a blank line, then Source=Translation lines, written as raw UTF-16
    // (two bytes per code unit from utf16()); what writeFile returns is passed to Load as the
    // pack's file.
    QString writePack(const QString& name, const QString& entries) const {
        const QString text = QStringLiteral("#! KPROPS: header\n\n") + entries;
        return writeFile(name,
                         QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    }

    // Non-owning; valid only until the next restart.
    CMainFrame* frame = nullptr;
};

// Popups are opened first because item states and texts are set when a menu is about to show:
// View, its first item's submenu (the toolbars), and Help.
TEST_F(BarsTest, TheMenuBarIsMenu99WithItsStates) {
    QStringList titles;
    for (const QAction* title : frame->MenuBar().actions()) {
        titles << title->text();
    }
    EXPECT_EQ(titles, (QStringList{"&File", "&Actions", "&Edit", "&View", "&Tools", "&Help"}));
    // The menu bar is drawn inside the window, not handed to a desktop-wide menu bar.
    EXPECT_FALSE(frame->MenuBar().isNativeMenuBar());

    QMenu* view = barMenu(3);
    openPopup(view);
    // View's first item must carry a submenu; a null here means the toolbars submenu moved.
    QMenu* toolbars = view->actions().first()->menu();
    ASSERT_NE(toolbars, nullptr);
    openPopup(toolbars);
    openPopup(barMenu(5));
    // Expected label, enabled and checked state for each command id after those popups; the id is
    // streamed into every check so a failure names the command.
    const struct {
        unsigned id;
        const char* text;
        bool enabled;
        bool checked;
    } items[] = {
        {32824, "Standard Buttons", true, true},
        {32825, "Navigation Bar", true, true},
        {32827, "Grid Filter Bar", true, true},
        {32826, "Lock Toolbars", true, false},
        {59393, "&Status Bar", true, true},
        {32809, "&Wizard", true, false},
        {32871, "Tessaly Help", false, false},
        {32866, "&Open World View...\tCtrl+O", true, false},
    };
    for (const auto& item : items) {
        QAction* action = FindMenuCommand(&frame->MenuBar(), item.id);
        ASSERT_NE(action, nullptr) << item.id;
        EXPECT_EQ(action->text(), item.text) << item.id;
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.id;
        EXPECT_EQ(action->isChecked(), item.checked) << item.id;
    }
    EXPECT_FALSE(FindMenuCommand(&frame->MenuBar(), 57634)->icon().isNull())
        << "toolbar commands show their icons";
}

// The key shown in a menu label and the key that works cannot drift apart.
TEST_F(BarsTest, EveryLabelsKeyIsItsActionsShortcut) {
    // Counts the items whose label shows a key; requiring at least 10 keeps a walk that found no
    // menus from passing with nothing checked.
    int labelled = 0;
    // std::function rather than auto, so the lambda can call itself through the captured reference
    // for nested submenus.
    const std::function<void(const QWidget*)> check = [&](const QWidget* menu) {
        for (const QAction* action : menu->actions()) {
            if (const QMenu* submenu = action->menu()) {
                check(submenu);
                continue;
            }
            const QString text = action->text();
            // The text after the first tab is the key's label, e.g. "&Open World View...\tCtrl+O"
            // yields "Ctrl+O", which QKeySequence parses for the comparison.
            const qsizetype tab = text.indexOf(u'\t');
            if (tab < 0) {
                continue;
            }
            ++labelled;
            EXPECT_EQ(action->shortcut(), QKeySequence(text.mid(tab + 1))) << text.toStdString();
            // A window-wide context makes the key work while focus is anywhere in the main window,
            // not only inside an open menu.
            EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
        }
    };
    check(&frame->MenuBar());
    EXPECT_GE(labelled, 10);
}

TEST_F(BarsTest, ButtonsCarryTipsPromptsAndIcons) {
    // Both bars are cast to QToolBar so the initializer list holds a single type.
    for (QToolBar* bar : {static_cast<QToolBar*>(&frame->StandardBar()),
                          static_cast<QToolBar*>(&frame->NavigationBar())}) {
        for (QAction* action : bar->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            // Maps the button back to its command id, the key used for the tip and prompt
            // resources.
            const unsigned id = MenuCommandId(action);
            EXPECT_EQ(action->toolTip(), CommandTip(id)) << id;
            EXPECT_FALSE(action->icon().isNull()) << id;
            // hover() emits the action's hovered signal, and the frame answers by writing the
            // command's prompt into the message pane.
            action->hover();
            EXPECT_EQ(frame->StatusPanes().PaneText(CStatusBar::kMessagePane), CommandPrompt(id))
                << id;
        }
    }
    EXPECT_EQ(frame->Commands().Action(32828)->text(), "Actions");
    EXPECT_EQ(frame->Commands().Action(32782)->toolTip(), "Stop");
}

TEST_F(BarsTest, PacksTranslateTheResourceTextsAtEveryPopup) {
    // The pack name is stored before loading; Load returns how many packs it took, so 1 means
    // fr.lang was read.
    app->Prefs().SetString(QStringLiteral("LanguagePack"), QStringLiteral("fr"));
    ASSERT_EQ(app->LangPack().Load(
                  writePack("fr.lang", "File=Fichier\nLock Toolbars=Verrouiller les barres\n")),
              1);
    // Texts are translated when a popup is about to show; opening View updates both the bar's
    // title and the command text checked below.
    QMenu* view = barMenu(3);
    openPopup(view);
    EXPECT_EQ(frame->MenuBar().actions().first()->text(), "Fichier");
    EXPECT_EQ(frame->Commands().Action(32826)->text(), "Verrouiller les barres");

    // A second pack translates "File" again, not the first pack's "Fichier".
    ASSERT_EQ(app->LangPack().Load(writePack("de.lang", "Fichier=Falsch\nFile=Datei\n")), 1);
    // Opening the popup again translates from the resource texts once more, which is why the
    // second pack's "Fichier=Falsch" line never applies.
    openPopup(view);
    EXPECT_EQ(frame->MenuBar().actions().first()->text(), "Datei");
}

TEST_F(BarsTest, BarCommandsShowHideAndLock) {
    QToolBar& navigation = frame->NavigationBar();
    // OnCommand returns true for a command it handled; 32825 (the Navigation Bar item) toggles
    // that bar, so two calls hide it and then show it again.
    ASSERT_TRUE(frame->OnCommand(32825));
    EXPECT_TRUE(navigation.isHidden());
    frame->OnCommand(32825);
    EXPECT_FALSE(navigation.isHidden());

    // 32826 (Lock Toolbars) toggles the rebar's lock; a locked bar cannot be moved by its gripper.
    frame->OnCommand(32826);
    EXPECT_TRUE(frame->ReBar().IsLocked());
    EXPECT_FALSE(navigation.isMovable());
    // The mask keeps only the two gripper flags of the animation's band, so its other style bits
    // never affect the comparison.
    const auto animationStyle = [this] { return frame->ReBar().BandStyle(&frame->Throbber()); };
    EXPECT_EQ(animationStyle() & (R::RBBS_NOGRIPPER | R::RBBS_GRIPPERALWAYS), R::RBBS_NOGRIPPER);
    // Lock(true) leaves the rebar locked, so the command that follows toggles it from locked to
    // unlocked and the bars become movable again.
    frame->ReBar().Lock(true);
    frame->OnCommand(32826);
    EXPECT_TRUE(navigation.isMovable());
    EXPECT_EQ(animationStyle() & (R::RBBS_NOGRIPPER | R::RBBS_GRIPPERALWAYS), R::RBBS_NOGRIPPER)
        << "the busy animation never gets a gripper";

    frame->OnCommand(32809);
    EXPECT_FALSE(frame->WizardBar().isHidden());
    // One CCmdUI is reused; each UpdateCommandUI call overwrites its checked field.
    CCmdUI state;
    frame->UpdateCommandUI(32809, state);
    EXPECT_TRUE(state.checked);
    // Closing the wizard bar by its own close button, not by the command, shows that the check
    // follows the bar's visibility.
    frame->WizardBar().close();
    frame->UpdateCommandUI(32809, state);
    EXPECT_FALSE(state.checked) << "the close button clears the check";
}

TEST_F(BarsTest, ActionsButtonAndClearButtonFollowTheFrame) {
    // The Actions button's drop-down menu is filled only when it is about to show.
    QMenu* actions = frame->StandardBar().ActionsMenu();
    ASSERT_NE(actions, nullptr);
    Q_EMIT actions->aboutToShow();
    EXPECT_FALSE(actions->actions().isEmpty()) << "the focused pane's menu fills it";

    CCmdUI state;
    // 32842 is the clear command; it starts disabled because the filter field is empty.
    frame->UpdateCommandUI(32842, state);
    EXPECT_FALSE(state.enabled) << "nothing to clear";
    frame->FilterBar().Field().setEditText("abc");
    frame->UpdateCommandUI(32842, state);
    EXPECT_TRUE(state.enabled);
    // With real-time filtering off, typed text alone no longer enables clearing.
    app->Prefs().SetInt(QStringLiteral("EnableRealtimeFilter"), 0);
    frame->UpdateCommandUI(32842, state);
    EXPECT_FALSE(state.enabled) << "without real-time filtering only a filtered grid enables it";
}

TEST_F(BarsTest, TheBandLayoutSurvivesARestart) {
    // Restarting at once writes the default layout at the exit: version 1, unlocked.
    restart();
    EXPECT_EQ(app->Prefs().GetInt(QStringLiteral("ReBarVersion"), -1), 1);
    EXPECT_EQ(app->Prefs().GetInt(QStringLiteral("ReBarLocked"), -1), 0);
    QStringList idsAndStyles;
    // Fields 0 and 2 keep each band's wID and fStyle and drop cx, which depends on the window's
    // width.
    for (const QString& entry : bandEntries()) {
        idsAndStyles << entry.section(u',', 0, 0) + u',' + entry.section(u',', 2, 2);
    }
    EXPECT_EQ(idsAndStyles, (QStringList{"wID=0032,fStyle=000000A0", "wID=0035,fStyle=00000123",
                                         "wID=0033,fStyle=000000A1", "wID=0034,fStyle=000000A0",
                                         "wID=0036,fStyle=00000080"}));

    // Lock, hide the navigation bar and break its line, then restart to see all three come back
    // from the stored layout.
    frame->OnCommand(32826);
    frame->OnCommand(32825);
    frame->insertToolBarBreak(&frame->NavigationBar());
    restart();
    EXPECT_TRUE(frame->ReBar().IsLocked());
    EXPECT_TRUE(frame->NavigationBar().isHidden());
    EXPECT_TRUE(frame->toolBarBreak(&frame->NavigationBar()));
    EXPECT_FALSE(frame->StandardBar().isMovable());
    // After the restore the navigation band is on a new line, hidden, and has no gripper because
    // the rebar is locked.
    EXPECT_EQ(frame->ReBar().BandStyle(&frame->NavigationBar()),
              R::RBBS_BREAK | R::RBBS_HIDDEN | R::RBBS_FIXEDBMP | R::RBBS_NOGRIPPER);
}

// A band's stored width widens its bar as a rebar's band does, from the
// start on: the bars after it on its line move right. A narrower window
// takes the extra back before any bar folds a button away.
TEST_F(BarsTest, StoredBandWidthsWidenTheirBarsAsFarAsTheLineHasRoom) {
    // stored is 200 pixels more than the standard bar's buttons need; at 1200 pixels the line has
    // room to grant all of it.
    const int content = frame->StandardBar().ContentWidth();
    const int stored = content + 200;
    frame->resize(1200, 700);
    // The default band order with the standard bar's cx widened; kFormat puts stored in place of
    // %d.
    writeLayout(1, 0,
                kFormat(u"wID=0032,cx=100,fStyle=000000A0;wID=0035,cx=24,fStyle=00000123;"
                        u"wID=0033,cx=%d,fStyle=000000A1;wID=0034,cx=90,fStyle=000000A0;"
                        u"wID=0036,cx=300,fStyle=00000080",
                        stored));
    // Runs pending events and then forces the main layout, so the geometry checked next reflects
    // the restored widths.
    const auto laidOut = [this] {
        QApplication::processEvents();
        frame->layout()->activate();
    };
    frame->ReBar().RestoreBandLayout();
    laidOut();
    EXPECT_EQ(frame->StandardBar().width(), stored);
    // The next bar on the line starts at or after the widened bar's right edge.
    EXPECT_GE(frame->NavigationBar().x(), frame->StandardBar().x() + stored)
        << "the next bar moved right";
    // Equal y means the widening did not push the navigation bar onto a line of its own.
    EXPECT_EQ(frame->NavigationBar().y(), frame->StandardBar().y());
    // Saved at the exit, applied at the next start in a window as wide.
    restart();
    frame->resize(1200, 700);
    laidOut();
    CQVxToolBar& standard = frame->StandardBar();
    CQVXNavBar& navigation = frame->NavigationBar();
    CSearchToolbar& filter = frame->FilterBar();
    EXPECT_EQ(standard.width(), stored);

    // needed is the sum of the three bars' button widths; a window 60 pixels wider leaves that
    // line about 60 spare pixels to grant.
    const int needed = standard.ContentWidth() + navigation.ContentWidth() + filter.ContentWidth();
    frame->resize(needed + 60, 700);
    laidOut();
    EXPECT_LE(standard.width(), content + 60) << "only the line's room is granted";
    // Every action must have a visible button, meaning none was folded into an overflow menu to
    // make room for the stored width.
    for (const QToolBar* bar :
         {static_cast<QToolBar*>(&standard), static_cast<QToolBar*>(&navigation),
          static_cast<QToolBar*>(&filter)}) {
        for (QAction* action : bar->actions()) {
            const QWidget* button = bar->widgetForAction(action);
            EXPECT_TRUE(button != nullptr && button->isVisible())
                << bar->windowTitle().toStdString() << ": " << action->text().toStdString();
        }
    }
}

TEST_F(BarsTest, RestoringReadsOnlyVersionOneAndStopsAtABadEntry) {
    const QString hideNavigation =
        "wID=0032,cx=100,fStyle=000000A0;wID=0035,cx=24,fStyle=00000123;"
        "wID=0033,cx=200,fStyle=000000A1;wID=0034,cx=90,fStyle=000000A8";
    // Versions 2 and 0 are both ignored: neither the lock nor the entries' styles are applied.
    for (int version : {2, 0}) {
        writeLayout(version, 1, hideNavigation);
        frame->ReBar().RestoreBandLayout();
        EXPECT_FALSE(frame->ReBar().IsLocked()) << version;
        EXPECT_FALSE(frame->NavigationBar().isHidden()) << version;
    }

    // The filter bar first; an unknown id still styles the band at its
    // place; the damaged third entry leaves the rest where they were.
    writeLayout(1, 0,
                "wID=0036,cx=300,fStyle=00000080;wID=0999,cx=5,fStyle=00000008;"
                "wID=0033,cx=oops;wID=0034,cx=90,fStyle=00000008");
    frame->ReBar().RestoreBandLayout();
    // wID is read as a hexadecimal controlId: 0036 is 54 and goes first, while 50, 53, 51 and 52
    // keep their default order.
    EXPECT_EQ(bandIds(), (QList<int>{54, 50, 53, 51, 52}));
    // Index 1 holds the band with id 50, whose style came from the 0999 entry at the second place.
    EXPECT_TRUE(frame->ReBar().Bands().at(1)->isHidden()) << "the unknown id styled band 2";
    EXPECT_FALSE(frame->NavigationBar().isHidden()) << "entries after the damaged one are not read";
}

}  // namespace
