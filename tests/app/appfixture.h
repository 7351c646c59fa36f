#pragma once

// A test's own application object in a temporary home: its services record
// their calls, and pop-up boxes are recorded and answered instead of shown.

#include "app/actiondialog.h"
#include "app/theapp.h"
#include "frame/mainframe.h"
#include "grid/mygrid.h"
#include "server/mysystem.h"
#include "support/eventloopwait.h"
#include "support/onworker.h"
#include "support/recordingappservices.h"
#include "support/temphome.h"
#include "support/xinput.h"
#include "tree/leftview.h"
#include "tree/mytree.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

// Clicks an entry of the next popup menu that opens, with the real pointer.
// A popup runs a loop of its own, which only a timer reaches.
class MenuEntryChooser {
public:
    MenuEntryChooser() {
        m_watch.setInterval(20);
        m_watch.callOnTimeout(&m_watch, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr || !menu->isVisible()) {
                return;
            }
            m_watch.stop();
            for (QAction* action : menu->actions()) {
                if (action->text().remove(u'&') == m_entry) {
                    m_chosen = clickAt(menu->mapToGlobal(menu->actionGeometry(action).center()));
                    return;
                }
            }
            ADD_FAILURE() << "no entry " << m_entry.toStdString();
            menu->close();
        });
    }

    // The entry's text without "&".
    void ChooseWhenOpen(const QString& entry) {
        m_entry = entry;
        m_chosen = false;
        m_watch.start();
    }
    // Whether the entry was clicked.
    bool Chosen() const { return m_chosen; }

private:
    QTimer m_watch;
    QString m_entry;
    bool m_chosen = false;
};

// A test that starts the real program with a World View of its own.
class ProgramTest : public TempHomeTest {
protected:
    // A World View file with the server "Alpha" on `port` in the folder
    // "Lab", spoken to with `protocol`, written as the one Quillex.ini opens
    // at start-up.
    QString writeLabWorldView(quint16 port, const QByteArray& protocol = "http") {
        const QString worldView = writeFile(
            QStringLiteral("views/lab.zwv"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tree>\n  <root label='World View'>\n"
            "    <folder label='Lab'>\n"
            "      <system label='Alpha' server-type='.' hostname='127.0.0.1' web-port='" +
                QByteArray::number(port) + "' protocol='" + protocol +
                "'>\n      </system>\n    </folder>\n  </root>\n</tree>\n");
        writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"),
                  "ZWV=" + worldView.toUtf8() + '\n');
        return worldView;
    }

    // The server "Alpha" of the Lab World View in `tree`, logged in; null,
    // with a failure, when it cannot be.
    static QTreeWidgetItem* logInToAlpha(CMyTree& tree) {
        QTreeWidgetItem* server = tree.FindItemByName(QStringLiteral("Alpha"), nullptr);
        auto* system =
            server != nullptr ? dynamic_cast<CMySystem*>(tree.GetSystem(server)) : nullptr;
        QString error;
        if (system == nullptr || system->Login(error, &tree, server, false) == 0) {
            ADD_FAILURE() << "no login to Alpha: " << error.toStdString();
            return nullptr;
        }
        return server;
    }
};

// The real program run in this process on the X server, for tests that
// drive it with the real pointer and keys (xdotool). Its boxes are recorded
// and answered with the first button.
class RunningProgramTest : public ProgramTest {
protected:
    // The command of the Stop button.
    static constexpr int kStopCommand = 32782;

    // Skips the test without an X server or xdotool; derived fixtures go on
    // only when IsSkipped() is false.
    void SetUp() override {
        TempHomeTest::SetUp();
        QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    }

    // The program with the application's own services, not yet started.
    void newProgram() {
        app = std::make_unique<CTheApp>();
        app->Popups().SetPresenter([this](QWidget*, const QString&, const QString& text, int) {
            boxes << text;
            return 1;
        });
    }

    // Starts the program with the application's own services, its window
    // shown.
    void startProgram() {
        newProgram();
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->MainFrame();
        ASSERT_TRUE(waitForWindowExposed(frame));
    }

    // Starts the program on the World View of writeLabWorldView, its window
    // active, and logs in to "Alpha", whose item `alpha` then holds the
    // server's tree.
    void startLoggedInToAlpha() {
        startProgram();
        if (HasFatalFailure()) {
            return;
        }
        frame->activateWindow();
        ASSERT_TRUE(waitForWindowActive(frame));
        alpha = logInToAlpha(app->Tree());
        ASSERT_NE(alpha, nullptr);
    }

