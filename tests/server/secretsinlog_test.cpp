/*
 * Runs whole sessions with tracing at its highest level and checks that the log never holds the
 * password or the smart-card PIN. The fixture writes a debug file, hands the preferences and tree
 * to a recording system site, and scripts a fake server to accept logins. It routes host alpha on
 * port 80 to that server's real port and builds a tree with one system item carrying the
 * credentials. Each test drives logins, logouts and relogins, and then looks in the log for a
 * trace proving the path ran before asserting that the secret is absent from it.
 */
#include "platform/http.h"
#include "platform/pkcs11module.h"
#include "server/loginall.h"
#include "server/mysystem.h"
#include "settings/preferencesfixture.h"
#include "support/fakeloginreplies.h"
#include "support/recordingmysystemsite.h"
#include "support/recordingwireservices.h"
#include "support/recordingworldviewsite.h"
#include "support/softhsmtoken.h"
#include "tree/mytree.h"
#include "tree/worldviewfile.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Progress sink for the login-to-all run: it shows nothing and never reports a cancel, so the run
// is never stopped early.
class SilentLoginProgress : public CLoginProgress {
public:
    void Start(const QString&, int) override {}
    void Step() override {}
    void SetActionText(const QString&) override {}
    bool IsCancelled() override { return false; }
    void End() override {}
};

// A session with every trace on: what the log shows of it must never hold
// a password, however often the same credentials are stored again.
class SecretsInLogTest : public PreferencesFixture {
protected:
    void SetUp() override {
        PreferencesFixture::SetUp();
        // Level 9 goes into the debug file before kDebugLevel(1) is called; both tests then assert
        // that kDebugLevel(0) is 9 before anything is logged.
        writeFile(QStringLiteral("Quillex.dbg"), "9");
        kDebugLevel(1);
        systemSite.prefs = &prefs;
        systemSite.tree = &tree;
        // The route below uses the server's port, so the server must be listening first.
        ASSERT_TRUE(server.IsListening());
        fakelogin::ScriptLoggingIn(server);
        // Login to all takes only servers on the standard ports.
        HttpSetConnectTo({QStringLiteral("alpha:80:127.0.0.1:%1").arg(server.Port())});
        tree.AttachTreeCtrl(&control);
        CMySystem settings;
        settings.Host = QStringLiteral("alpha");
        settings.WebPort = 80;
        settings.User = QStringLiteral("ops");
        settings.Password = kPassword;
        // The item holds the credentials in its settings, and system() reads Host, WebPort, User
        // and Password back from it.
        item = tree.AddSystemItem(tree.AddRootItem(QStringLiteral("World View")),
                                  QStringLiteral("Alpha"), settings);
        file.SetSite(&viewSite);
    }
    void TearDown() override {
        // The route is cleared so that alpha does not stay pointed at this test's server once the
        // test ends.
        HttpSetConnectTo({});
        PreferencesFixture::TearDown();
    }

    // The dynamic_cast to a reference throws std::bad_cast if the item's system is not a
    // CMySystem.
    CMySystem& system() { return dynamic_cast<CMySystem&>(*tree.GetSystem(item)); }
    // Logs in and stores the credentials the way the login panel does.
    void logIn() {
        QString error;
        // Login returns 1 on success; on failure the error text is printed with the assertion.
        ASSERT_EQ(system().Login(error, &tree, item, false), 1) << error.toStdString();
        // The key is host:port, here "alpha:80", so each call stores under the same key and a
        // repeat hits the existing entry.
        prefs.SetCredentials(kFormat(u"%s:%d", system().Host, system().WebPort), system().User,
                             system().Password);
    }

    static inline const QString kPassword = QStringLiteral("Tr0ub4dor3x");
    RecordingWireServices services;
    RecordingMySystemSite systemSite;
    RecordingWorldViewSite viewSite;
    FakeVelnixServer server;
    QTreeWidget control;
    CMyTree tree;
    QTreeWidgetItem* item = nullptr;
    CWorldViewFile file{prefs, tree};
};

