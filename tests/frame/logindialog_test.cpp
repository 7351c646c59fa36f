/*
 * Drives the login, logout and save-login-settings panels against a local FakeVelnixServer, and
 * checks what reaches the server, which popups appear, the logged-in state and what is stored in
 * the preferences. LoginPanelTest sets up a temporary home and a log, scripts the server's
 * replies, and builds a one-entry World View whose CMySystem points at the server's port. Each
 * test builds a CLoginDialog through makePanel, types into fields found by their controlId
 * property, then calls OnOK. RecordingWireServices collects every popup and can run a hook when
 * the login lets events run. The smart-card tests load a PKCS#11 module, either SoftHsmToken's
 * shared token or the scripted module, and check PIN counts, the certificate choice, and that the
 * PIN is dropped at the last logout.
 */
#include "frame/logindialog.h"
#include "frame/logoutdialog.h"
#include "frame/saveloginsettingsdialog.h"
#include "frame/smartcardlogin.h"
#include "framework/kformat.h"
#include "framework/klog.h"
#include "server/mysystem.h"
#include "settings/buildstamp.h"
#include "settings/preferences.h"
#include "support/fakeloginreplies.h"
#include "support/recordingmysystemsite.h"
#include "support/recordingwireservices.h"
#include "support/scriptedpkcs11.h"
#include "support/softhsmtoken.h"
#include "support/temphome.h"
#include "tree/mytree.h"
#include "tree/treetexts.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using Reply = FakeVelnixServer::Reply;

// Returns the first child of type Widget whose controlId property equals id, or null when none
// matches; callers dereference the result at once, so the panel must have that control. A child
// without the property reads as 0 through toInt.
template <typename Widget>
Widget* control(QWidget& panel, int id) {
    for (Widget* widget : panel.findChildren<Widget*>()) {
        if (widget->property("controlId").toInt() == id) {
            return widget;
        }
    }
    return nullptr;
}

// Fixture shared by every login test; all members live for one test, and TearDown destroys the
// panel first, before the build-number override is cleared and the temporary home removed.
class LoginPanelTest : public TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        // The log lives under the temporary root, so the unattended smart-card test's scan of that
        // root for the PIN also covers the log.
        logPath = TempHomeTest::root() + QStringLiteral("/Quillex.log");
        // The debug file is named beside the log; the unattended smart-card test writes a level
        // into it before calling kDebugLevel.
        kInit(QStringLiteral("ZRM"), logPath, TempHomeTest::root() + QStringLiteral("/Quillex.dbg"),
              0);
        // Every entry built below takes the server's port, so a server that failed to listen would
        // make every login test meaningless.
        ASSERT_TRUE(server.IsListening());
        fakelogin::ScriptCmiLogAndCancel(server);
        // The tree needs a real widget to hold the items that addAlpha and the tests add.
        tree.AttachTreeCtrl(&treeControl);
        site.prefs = &preferences;
        site.tree = &tree;
        // Password mode is the default; the smart-card tests switch this to 1 before they build a
        // panel.
        prefs().SetInt(QStringLiteral("SCAuthentication"), 0);
        item = addAlpha();
    }
    // A World View of one server entry, "alpha", for the fake server.
    QTreeWidgetItem* addAlpha() {
        // A fresh root is added on each call, so a test can rebuild the entry after deleting it or
        // replacing the whole tree.
        rootItem = tree.AddRootItem(QStringLiteral("W"));
        CMySystem settings;
        settings.Host = QStringLiteral("127.0.0.1");
        settings.WebPort = server.Port();
        return tree.AddSystemItem(rootItem, QStringLiteral("alpha"), settings);
    }
    void TearDown() override {
        panel.reset();
        SetBuildNumOverride(QString());
        TempHomeTest::TearDown();
    }
    CPreferences& prefs() { return preferences; }
    CMySystem& system(QTreeWidgetItem* at = nullptr) {
        // With no item given, the fixture's current entry is used; the reference dynamic_cast
        // throws std::bad_cast if that system is not a CMySystem.
        return dynamic_cast<CMySystem&>(*tree.GetSystem(at != nullptr ? at : item));
    }
    CLoginDialog& makePanel(QTreeWidgetItem* at = nullptr) {
        // Any earlier panel is destroyed here. The remember prompt is replaced by a counter, so no
        // dialog opens and the tests can count how often it was asked.
        panel = std::make_unique<CLoginDialog>(nullptr, at != nullptr ? at : item, tree, prefs());
        panel->AskToRememberLogin = [this] { ++rememberAsked; };
        return *panel;
    }
    QLineEdit* edit(int id) { return control<QLineEdit>(*panel, id); }
    void type(int id, const QString& text) {
        QLineEdit* field = edit(id);
        field->setText(text);
        // QLineEdit::setText does not emit textEdited, which only fires for user edits, so the
        // signal is emitted by hand for the panel to react as if the user typed.
        Q_EMIT field->textEdited(text);
    }
    std::vector<FakeVelnixServer::Request> logins() const {
        // Only requests whose query has Action=Login count; an empty result means the panel never
        // sent a login.
        return fakelogin::RequestsOf(server, "Action=Login");
    }
    QStringList popupTexts() const {
        // Texts come back in the order the popups were shown, so tests can compare whole
        // sequences.
        QStringList texts;
        for (const auto& popup : services.popups()) {
            texts << popup.text;
        }
        return texts;
    }

    RecordingWireServices services;
    CPreferences preferences;
    RecordingMySystemSite site;
    FakeVelnixServer server;
    QTreeWidget treeControl;
    CMyTree tree;
    QTreeWidgetItem* rootItem = nullptr;
    QTreeWidgetItem* item = nullptr;
    std::unique_ptr<CLoginDialog> panel;
    int rememberAsked = 0;
    QString logPath;
};

