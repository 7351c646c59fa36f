/*
 * Tests the PKCS#11 module wrapper against two kinds of token: a shared software token reached
 * through its real module, and a scripted module whose failure is chosen per case. The fixture
 * loads the shared token and its module and finds the token's slot. list() then reads certificates
 * with a given PIN. FindToken has to succeed before ReadCertificates, which fills a vector and
 * returns a status. Further tests cover load errors, one status per scripted failure, and the
 * escaping in object URIs.
 */
#include "platform/pkcs11module.h"
#include "support/scriptedpkcs11.h"
#include "support/softhsmtoken.h"

#include <gtest/gtest.h>

namespace {

class Pkcs11ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Shared() hands back one token for the whole run; its error text is empty when setting it
        // up worked.
        token = &SoftHsmToken::Shared();
        ASSERT_TRUE(token->error.isEmpty()) << token->error.toStdString();
        // ForPath returns a reference, so the module outlives the test; IsLoaded and LoadError
        // report how loading went.
        module = &CPkcs11Module::ForPath(token->modulePath);
        ASSERT_TRUE(module->IsLoaded()) << module->LoadError().toStdString();
        ASSERT_EQ(module->FindToken(slot, info), Pkcs11Status::Ok);
    }

    Pkcs11Status list(const QByteArray& pin) {
        // The empty fourth argument means no PIN was accepted earlier in the run.
        return module->ReadCertificates(slot, info, pin, QByteArray(), certificates);
    }

    const SoftHsmToken* token = nullptr;
    CPkcs11Module* module = nullptr;
    CK_SLOT_ID slot = 0;
    Pkcs11Token info;
    // Filled by ReadCertificates; the tests expect it empty after any status other than Ok.
    std::vector<Pkcs11Certificate> certificates;
};

TEST_F(Pkcs11ModuleTest, RightPinListsOnlyTheCertificatesWhateverTheirLabelLength) {
    // The 80-character label checks that a label comes back at its full length.
    EXPECT_EQ(info.label, QString::fromLatin1(SoftHsmToken::kTokenLabel));
    ASSERT_EQ(list(SoftHsmToken::kPin), Pkcs11Status::Ok);
    ASSERT_EQ(certificates.size(), 2U);  // not the data object, nor either key
    QStringList labels;
    for (const Pkcs11Certificate& certificate : certificates) {
        labels << certificate.label;
        // Each value is well over 500 bytes and each id is exactly one byte, so a value or id read
        // short fails here.
        EXPECT_GT(certificate.value.size(), 500);
        EXPECT_EQ(certificate.id.size(), 1);
    }
    EXPECT_TRUE(labels.contains(QStringLiteral("Operator certificate")));
    EXPECT_TRUE(labels.contains(QString(80, u'L')));
}

TEST_F(Pkcs11ModuleTest, WrongPinsFailWithoutSpoilingTheNextListing) {
    // Three wrong PINs in a row, each reported as PinIncorrect with no certificates, must not stop
    // the right PIN from listing both certificates next.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(list("9999"), Pkcs11Status::PinIncorrect);
        EXPECT_TRUE(certificates.empty());
    }
    EXPECT_EQ(list(SoftHsmToken::kPin), Pkcs11Status::Ok);
    EXPECT_EQ(certificates.size(), 2U);
}

TEST_F(Pkcs11ModuleTest, PinOutsideTheTokensLimitsIsRefusedBeforeLogin) {
    // Empty, two-byte and 600-byte PINs are all PinLength, refused before any login. The right PIN
    // still works afterwards.
    EXPECT_EQ(list(""), Pkcs11Status::PinLength);
    EXPECT_EQ(list("12"), Pkcs11Status::PinLength);
    EXPECT_EQ(list(QByteArray(600, '1')), Pkcs11Status::PinLength);
    EXPECT_EQ(list(SoftHsmToken::kPin), Pkcs11Status::Ok);
}

// The TLS engine keeps a session of its own logged in, and the card does
// not check a PIN while the token is logged in.
TEST_F(Pkcs11ModuleTest, PinsAreCheckedWhileAnotherSessionKeepsTheTokenLoggedIn) {
    // Functions() exposes the raw PKCS#11 function list. Here it opens and logs in a second
    // session the way another client of the token would.
    CK_FUNCTION_LIST* functions = module->Functions();
    CK_SESSION_HANDLE held = 0;
    // CKF_SERIAL_SESSION is the flag every PKCS#11 session must carry. No notify callback or
    // application data is passed.
    ASSERT_EQ(functions->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &held), CKR_OK);
    QByteArray heldPin(SoftHsmToken::kPin);
    const QByteArray right(SoftHsmToken::kPin);
    struct Case {
        const char* name;
        QByteArray pin;
        QByteArray accepted;  // earlier in the run; empty: none
        Pkcs11Status expected;
    };
    // The token does not check a PIN while it is logged in, so these cases expect only an exact
    // match of the accepted PIN to pass. A longer or cut-short PIN fails, and with none accepted a
    // wrong PIN still fails while the right one passes.
    const Case cases[] = {
        {"the accepted PIN", right, right, Pkcs11Status::Ok},
        {"another PIN", "9999", right, Pkcs11Status::PinIncorrect},
        {"the accepted PIN and more", right + "0", right, Pkcs11Status::PinIncorrect},
        {"the accepted PIN cut short", right.left(4), right, Pkcs11Status::PinIncorrect},
        {"a wrong PIN with none accepted", "9999", QByteArray(), Pkcs11Status::PinIncorrect},
        {"the right PIN with none accepted", right, QByteArray(), Pkcs11Status::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The held session is logged in before each case. CKR_USER_ALREADY_LOGGED_IN is accepted
        // because a PKCS#11 login holds for the whole token, so after the first case it is already
        // in force.
        const CK_RV loggedIn =
            functions->C_Login(held, CKU_USER, reinterpret_cast<CK_UTF8CHAR*>(heldPin.data()),
                               static_cast<CK_ULONG>(heldPin.size()));
        ASSERT_TRUE(loggedIn == CKR_OK || loggedIn == CKR_USER_ALREADY_LOGGED_IN) << loggedIn;
        EXPECT_EQ(module->ReadCertificates(slot, info, c.pin, c.accepted, certificates),
                  c.expected);
        // Certificates are listed only on Ok; any failure leaves the vector empty.
        EXPECT_EQ(certificates.size(), c.expected == Pkcs11Status::Ok ? 2U : 0U);
    }
    EXPECT_EQ(functions->C_CloseSession(held), CKR_OK);
}

