/*
 * Drives the program's login panel with the real keyboard on an X desktop. The fixture starts the
 * program against a fake server that demands basic authentication for one user and password, adds
 * that server under the World View root and selects it so that its login panel shows. The test
 * clicks into each field, types through xdotool and presses Return in the password field, then
 * waits for the server's system to report it is logged in and for the server to have seen a login
 * query.
 */
#include "app/appfixture.h"
#include "frame/logindialog.h"
#include "frame/mainframe.h"
#include "server/mysystem.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/xinput.h"
#include "tree/mytree.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// The program's login panel on the desktop, typed into with the real
// keyboard.
class LoginPanelKeysTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The test body checks IsSkipped() and returns at once when this has skipped the test.
        QUILLEX_SKIP_WITHOUT_DESKTOP(true);
        ASSERT_TRUE(server.IsListening());
        fakelogin::ScriptLoggingIn(server);
        // These are the same user and password that the test types.
        server.RequireBasicAuth("ops", "pw");
        useProgramServices();
        ASSERT_TRUE(app->InitInstance({}));
        app->Prefs().SetInt(QStringLiteral("SCAuthentication"), 0);
        app->Prefs().SetInt(QStringLiteral("AskStorePass"), 0);
        // Later clicks go to screen points from mapToGlobal, which mean something only once the
        // window is exposed.
        ASSERT_TRUE(waitForWindowExposed(app->MainFrame()));
        serverItem = addLocalServerUnderRoot(server.Port());
        app->Tree().SelectItem(serverItem, true);
    }

    // Only the visible panel counts; this is nullptr until one shows.
    CLoginDialog* shownLoginPanel() {
        for (CLoginDialog* panel : app->MainFrame()->findChildren<CLoginDialog*>()) {
            if (panel->isVisible()) {
                return panel;
            }
        }
        return nullptr;
    }
    // Fields are matched by their "controlId" property, not by their order; nullptr when none
    // carries the id.
    static QLineEdit* field(QWidget& panel, int id) {
        for (QLineEdit* edit : panel.findChildren<QLineEdit*>()) {
            if (edit->property("controlId").toInt() == id) {
                return edit;
            }
        }
        return nullptr;
    }
    // Clicks into the field and types the text with the keyboard.
    static bool typeInto(QLineEdit& edit, const QString& text) {
        // Each step runs only if the one before it succeeded: the click must give the field focus
        // before any typing, and success needs the field to hold exactly the text, so a dropped
        // key shows up as a failure.
        return clickAt(edit.mapToGlobal(edit.rect().center())) &&
               waitInEventLoop([&] { return edit.hasFocus(); }) &&
               xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                        text}) &&
               waitInEventLoop([&] { return edit.text() == text; });
    }
    CMySystem& system() { return dynamic_cast<CMySystem&>(*app->Tree().GetSystem(serverItem)); }

    FakeVelnixServer server;
    QTreeWidgetItem* serverItem = nullptr;
};

TEST_F(LoginPanelKeysTest, EnterInThePasswordFieldLogsIn) {
    if (IsSkipped()) {
        return;
    }
    CLoginDialog* panel = nullptr;
    ASSERT_TRUE(waitInEventLoop([&] { return (panel = shownLoginPanel()) != nullptr; }));
    QLineEdit* user = field(*panel, CLoginDialog::kUserId);
    QLineEdit* password = field(*panel, CLoginDialog::kPasswordId);
    ASSERT_TRUE(user != nullptr && password != nullptr);
    ASSERT_TRUE(typeInto(*user, QStringLiteral("ops")));
    ASSERT_TRUE(typeInto(*password, QStringLiteral("pw")));
    // Clearing here leaves only the requests sent after Return for the check below.
    server.ClearRequests();

    // Return goes to whichever widget has focus, so a field that lost focus would send the key
    // elsewhere.
    ASSERT_TRUE(password->hasFocus()) << "the password field lost the keyboard";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));

    EXPECT_TRUE(waitInEventLoop([&] { return system().LoggedIn; }, 20000));
    EXPECT_FALSE(fakelogin::RequestsOf(server, fakelogin::kLoginQuery).empty());
}

}  // namespace