    void TearDown() override {
        app.reset();
        ProgramTest::TearDown();
    }

    // The script's lines typed into the action pad, in place of its text,
    // with the real keyboard. Without a window manager a click gives no
    // window the keyboard: the pad takes it, then the click its editor.
    static bool typeIntoPad(CActionDialog& pad, const QStringList& lines) {
        if (!xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                      QString::number(pad.winId())}) ||
            !clickAt(pad.Pad().mapToGlobal(pad.Pad().rect().center())) ||
            !typeKeys({QStringLiteral("ctrl+a"), QStringLiteral("Delete")})) {
            return false;
        }
        for (const QString& line : lines) {
            if (!xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                          line}) ||
                !typeKeys({QStringLiteral("Return")})) {
                return false;
            }
        }
        return true;
    }

    // Where the pointer clicks a World View item, scrolled into view.
    QPoint centreOfItem(QTreeWidgetItem* item) const {
        QTreeWidget* pane = frame->GetLeftView();
        pane->scrollToItem(item);
        return pane->viewport()->mapToGlobal(pane->visualItemRect(item).center());
    }

    // The item `label` under "Alpha" clicked with the pointer, and its
    // grid's load ended with `rows` data rows shown; null, with a failure,
    // when it is not within `timeoutMs`.
    CMyGrid* showGrid(const char* label, int rows, int timeoutMs = 30000) {
        QTreeWidgetItem* item = app->Tree().FindItemByName(QString::fromLatin1(label), alpha);
        EXPECT_NE(item, nullptr) << label << " among " << childLabels().join(u", ").toStdString();
        CMyGrid* grid = frame->GetGrid();
        const bool shown = item != nullptr && clickAt(centreOfItem(item)) &&
                           waitInEventLoop(
                               [&] {
                                   return app->Tree().GetSelectedItem() == item &&
                                          grid->isVisible() && !grid->IsLoadRunning() &&
                                          !grid->IsFetching() &&
                                          grid->GetRowCount() - grid->GetFixedRowCount() == rows;
                               },
                               timeoutMs);
        EXPECT_TRUE(shown) << label;
        return shown ? grid : nullptr;
    }

    QStringList childLabels() const {
        QStringList labels;
        for (int i = 0; i < alpha->childCount(); ++i) {
            labels << alpha->child(i)->text(0);
        }
        return labels;
    }

    std::unique_ptr<CTheApp> app;
    CMainFrame* frame = nullptr;
    QStringList boxes;
    QTreeWidgetItem* alpha = nullptr;
};

class AppFixture : public TempHomeTest {
protected:
    struct Box {
        QString text;
        int type;
        QString caption;
    };

    void SetUp() override {
        TempHomeTest::SetUp();
        newApp();
    }

    // A fresh application object in place of the current one.
    void newApp() {
        app.reset();
        app = std::make_unique<CTheApp>();
        auto recording = std::make_unique<RecordingAppServices>(*app);
        services = recording.get();
        app->SetServices(std::move(recording));
        app->Popups().SetPresenter(
            [this](QWidget*, const QString& caption, const QString& text, int type) {
                boxes.push_back({text, type, caption});
                return boxAnswer;
            });
    }

    void TearDown() override {
        app.reset();
        TempHomeTest::TearDown();
    }

    // The program's own services in place of the recording ones.
    void useProgramServices() {
        services = nullptr;
        app->SetServices(std::make_unique<CTheAppServices>(*app));
    }

    QString settingsFolder() const { return configHome() + QStringLiteral("/Zorvic/QVX"); }

    // A server entry "Srv" for a local server on `port` right under the World
    // View's root, which is made when the World View has none.
    QTreeWidgetItem* addLocalServerUnderRoot(quint16 port) {
        CMyTree& tree = app->Tree();
        if (tree.GetRootItem() == nullptr) {
            tree.AddRootItem(QStringLiteral("World View"));
        }
        CMySystem connection;
        connection.Host = QStringLiteral("127.0.0.1");
        connection.WebPort = port;
        return tree.AddSystemItem(tree.GetRootItem(), QStringLiteral("Srv"), connection);
    }

    std::unique_ptr<CTheApp> app;
    RecordingAppServices* services = nullptr;
    std::vector<Box> boxes;
    int boxAnswer = 1;
};