TEST_F(SecretsInLogTest, LoginLogoutReloginLoginToAllAndSaveLogNoPassword) {
    ASSERT_EQ(kDebugLevel(0), 9);
    prefs.RestorePrefs();
    // With StorePasswords at 1 the password really enters the stored record, so a leak through its
    // trace would show up.
    prefs.SetInt(QStringLiteral("StorePasswords"), 1);

    logIn();
    ASSERT_EQ(system().Logout(&tree, item), 1);
    // Two logins in a row store identical credentials; the assertion on "identical item exists"
    // below depends on this.
    logIn();
    logIn();
    ASSERT_EQ(system().Logout(&tree, item), 1);
    SilentLoginProgress progress;
    CLoginAll run(tree, progress);
    // Logs the system back in through the login-to-all path with the same user and password.
    run.LoginAllMatching(QString(), system().User, kPassword);
    EXPECT_TRUE(system().LoggedIn);
    prefs.SetCredentials(kFormat(u"%s:%d", system().Host, system().WebPort), system().User,
                         kPassword);
    // Marks the tree modified so that SaveWorldView has something to write and goes through its
    // save path.
    tree.SetModified();
    ASSERT_EQ(file.SaveWorldView(false), 1);
    ASSERT_EQ(prefs.SavePrefs(1), 1);

    const QString log = logText();
    // This proves the repeated store was traced, so the absence check below is not passing on an
    // empty log.
    ASSERT_TRUE(log.contains(QStringLiteral("identical item exists")))
        << "the repeated credentials were traced";
    EXPECT_FALSE(log.contains(kPassword)) << log.toStdString();
}

TEST_F(SecretsInLogTest, SmartCardLoginLogoutAndReloginLogNoPin) {
    ASSERT_EQ(kDebugLevel(0), 9);
    const SoftHsmToken& token = SoftHsmToken::Shared();
    // The shared token reports its setup failure as text; an empty error means the token is
    // usable.
    ASSERT_TRUE(token.error.isEmpty()) << token.error.toStdString();
    const QString pin = QString::fromLatin1(SoftHsmToken::kPin);
    ASSERT_TRUE(RegisterPkcs11Engine(token.modulePath));
    CPkcs11Module& module = CPkcs11Module::ForPath(token.modulePath);
    CK_SLOT_ID slot = 0;
    Pkcs11Token info;
    // FindToken fills slot and info, which the certificate read and the client certificate both
    // need.
    ASSERT_EQ(module.FindToken(slot, info), Pkcs11Status::Ok);
    std::vector<Pkcs11Certificate> certificates;
    ASSERT_EQ(module.ReadCertificates(slot, info, SoftHsmToken::kPin, {}, certificates),
              Pkcs11Status::Ok);
    QByteArray operatorId;
    // When several certificates share the label, the last one wins; an empty id means none
    // matched, and the assertion stops the test.
    for (const Pkcs11Certificate& certificate : certificates) {
        if (certificate.label == u"Operator certificate") {
            operatorId = certificate.id;
        }
    }
    ASSERT_FALSE(operatorId.isEmpty());
    // The PIN is set in the global smart-card login before the rounds, and ForgetSmartCardLogin
    // runs after them.
    g_SmartCardLogin.first = pin;

    // This server is built with the token's CA certificate, and the system talks to it over https
    // on its own port.
    FakeVelnixServer cardServer(token.caPem);
    fakelogin::ScriptLoggingIn(cardServer);
    CMySystem card;
    card.Host = QStringLiteral("127.0.0.1");
    card.Protocol = QStringLiteral("https");
    card.WebPort = cardServer.Port();
    card.User = QStringLiteral("noneed");
    card.Password = QStringLiteral("noneed");
    // Login, logout, and the same again: a logout forgets the certificate.
    for (int round = 0; round < 2; ++round) {
        card.SetClientCertificate(Pkcs11ClientCertificate(info, operatorId, pin));
        QString error;
        // Here there is no tree or item; the login works on the bare system object.
        ASSERT_EQ(card.Login(error, nullptr, nullptr, false), 1) << error.toStdString();
        card.Logout(nullptr, nullptr);
    }
    ForgetSmartCardLogin();

    const QString log = logText();
    // The logins must be traced, or the PIN check would be empty.
    ASSERT_TRUE(log.contains(QStringLiteral("LOGIN to"))) << "the logins were traced";
    EXPECT_FALSE(log.contains(pin)) << log.toStdString();
}

}  // namespace