TEST_F(LoginPanelTest, PasswordLoginCases) {
    // One row per password case: expectedString is the resource id of the single expected popup,
    // and an empty port leaves the port field as loaded.
    struct Case {
        const char* name;
        const char16_t* user;
        const char16_t* password;
        const char16_t* port;  // empty: the server's
        int askStorePass;
        unsigned expectedString;  // 0: no box
        bool expectRequest;
        bool expectLoggedIn;
        int expectAsked;
    };
    const Case cases[] = {
        {"good login asks to remember", u"ops", u"pw", u"", 1, 0, true, true, 1},
        {"AskStorePass 0 asks nothing", u"ops", u"pw", u"", 0, 0, true, true, 0},
        {"empty password", u"ops", u"", u"", 1, 549, false, false, 0},
        {"port 0", u"ops", u"pw", u"0", 1, 100, false, false, 0},
        {"401", u"ops", u"bad", u"", 1, 553, true, false, 0},
    };
    // The server is scripted once for all cases; with basic auth set to ops/pw, the "bad" password
    // is the only one that reaches the server and is refused.
    fakelogin::ScriptLogin(server, FakeLoginReply());
    server.RequireBasicAuth("ops", "pw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearRequests();
        services.clearPopups();
        rememberAsked = 0;
        // Each case starts logged out with the server's port restored, since the "port 0" case
        // typed 0 into the port field and the panel writes ports back into the system.
        system().Logout(&tree, item);
        system().WebPort = server.Port();
        prefs().SetInt(QStringLiteral("AskStorePass"), c.askStorePass);
        makePanel();
        type(CLoginDialog::kUserId, QString::fromUtf16(c.user));
        type(CLoginDialog::kPasswordId, QString::fromUtf16(c.password));
        // An empty port string has a 0 as its first unit; only then is the port field left
        // untouched.
        if (c.port[0] != 0) {
            type(CLoginDialog::kPortId, QString::fromUtf16(c.port));
        }
        panel->OnOK();
        // The empty password and port 0 are refused before anything is sent, while the 401 case
        // does send a request and then stays logged out.
        EXPECT_EQ(!logins().empty(), c.expectRequest);
        EXPECT_EQ(system().LoggedIn, c.expectLoggedIn);
        EXPECT_EQ(rememberAsked, c.expectAsked);
        const QStringList texts = popupTexts();
        if (c.expectedString != 0) {
            // Exactly one popup is allowed, and its text must be the translated resource string
            // for the expected id.
            ASSERT_EQ(texts.size(), 1) << texts.join(u'|').toStdString();
            EXPECT_EQ(texts.front(), TranslatedResourceString(c.expectedString));
        } else {
            EXPECT_TRUE(texts.isEmpty()) << texts.join(u'|').toStdString();
        }
    }
}

