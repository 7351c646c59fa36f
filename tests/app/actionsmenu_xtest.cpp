// The Actions menu in the running program, chosen with the real pointer from
// the menu bar and from the toolbar's Actions button: its entries do what
// their File menu counterparts do. A screenshot of the World View after each
// is kept beside the test binary.

#include "app/appfixture.h"
#include "frame/mainframe.h"
#include "frame/menubar.h"
#include "frame/qvxtoolbar.h"
#include "support/eventloopwait.h"
#include "support/xinput.h"
#include "tree/leftview.h"
#include "tree/mytree.h"
#include "ui/popupmessages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

class ActionsMenuProgramTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        writeLabWorldView(1);
        startProgram();
        if (HasFatalFailure()) {
            return;
        }
        frame->activateWindow();
        ASSERT_TRUE(waitForWindowActive(frame));
        lab = app->Tree().FindItemByName(QStringLiteral("Lab"), nullptr);
        ASSERT_NE(lab, nullptr);
    }

    QPoint centreOfItem(QTreeWidgetItem* item) const {
        CLeftView* pane = frame->GetLeftView();
        pane->scrollToItem(item);
        return pane->viewport()->mapToGlobal(pane->ItemTextRect(item).center());
    }

    // The labels of the folder's children.
    QStringList childrenOfLab() const {
        QStringList labels;
        for (int i = 0; i < lab->childCount(); ++i) {
            labels << lab->child(i)->text(0);
        }
        return labels;
    }

    // The entries (without "&" and separators) of the Actions menu the
    // given way opens, read while it is open; closed with Escape.
    QStringList actionsEntries(const std::function<bool()>& open) {
        QStringList entries;
        QTimer reader;
        reader.setInterval(20);
        reader.callOnTimeout([&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr || !menu->isVisible()) {
                return;
            }
            reader.stop();
            for (const QAction* action : menu->actions()) {
                if (!action->isSeparator()) {
                    entries << action->text().remove(u'&');
                }
            }
            typeKeys({QStringLiteral("Escape")});
        });
        reader.start();
        if (!open() || !waitInEventLoop([&] { return !entries.isEmpty(); })) {
            ADD_FAILURE() << "the Actions menu did not open";
        }
        EXPECT_TRUE(waitInEventLoop([] { return QApplication::activePopupWidget() == nullptr; }))
            << "the Actions menu stayed open";
        return entries;
    }

    bool openActionsFromTheMenuBar() const {
        const CMenuBar& bar = frame->MenuBar();
        const QAction* actions = bar.actions().at(1);
        return actions->text() == u"&Actions" &&
               clickAt(bar.mapToGlobal(bar.actionGeometry(const_cast<QAction*>(actions)).center()));
    }

    bool openActionsFromTheToolbar() const {
        const CQVxToolBar& bar = frame->StandardBar();
        const QWidget* button = bar.widgetForAction(bar.actions().first());
        return button != nullptr && clickAt(button->mapToGlobal(button->rect().center()));
    }

    void keepScreenshot(const char* name) const {
        const QString path = QCoreApplication::applicationDirPath() + u'/' +
                             QString::fromLatin1(name) + QStringLiteral(".png");
        EXPECT_TRUE(frame->grab().save(path)) << path.toStdString();
    }

    QTreeWidgetItem* lab = nullptr;
    MenuEntryChooser chooser;
};

// With a folder selected, Actions > New Server adds a server to it and
// Actions > New Folder a folder, as File > New > Server and Folder do,
// from the menu bar and from the toolbar's Actions button alike.
TEST_F(ActionsMenuProgramTest, NewServerAndNewFolderAddToTheSelectedFolder) {
    const struct {
        const char* way;
        std::function<bool()> open;
        const char* entry;
        const char* added;
    } cases[] = {
        {"menu bar", [&] { return openActionsFromTheMenuBar(); }, "New Server", "New Server"},
        {"menu bar", [&] { return openActionsFromTheMenuBar(); }, "New Folder", "New Folder"},
        {"toolbar", [&] { return openActionsFromTheToolbar(); }, "New Server", "New Server"},
        {"toolbar", [&] { return openActionsFromTheToolbar(); }, "New Folder", "New Folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.way) + ": " + c.entry);
        ASSERT_TRUE(clickAt(centreOfItem(lab)));
        ASSERT_TRUE(waitInEventLoop([&] { return app->Tree().GetSelectedItem() == lab; }));
        const int before = static_cast<int>(childrenOfLab().count(QString::fromLatin1(c.added)));
        chooser.ChooseWhenOpen(QString::fromLatin1(c.entry));
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(waitInEventLoop([&] { return chooser.Chosen(); }))
            << "the entry was not clicked";
        EXPECT_TRUE(waitInEventLoop([&] {
            return childrenOfLab().count(QString::fromLatin1(c.added)) == before + 1;
        })) << childrenOfLab().join(u", ").toStdString();
        // The new item's name is open for editing: Escape keeps the name.
        ASSERT_TRUE(typeKeys({"Escape"}));
    }
    keepScreenshot("actions-menu-new-items");
}

// Whatever moves the selection, the Actions menu offers the selected
// item's entries: after Delete Folder has moved it to the server below the
// folder, those of the server, from the menu bar and the toolbar alike.
TEST_F(ActionsMenuProgramTest, AfterDeleteFolderItOffersTheEntriesOfTheServerSelected) {
    QTreeWidgetItem* alpha = app->Tree().FindItemByName(QStringLiteral("Alpha"), nullptr);
    ASSERT_NE(alpha, nullptr);
    app->Popups().SetPresenter(ShowMessageBox, CloseMessageBoxes);
    // The question is answered Yes, with the keyboard, once its box is up.
    QTimer answer;
    answer.setInterval(50);
    answer.callOnTimeout([&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            answer.stop();
            xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                     QString::number(box->winId())});
            typeKeys({QStringLiteral("Return")});
        }
    });
    const QStringList serverEntries{QStringLiteral("Log In"), QStringLiteral("New Server"),
                                    QStringLiteral("Rename Server"),
                                    QStringLiteral("Delete Server")};
    const struct {
        const char* way;
        std::function<bool()> open;
    } cases[] = {
        {"menu bar", [&] { return openActionsFromTheMenuBar(); }},
        {"toolbar", [&] { return openActionsFromTheToolbar(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        QTreeWidgetItem* doomed =
            app->Tree().AddFolderItem(lab, QStringLiteral("Doomed"), app->Tree().RootLevel());
        ASSERT_TRUE(clickAt(centreOfItem(doomed)));
        ASSERT_TRUE(waitInEventLoop([&] { return app->Tree().GetSelectedItem() == doomed; }));
        chooser.ChooseWhenOpen(QStringLiteral("Delete Folder"));
        answer.start();
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(waitInEventLoop([&] { return chooser.Chosen(); }))
            << "the entry was not clicked";
        ASSERT_TRUE(waitInEventLoop([&] { return !childrenOfLab().contains(u"Doomed"_qs); }));
        ASSERT_EQ(app->Tree().GetSelectedItem(), alpha);
        EXPECT_EQ(actionsEntries(c.open).join(u", ").toStdString(),
                  serverEntries.join(u", ").toStdString());
    }
}

}  // namespace