// The loader's message must name the path that failed.
TEST(Pkcs11ModuleLoadTest, MissingModuleGivesTheLoadersReason) {
    const CPkcs11Module& module = CPkcs11Module::ForPath(QStringLiteral("/nonexistent/module.so"));
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_TRUE(module.LoadError().contains(u"/nonexistent/module.so"))
        << module.LoadError().toStdString();
}

// Each script makes the scripted module fail at one point. A case whose FindToken is not Ok never
// reaches ReadCertificates, so its listing column goes unused. The empty script is a working card
// whose PIN checks give PinIncorrect or PinLength.
TEST(Pkcs11ScriptedModuleTest, EachFailureHasItsStatus) {
    struct Case {
        const char* script;
        const char* pin;
        Pkcs11Status token;    // of FindToken
        Pkcs11Status listing;  // of ReadCertificates, when a token was found
    };
    const Case cases[] = {
        {"noreader", "1234", Pkcs11Status::NoReader, Pkcs11Status::Ok},
        {"nocard", "1234", Pkcs11Status::NoToken, Pkcs11Status::Ok},
        {"failslots", "1234", Pkcs11Status::Failed, Pkcs11Status::Ok},
        {"failopen", "1234", Pkcs11Status::Ok, Pkcs11Status::Failed},
        {"failfind", "1234", Pkcs11Status::Ok, Pkcs11Status::Failed},
        {"locked", "1234", Pkcs11Status::Ok, Pkcs11Status::PinLocked},
        {"", "9999", Pkcs11Status::Ok, Pkcs11Status::PinIncorrect},
        {"", "123456789", Pkcs11Status::Ok, Pkcs11Status::PinLength},
        {"", "1234", Pkcs11Status::Ok, Pkcs11Status::Ok},
    };
    ASSERT_FALSE(scriptedpkcs11::ModulePath().isEmpty());
    CPkcs11Module& module = CPkcs11Module::ForPath(scriptedpkcs11::ModulePath());
    ASSERT_TRUE(module.IsLoaded()) << module.LoadError().toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.pin);
        // The script is global to the scripted module, so every case sets it afresh and the test
        // restores the empty script at its end.
        ASSERT_TRUE(scriptedpkcs11::SetScript(c.script));
        CK_SLOT_ID slot = 0;
        Pkcs11Token token;
        ASSERT_EQ(module.FindToken(slot, token), c.token);
        if (c.token != Pkcs11Status::Ok) {
            continue;
        }
        EXPECT_EQ(token.label, u"Scripted card"_qs);
        std::vector<Pkcs11Certificate> certificates;
        EXPECT_EQ(module.ReadCertificates(slot, token, c.pin, QByteArray(), certificates),
                  c.listing);
        // The scripted card holds one certificate, listed only on Ok.
        EXPECT_EQ(certificates.size(), c.listing == Pkcs11Status::Ok ? 1U : 0U);
    }
    // Leaves the scripted module as a working card for any later user.
    scriptedpkcs11::SetScript("");
}

// Token values keep the unreserved characters and escape every other byte
// of their UTF-8; an id has every byte escaped.
TEST(Pkcs11ObjectUriTest, EscapesTheTokenAndWritesEveryIdByte) {
    // An empty serial drops its attribute, while an empty id still writes 'id='. Escapes use
    // uppercase hex, and a printable id byte is escaped too ('A' becomes %41).
    const struct {
        const char16_t* label;
        const char16_t* serial;
        QByteArray id;
        const char* type;
        const char16_t* uri;
    } cases[] = {
        {u"My Card;1", u"ab12", QByteArray("\x01\xfe", 2), "cert",
         u"pkcs11:token=My%20Card%3B1;serial=ab12;id=%01%FE;type=cert"},
        {u"My Card;1", u"", "A", "private", u"pkcs11:token=My%20Card%3B1;id=%41;type=private"},
        {u"Carte é/100%", u"a-b.c_d~e", "", "cert",
         u"pkcs11:token=Carte%20%C3%A9%2F100%25;serial=a-b.c_d~e;id=;type=cert"},
    };
    for (const auto& c : cases) {
        Pkcs11Token token;
        token.label = QString::fromUtf16(c.label);
        token.serial = QString::fromUtf16(c.serial);
        EXPECT_EQ(Pkcs11ObjectUri(token, c.id, c.type), QString::fromUtf16(c.uri));
    }
}

}  // namespace