// Log In lets the window's events run before its request goes out, and the
// user may delete the server entry or open another World View then: the
// entry that went is not logged in, and nothing of it is read again.
TEST_F(LoginPanelTest, AServerEntryGoneBeforeTheLoginGoesOutIsNotLoggedIn) {
    fakelogin::ScriptLogin(server, FakeLoginReply());
    const struct {
        const char* name;
        bool worldView;
    } cases[] = {{"the entry deleted", false}, {"another World View opened", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearRequests();
        services.clearPopups();
        makePanel();
        type(CLoginDialog::kUserId, u"ops"_qs);
        type(CLoginDialog::kPasswordId, u"pw"_qs);
        // The hook runs once, when the panel lets the window's events run: it clears itself first
        // so a nested run does not repeat it, then deletes the entry or replaces the tree with a
        // single root labelled Other.
        services.onPump = [&] {
            services.onPump = {};
            if (c.worldView) {
                ASSERT_EQ(tree.ReplaceFromXML(u"<tree><root label='Other'/></tree>"_qs), 1);
            } else {
                tree.DeleteItem(item);
            }
        };
        panel->OnOK();
        // An emptied hook proves the panel did let events run before it would have sent the login.
        EXPECT_FALSE(services.onPump) << "the login let events run";
        EXPECT_TRUE(logins().empty());
        EXPECT_TRUE(popupTexts().isEmpty()) << popupTexts().join(u'|').toStdString();
        // The old item no longer names a live entry, so the panel is destroyed and a new alpha
        // entry is built for the next case.
        panel.reset();
        item = addAlpha();
    }
}

// Only the default ports follow the protocol: 80 with HTTPS becomes 443 and 443 with HTTP becomes
// 80, while 8080 stays 8080 either way; the system's Protocol and WebPort must match the field
// afterwards.
TEST_F(LoginPanelTest, ProtocolSwitchMovesOnlyTheDefaultPorts) {
    makePanel();
    const struct {
        const char16_t* port;
        bool https;
        const char16_t* expected;
    } cases[] = {{u"80", true, u"443"},
                 {u"443", false, u"80"},
                 {u"8080", true, u"8080"},
                 {u"8080", false, u"8080"}};
    for (const auto& c : cases) {
        type(CLoginDialog::kPortId, QString::fromUtf16(c.port));
        control<QRadioButton>(*panel, c.https ? CLoginDialog::kHttpsId : CLoginDialog::kHttpId)
            ->click();
        EXPECT_EQ(edit(CLoginDialog::kPortId)->text(), QString::fromUtf16(c.expected));
        EXPECT_EQ(system().Protocol, c.https ? u"https"_qs : u"http"_qs);
        EXPECT_EQ(system().WebPort, QString::fromUtf16(c.expected).toInt());
    }
}

TEST_F(LoginPanelTest, ForceMismatchSendsTheMismatchBuildAndResetsIt) {
    fakelogin::ScriptLogin(server, FakeLoginReply());
    makePanel();
    type(CLoginDialog::kUserId, u"ops"_qs);
    type(CLoginDialog::kPasswordId, u"pw"_qs);
    // LoginWithBuildNum sends the given build number with ProtocolVersion=9999, and afterwards
    // GetBuildNum must no longer return it, so the override lasts for that one login only.
    panel->LoginWithBuildNum(u"99033112"_qs);
    ASSERT_FALSE(logins().empty());
    EXPECT_TRUE(logins().front().query.contains("ProtocolVersion=9999"));
    EXPECT_TRUE(logins().front().query.contains("ClientBuildNum=99033112"));
    EXPECT_NE(GetBuildNum(), u"99033112"_qs);
}

TEST_F(LoginPanelTest, MismatchedClientTemplateNeverOffersToRemember) {
    FakeLoginReply reply;
    // The tree in the login reply is a single browser component whose main URL carries the
    // MismatchedClient template; after login it becomes the first part of the selected item.
    reply.tree =
        "<component label='Old' panel-type='browser' "
        "main-browser-url='/cmi/x?template=MismatchedClient'/>";
    fakelogin::ScriptLogin(server, reply);
    prefs().SetInt(QStringLiteral("AskStorePass"), 1);
    makePanel();
    type(CLoginDialog::kUserId, u"ops"_qs);
    type(CLoginDialog::kPasswordId, u"pw"_qs);
    panel->OnOK();
    ASSERT_TRUE(system().LoggedIn);
    const CMyItem* selected = tree.GetMyItem(tree.GetSelectedItem());
    ASSERT_NE(selected, nullptr);
    ASSERT_GT(selected->Parts.Count(), 0);
    EXPECT_TRUE(selected->Parts.GetNameAt(0).contains(u"template=MismatchedClient"))
        << selected->Parts.GetNameAt(0).toStdString();
    // AskStorePass is 1 here, so a zero count shows that this template alone keeps the remember
    // prompt from being offered.
    EXPECT_EQ(rememberAsked, 0);
}

TEST_F(LoginPanelTest, SmartCardModeControls) {
    // In smart-card mode HTTPS is forced with HTTP disabled, user and password are disabled, and
    // the PIN field is shown, enabled and masked.
    prefs().SetInt(QStringLiteral("SCAuthentication"), 1);
    makePanel();
    EXPECT_TRUE(control<QRadioButton>(*panel, CLoginDialog::kHttpsId)->isChecked());
    EXPECT_FALSE(control<QRadioButton>(*panel, CLoginDialog::kHttpId)->isEnabled());
    EXPECT_FALSE(edit(CLoginDialog::kUserId)->isEnabled());
    EXPECT_FALSE(edit(CLoginDialog::kPasswordId)->isEnabled());
    EXPECT_TRUE(edit(CLoginDialog::kPinId)->isEnabled());
    EXPECT_FALSE(edit(CLoginDialog::kPinId)->isHidden());
    EXPECT_EQ(edit(CLoginDialog::kPinId)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit(CLoginDialog::kPasswordId)->echoMode(), QLineEdit::Password);
}

TEST_F(LoginPanelTest, SmartCardModuleMissingSaysSoAndSendsNothing) {
    prefs().SetInt(QStringLiteral("SCAuthentication"), 1);
    // A module path that does not exist gives one popup that names the path, and no login request.
    prefs().SetString(QStringLiteral("SCModule"), QStringLiteral("/nonexistent/p11.so"));
    makePanel();
    type(CLoginDialog::kPinId, u"1234"_qs);
    panel->OnOK();
    const QStringList texts = popupTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.front().startsWith(u"ActiveClient is not installed."));
    EXPECT_TRUE(texts.front().contains(u"/nonexistent/p11.so"));
    EXPECT_TRUE(logins().empty());
}

TEST_F(LoginPanelTest, SmartCardPinsAndNoneedWithoutTouchingStoredCredentials) {
    // An empty error means the shared token was set up; every other check in this test depends on
    // it.
    const SoftHsmToken& token = SoftHsmToken::Shared();
    ASSERT_TRUE(token.error.isEmpty()) << token.error.toStdString();
    prefs().SetInt(QStringLiteral("SCAuthentication"), 1);
    prefs().SetString(QStringLiteral("SCModule"), token.modulePath);
    prefs().SetInt(QStringLiteral("StoreUsernames"), 1);
    prefs().SetInt(QStringLiteral("StorePasswords"), 1);
    const QString key = kFormat(u"127.0.0.1:%d", server.Port());
    prefs().SetCredentials(key, u"ops"_qs, u"stored"_qs);
    makePanel();
    // HTTPS would need the card's key; the listing is what is tested here.
    control<QRadioButton>(*panel, CLoginDialog::kHttpsId)->setChecked(false);

    QStringList offered;
    // The chooser records the lines it is offered and returns -1, which the panel treats as a
    // Cancel in the certificate dialog.
    panel->SmartCard().SetChooser([&offered](const QStringList& lines) {
        offered = lines;
        return -1;
    });
    // Three wrong PINs count the allowed attempts down 2, 1, 0, and an empty PIN is then refused
    // with its own message; none of these reaches the chooser or the server.
    for (const char* wrong : {"9999", "8888", "7777"}) {
        type(CLoginDialog::kPinId, QString::fromLatin1(wrong));
        panel->OnOK();
    }
    type(CLoginDialog::kPinId, QString());
    panel->OnOK();
    EXPECT_EQ(popupTexts(),
              QStringList({u"Invalid PIN.\nAttempts allowed before locking smart card: 2"_qs,
                           u"Invalid PIN.\nAttempts allowed before locking smart card: 1"_qs,
                           u"Invalid PIN.\nAttempts allowed before locking smart card: 0"_qs,
                           u"PIN code is required."_qs}));
    services.clearPopups();
    type(CLoginDialog::kPinId, QString::fromLatin1(SoftHsmToken::kPin));
    // With the right PIN the certificates are listed, and the cancelled choice gives a single
    // popup and sends nothing.
    panel->OnOK();  // Cancel in the certificate dialog
    EXPECT_EQ(popupTexts(), QStringList{u"A certificate must be selected."_qs});
    EXPECT_TRUE(offered.contains(u"Name: Test Operator; Issuer: Quillex Test CA"_qs))
        << offered.join(u'|').toStdString();
    // Two lines must be offered, the test operator's certificate among them.
    EXPECT_EQ(offered.size(), 2);
    EXPECT_TRUE(logins().empty());

    QString user;
    QString password;
    // The count must be 1 and the stored user and password must be unchanged.
    ASSERT_EQ(prefs().GetCredentials(key, user, password), 1);
    EXPECT_EQ(user, u"ops"_qs);
    EXPECT_EQ(password, u"stored"_qs);
}

TEST_F(LoginPanelTest, ScriptedCardsBoxesAndResults) {
    // Each case's script string sets how the scripted module behaves; an empty string uses its
    // default behaviour.
    ASSERT_FALSE(scriptedpkcs11::ModulePath().isEmpty());
    prefs().SetString(QStringLiteral("SCModule"), scriptedpkcs11::ModulePath());
    struct Case {
        const char* script;
        const char16_t* pin;
        int wrongPinsBefore;
        int expected;
        const char16_t* box;  // empty: none
    };
    // wrongPinsBefore seeds the counter passed by reference: with 2 wrong PINs already counted,
    // one more leaves 0 attempts, as the fifth case shows.
    const Case cases[] = {
        {"noreader", u"1234", 0, CSmartCardLogin::kNoReader,
         u"No smart card reader attached to this system."},
        {"nocard", u"1234", 0, CSmartCardLogin::kNoCard,
         u"Insert the smart card into the smart card reader."},
        {"locked", u"1234", 0, CSmartCardLogin::kLocked, u"Smart card is locked."},
        {"finaltry", u"9999", 0, CSmartCardLogin::kWrongPin,
         u"Invalid PIN.\nAttempts allowed before locking smart card: 1"},
        {"", u"9999", 2, CSmartCardLogin::kWrongPin,
         u"Invalid PIN.\nAttempts allowed before locking smart card: 0"},
        {"failfind", u"1234", 0, CSmartCardLogin::kFailed, u""},
        // The one object does not decode: nothing to choose.
        {"", u"1234", 0, CSmartCardLogin::kNoneChosen, u""},
    };
    // One CSmartCardLogin is used across all cases; it starts with "not asked" in offered, so a
    // chooser call is visible afterwards.
    CSmartCardLogin smartCard(prefs(), nullptr);
    QStringList offered{u"not asked"_qs};
    smartCard.SetChooser([&offered](const QStringList& lines) {
        offered = lines;
        return -1;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(scriptedpkcs11::SetScript(c.script));
        services.clearPopups();
        int wrongPins = c.wrongPinsBefore;
        CMySystem target;
        EXPECT_EQ(
            smartCard.GetCertificatesFromSmartCard(QString::fromUtf16(c.pin), &target, wrongPins),
            c.expected);
        const QStringList texts = popupTexts();
        if (c.box[0] == 0) {
            EXPECT_TRUE(texts.isEmpty()) << texts.join(u'|').toStdString();
        } else {
            EXPECT_EQ(texts, QStringList{QString::fromUtf16(c.box)});
        }
        // No outcome in this table may leave a client certificate on the target.
        EXPECT_FALSE(target.HasClientCertificate());
    }
    // The list starts as "not asked", so an empty list here means the chooser was called, by the
    // last case, with nothing to offer.
    EXPECT_TRUE(offered.isEmpty());
    // The empty script is set again, so the module is left on its default behaviour after this
    // test.
    scriptedpkcs11::SetScript("");
}

// The card stays logged in for the TLS engine after the first login, so a
// later panel's PIN must still be checked rather than taken as proof.
TEST_F(LoginPanelTest, AfterACardLoginAWrongPinIsStillRefused) {
    const SoftHsmToken& token = SoftHsmToken::Shared();
    ASSERT_TRUE(token.error.isEmpty()) << token.error.toStdString();
    prefs().SetInt(QStringLiteral("SCAuthentication"), 1);
    prefs().SetString(QStringLiteral("SCModule"), token.modulePath);
    prefs().SetInt(QStringLiteral("AskStorePass"), 0);
    // Both servers are built with the token's CA certificate and reached over HTTPS.
    FakeVelnixServer firstServer(token.caPem);
    FakeVelnixServer secondServer(token.caPem);
    ASSERT_TRUE(firstServer.IsListening() && secondServer.IsListening());
    const auto itemFor = [this](const QString& name, FakeVelnixServer& server) {
        fakelogin::ScriptLogin(server, FakeLoginReply());
        CMySystem settings;
        settings.Host = QStringLiteral("127.0.0.1");
        settings.Protocol = QStringLiteral("https");
        settings.WebPort = server.Port();
        return tree.AddSystemItem(rootItem, name, settings);
    };
    QTreeWidgetItem* first = itemFor(u"first"_qs, firstServer);
    QTreeWidgetItem* second = itemFor(u"second"_qs, secondServer);
    int chosen = 0;
    // Builds a fresh panel for the entry, answers the chooser with the test operator's line,
    // counting each call, and tries every PIN in turn; the panel is kept afterwards so the test
    // can go on typing into it.
    const auto loginWith = [&](QTreeWidgetItem* at, const QStringList& pins) {
        makePanel(at);
        panel->SmartCard().SetChooser([&chosen](const QStringList& lines) {
            ++chosen;
            return static_cast<int>(
                lines.indexOf(u"Name: Test Operator; Issuer: Quillex Test CA"_qs));
        });
        for (const QString& pin : pins) {
            type(CLoginDialog::kPinId, pin);
            panel->OnOK();
        }
        return system(at).LoggedIn;
    };

    ASSERT_TRUE(loginWith(first, {QString::fromLatin1(SoftHsmToken::kPin)}))
        << popupTexts().join(u'|').toStdString();
    ASSERT_EQ(chosen, 1);
    ASSERT_FALSE(fakelogin::RequestsOf(firstServer, "Action=Login").empty());
    // The first server must have seen the token's client subject, so the card's certificate really
    // was used.
    EXPECT_EQ(fakelogin::RequestsOf(firstServer, "Action=Login").front().clientSubject,
              token.clientSubject);
    services.clearPopups();

    // Both wrong PINs on the second entry are refused with counts 2 and 1, and the chooser is not
    // reached again, so chosen stays 1.
    EXPECT_FALSE(
        loginWith(second, {u"9999"_qs, QString::fromLatin1(SoftHsmToken::kPin) + u"0"_qs}));
    EXPECT_EQ(popupTexts(),
              QStringList({u"Invalid PIN.\nAttempts allowed before locking smart card: 2"_qs,
                           u"Invalid PIN.\nAttempts allowed before locking smart card: 1"_qs}));
    EXPECT_EQ(chosen, 1) << "the certificate dialog opened for a wrong PIN";
    EXPECT_TRUE(fakelogin::RequestsOf(secondServer, "Action=Login").empty());
    services.clearPopups();

    // The same second panel, given the right PIN, logs in and opens the chooser a second time.
    type(CLoginDialog::kPinId, QString::fromLatin1(SoftHsmToken::kPin));
    panel->OnOK();
    EXPECT_TRUE(system(second).LoggedIn) << popupTexts().join(u'|').toStdString();
    EXPECT_EQ(chosen, 2);

    panel.reset();
    system(first).Logout(&tree, first);
    system(second).Logout(&tree, second);
    // Logging out both entries must leave no smart-card login held.
    EXPECT_TRUE(g_SmartCardLogin.first.isEmpty());
}

TEST_F(LoginPanelTest, UnattendedSmartCardLoginAsksOnceAndTheLastLogoutForgetsThePin) {
    const SoftHsmToken& token = SoftHsmToken::Shared();
    ASSERT_TRUE(token.error.isEmpty()) << token.error.toStdString();
    // Level 9 is written into the debug file before kDebugLevel, and 0 is written back the same
    // way at the end; the scan below checks the log of the run between them.
    writeFile(QStringLiteral("Quillex.dbg"), "9\n");
    kDebugLevel(1);
    prefs().SetString(QStringLiteral("SCModule"), token.modulePath);
    CSmartCardLogin smartCard(prefs(), nullptr);
    QStringList pins = {QStringLiteral("1111"), QString::fromLatin1(SoftHsmToken::kPin)};
    int asked = 0;
    // The asker hands out the PINs in order and reports a cancel once they run out; the first PIN
    // is wrong, so the right one is needed on the second ask.
    smartCard.SetPinAsker([&](const QString& tokenLabel, bool, QString& pin) {
        EXPECT_EQ(tokenLabel, QString::fromLatin1(SoftHsmToken::kTokenLabel));
        if (asked >= pins.size()) {
            return false;
        }
        pin = pins.at(asked++);
        return true;
    });
    smartCard.SetChooser([](const QStringList& lines) {
        return static_cast<int>(lines.indexOf(u"Name: Test Operator; Issuer: Quillex Test CA"_qs));
    });
    CMySystem first;
    first.Host = u"one.example"_qs;
    first.Protocol = u"https"_qs;
    first.WebPort = 443;
    CMySystem second;
    second.Host = u"two.example"_qs;
    second.Protocol = u"https"_qs;
    second.WebPort = 443;

    // An unattended login stores noneed as both user and password and attaches the client
    // certificate.
    ASSERT_TRUE(smartCard.PrepareLogin(&first));
    EXPECT_EQ(asked, 2) << "a wrong PIN asks again";
    EXPECT_EQ(first.User, u"noneed"_qs);
    EXPECT_EQ(first.Password, u"noneed"_qs);
    EXPECT_TRUE(first.HasClientCertificate());
    // The second system reuses the certificate chosen for the first, so the asker is not called
    // again and the count stays 2.
    ASSERT_TRUE(smartCard.PrepareLogin(&second));
    EXPECT_EQ(asked, 2) << "the certificate chosen in this run serves later logins";
    EXPECT_TRUE(second.HasClientCertificate());

    first.LoggedIn = true;
    first.Logout(nullptr, nullptr);
    // After the first logout the card's login is still held because the second system is still
    // logged in; the second logout clears it along with the stored certificate.
    EXPECT_FALSE(g_SmartCardLogin.first.isEmpty()) << "another server still uses the card";
    second.LoggedIn = true;
    second.Logout(nullptr, nullptr);
    EXPECT_TRUE(g_SmartCardLogin.first.isEmpty());
    EXPECT_TRUE(g_SmartCardCertificate.isEmpty());

    // Preferences are saved first, so the scan covers the settings file as well as the log, and no
    // file under the temporary root may hold the PIN.
    prefs().SavePrefs(1);
    QDirIterator files(TempHomeTest::root(), QDir::Files, QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_FALSE(readFile(path).contains(SoftHsmToken::kPin)) << path.toStdString();
        ++read;
    }
    EXPECT_GE(read, 2);  // the log and the settings at least
    writeFile(QStringLiteral("Quillex.dbg"), "0\n");
    kDebugLevel(1);
}

TEST_F(LoginPanelTest, LogoutPanelLineAndLogoutSendsNothing) {
    fakelogin::ScriptLogin(server, FakeLoginReply());
    makePanel();
    type(CLoginDialog::kUserId, u"ops"_qs);
    type(CLoginDialog::kPasswordId, u"pw"_qs);
    panel->OnOK();
    ASSERT_TRUE(system().LoggedIn);
    // The status line joins host, user, product version and OS in brackets; for a system with no
    // version or OS those slots stay blank, as the versionless case shows.
    EXPECT_EQ(CLogoutDialog::StatusLine(system()),
              u"[ 127.0.0.1 | ops | Velnix PM 5.2 | linux ]"_qs);
    server.ClearRequests();
    CLogoutDialog logout(nullptr, item, tree);
    logout.OnOK();
    EXPECT_FALSE(system().LoggedIn);
    // Logging out only clears the local state; the cleared request list must stay empty.
    EXPECT_TRUE(server.Requests().empty());

    CMySystem versionless;
    versionless.Host = u"h"_qs;
    versionless.User = u"u"_qs;
    EXPECT_EQ(CLogoutDialog::StatusLine(versionless), u"[ h | u |   |  ]"_qs);
}

TEST_F(LoginPanelTest, SaveLoginSettingsEnablesAutoLoginOnlyWithBoth) {
    prefs().SetInt(QStringLiteral("StoreUsernames"), 1);
    prefs().SetInt(QStringLiteral("StorePasswords"), 1);
    prefs().SetInt(QStringLiteral("AutoLogin"), 1);
    CSaveLoginSettingsDialog dialog(prefs());
    auto* passwords = control<QCheckBox>(dialog, CSaveLoginSettingsDialog::kStorePasswordsId);
    auto* autoLogin = control<QCheckBox>(dialog, CSaveLoginSettingsDialog::kAutoLoginId);
    auto* ask = control<QCheckBox>(dialog, CSaveLoginSettingsDialog::kAskStorePassId);
    // Auto-login is checked and enabled only while both usernames and passwords are stored.
    // Unticking passwords unchecks and disables it, and ticking passwords again enables it but
    // leaves it unchecked.
    EXPECT_TRUE(autoLogin->isChecked() && autoLogin->isEnabled());
    passwords->click();
    EXPECT_FALSE(autoLogin->isChecked());
    EXPECT_FALSE(autoLogin->isEnabled());
    passwords->click();
    EXPECT_TRUE(autoLogin->isEnabled());
    EXPECT_FALSE(autoLogin->isChecked());
    ask->click();
    dialog.accept();
    // Each default passed to GetInt is the opposite of the expected value, so a key the dialog
    // failed to write makes the check fail.
    EXPECT_EQ(prefs().GetInt(QStringLiteral("AskStorePass"), 1), 0);
    EXPECT_EQ(prefs().GetInt(QStringLiteral("AutoLogin"), 1), 0);
    EXPECT_EQ(prefs().GetInt(QStringLiteral("StorePasswords"), 0), 1);
}

}  // namespace
