/*
 * Loads a PKCS#11 module library once per path, finds the first slot holding a token, logs in with
 * a PIN and reads the token's X.509 certificates. It also builds PKCS#11 URIs for a certificate
 * and its key, and registers OpenSSL's "pkcs11" engine so a TLS client can use them. ForPath keeps
 * one CPkcs11Module per path in a process-wide map guarded by a mutex, and each module loads its
 * library in its constructor. Callers go FindToken, then ReadCertificates with the slot and token
 * it filled; that opens a session, logs in through logIn and lists objects through
 * listCertificates and readAttribute. A module whose load failed, or that FinalizeAll finalised,
 * has no function list, and its methods return Failed or false.
 */
#include "platform/pkcs11module.h"

#include "framework/klog.h"

#include <QUrl>

#include <openssl/crypto.h>
#include <openssl/engine.h>
#include <openssl/err.h>

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

// The module used when none is chosen; dlopen resolves a bare file name through the library search
// path.
const QString CPkcs11Module::kDefaultModule = QStringLiteral("p11-kit-proxy.so");

namespace {

// Capacity of the slot array in FindToken: when more slots than this hold a token, C_GetSlotList
// does not return CKR_OK and FindToken returns Failed.
constexpr CK_ULONG kMostSlots = 10;
// C_FindObjects is called once with this capacity, so only the first this many certificate objects
// on a token are read.
constexpr CK_ULONG kMostObjects = 50;

// Taken by both ForPath and FinalizeAll; as a function-local static it is constructed on first
// use, before anyone locks it.
std::mutex& pkcs11ModulesMutex() {
    static std::mutex mutex;
    return mutex;
}

// Entries are never erased, so the reference ForPath returns stays valid for the rest of the
// process.
std::map<QString, std::unique_ptr<CPkcs11Module>>& pkcs11Modules() {
    static std::map<QString, std::unique_ptr<CPkcs11Module>> modules;
    return modules;
}

// A blank-padded PKCS#11 text field.
QString pkcs11Text(const unsigned char* field, size_t size) {
    // PKCS#11 text fields are fixed size and not NUL-terminated, so size bounds the read and
    // trimmed drops the padding: a 32-byte label holding "Card" and 28 blanks gives "Card".
    return QString::fromUtf8(reinterpret_cast<const char*>(field), static_cast<qsizetype>(size))
        .trimmed();
}

// Closes the session it was given on every path out.
class Pkcs11SessionCloser {
public:
    Pkcs11SessionCloser(CK_FUNCTION_LIST* functions, CK_SESSION_HANDLE session)
        : m_functions(functions), m_session(session) {}
    // A failed close is only logged, since the destructor has no way to report it.
    ~Pkcs11SessionCloser() {
        if (m_functions->C_CloseSession(m_session) != CKR_OK) {
            kWarningLog(u"GetCertificatesFromSmartCard: C_CloseSession : failed");
        }
    }
    // No copies: a copy would close the same session a second time.
    Pkcs11SessionCloser(const Pkcs11SessionCloser&) = delete;
    Pkcs11SessionCloser& operator=(const Pkcs11SessionCloser&) = delete;

private:
    CK_FUNCTION_LIST* m_functions;
    CK_SESSION_HANDLE m_session;
};

// In time that does not tell how much of the PIN was right.
bool samePin(const QByteArray& typed, const QByteArray& accepted) {
    // Unequal lengths return false before any byte is compared, so only the length can show in the
    // time taken.
    return typed.size() == accepted.size() && CRYPTO_memcmp(typed.constData(), accepted.constData(),
                                                            static_cast<size_t>(typed.size())) == 0;
}

// The token is logged in without having checked this PIN.
Pkcs11Status alreadyLoggedIn(const QByteArray& pin, const QByteArray& acceptedPin) {
    kDebugLog(u"GetCertificatesFromSmartCard: Already logged on ...");
    // With no accepted PIN there is nothing to compare the typed one against, so the login fails
    // rather than pass a PIN nobody checked.
    if (acceptedPin.isEmpty()) {
        kErrorLog(u"GetCertificatesFromSmartCard: Logon failed");
        return Pkcs11Status::Failed;
    }
    if (!samePin(pin, acceptedPin)) {
        kWarningLog(u"GetCertificatesFromSmartCard: PIN incorrect");
        return Pkcs11Status::PinIncorrect;
    }
    return Pkcs11Status::Ok;
}

// A value of a PKCS#11 URI: the unreserved characters stay, every other
// byte is percent-encoded.
QString uriValue(const QString& text) {
    // QUrl::toPercentEncoding works on the text's UTF-8 bytes: "My Card" becomes "My%20Card".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// An id, binary as a rule, with every byte percent-encoded as tools write it.
QString uriValueOfEveryByte(const QByteArray& bytes) {
    // toHex('%') puts % between the hex pairs and the leading % completes the pattern: bytes 0A B1
    // give "%0A%B1". An empty id gives an empty value.
    return bytes.isEmpty() ? QString() : u'%' + QString::fromLatin1(bytes.toHex('%').toUpper());
}

}  // namespace

// The lock covers both the lookup and the construction, so two threads asking for one path get the
// same module and its library is loaded once.
CPkcs11Module& CPkcs11Module::ForPath(const QString& path) {
    const std::lock_guard lock(pkcs11ModulesMutex());
    std::unique_ptr<CPkcs11Module>& module = pkcs11Modules()[path];
    if (!module) {
        module.reset(new CPkcs11Module(path));
    }
    return *module;
}

// A failed load leaves the object in the map with m_loadError set, and ForPath never loads it
// again.
CPkcs11Module::CPkcs11Module(const QString& path) : m_path(path) {
    load();
}

// The library stays mapped and, unless FinalizeAll ran, initialised: the
// TLS engine may still hold it.
CPkcs11Module::~CPkcs11Module() = default;

// Finalises each module that has a function list and clears that list, so their later calls return
// Failed; the libraries stay mapped and the objects stay in the map.
void CPkcs11Module::FinalizeAll() {
    const std::lock_guard lock(pkcs11ModulesMutex());
    for (auto& [path, module] : pkcs11Modules()) {
        if (module->m_functions != nullptr) {
            module->m_functions->C_Finalize(nullptr);
            module->m_functions = nullptr;
        }
    }
}

void CPkcs11Module::load() {
    // RTLD_NOW resolves every symbol now, so a missing one fails here rather than at a later call;
    // RTLD_LOCAL keeps the module's symbols out of other libraries' lookups.
    m_library = dlopen(m_path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (m_library == nullptr) {
        // Read at once: dlerror reports only the most recent dl error.
        const char* reason = dlerror();
        m_loadError = reason != nullptr ? QString::fromLocal8Bit(reason) : QString();
        kErrorLog(u"GetCertificatesFromSmartCard Load %s failed: %s", m_path, m_loadError);
        return;
    }
    auto getFunctionList =
        reinterpret_cast<CK_C_GetFunctionList>(dlsym(m_library, "C_GetFunctionList"));
    CK_FUNCTION_LIST* functions = nullptr;
    if (getFunctionList == nullptr || getFunctionList(&functions) != CKR_OK ||
        functions == nullptr) {
        m_loadError = QStringLiteral("C_GetFunctionList failed");
        kErrorLog(u"GetCertificatesFromSmartCard C_GetFunctionList: failed");
        return;
    }
    // Another user of the library in this process may have initialised it.
    const CK_RV initialised = functions->C_Initialize(nullptr);
    if (initialised != CKR_OK && initialised != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
        // The code is shown in hex: 0x5 gives "C_Initialize failed (0x5)".
        m_loadError = QStringLiteral("C_Initialize failed (0x%1)").arg(initialised, 0, 16);
        kErrorLog(u"GetCertificatesFromSmartCard C_Initialize: failed");
        return;
    }
    // Set only once every step has succeeded; every method tests this pointer before calling into
    // the module.
    m_functions = functions;
}

Pkcs11Status CPkcs11Module::FindToken(CK_SLOT_ID& slot, Pkcs11Token& token) {
    if (m_functions == nullptr) {
        return Pkcs11Status::Failed;
    }
    CK_ULONG count = 0;
    // With CK_FALSE and no buffer this counts every slot, with or without a token, so zero means
    // no reader at all.
    if (m_functions->C_GetSlotList(CK_FALSE, nullptr, &count) != CKR_OK) {
        kErrorLog(u"GetCertificatesFromSmartCard: C_GetSlotList : failed");
        return Pkcs11Status::Failed;
    }
    if (count == 0) {
        kWarningLog(u"GetCertificatesFromSmartCard: Not available readers in system");
        return Pkcs11Status::NoReader;
    }
    CK_SLOT_ID slots[kMostSlots] = {};
    // count goes in as the array's capacity and comes back as the number of slots that hold a
    // token.
    count = kMostSlots;
    const CK_RV listed = m_functions->C_GetSlotList(CK_TRUE, slots, &count);
    if (listed == CKR_OK && count == 0) {
        kWarningLog(u"GetCertificatesFromSmartCard: Smart Card is not in reader");
        return Pkcs11Status::NoToken;
    }
    if (listed != CKR_OK || count > kMostSlots) {
        kErrorLog(u"GetCertificatesFromSmartCard: too many or not available slots");
        return Pkcs11Status::Failed;
    }
    // The first slot with a token is used, and any other inserted card is ignored; slot is set
    // even when NoToken is returned below.
    slot = slots[0];
    // The card may have been removed between the listing and this call, which is reported as
    // NoToken.
    if (!ReadToken(slot, token)) {
        kWarningLog(u"GetCertificatesFromSmartCard: Smart Card is not in reader");
        return Pkcs11Status::NoToken;
    }
    return Pkcs11Status::Ok;
}

bool CPkcs11Module::ReadToken(CK_SLOT_ID slot, Pkcs11Token& token) {
    CK_TOKEN_INFO info = {};
    if (m_functions == nullptr || m_functions->C_GetTokenInfo(slot, &info) != CKR_OK) {
        return false;
    }
    token.label = pkcs11Text(info.label, sizeof info.label);
    token.manufacturer = pkcs11Text(info.manufacturerID, sizeof info.manufacturerID);
    token.model = pkcs11Text(info.model, sizeof info.model);
    token.serial = pkcs11Text(info.serialNumber, sizeof info.serialNumber);
    token.minPinLength = info.ulMinPinLen;
    token.maxPinLength = info.ulMaxPinLen;
    // Kept raw for callers to test.
    token.flags = info.flags;
    return true;
}

Pkcs11Status CPkcs11Module::ReadCertificates(CK_SLOT_ID slot, const Pkcs11Token& token,
                                             const QByteArray& pin, const QByteArray& acceptedPin,
                                             std::vector<Pkcs11Certificate>& certificates) {
    certificates.clear();
    if (m_functions == nullptr) {
        return Pkcs11Status::Failed;
    }
    const auto pinLength = static_cast<CK_ULONG>(pin.size());
    // A maximum of 0 or CK_UNAVAILABLE_INFORMATION sets no upper bound. With a minimum of 4 and a
    // maximum of 8, a 3-byte PIN returns PinLength before any session is opened.
    const bool limited =
        token.maxPinLength != 0 && token.maxPinLength != CK_UNAVAILABLE_INFORMATION;
    if (pinLength < token.minPinLength || (limited && pinLength > token.maxPinLength)) {
        kWarningLog(u"GetCertificatesFromSmartCard: PIN length %d outside %d..%d", pin.size(),
                    static_cast<int>(token.minPinLength), static_cast<int>(token.maxPinLength));
        return Pkcs11Status::PinLength;
    }
    CK_SESSION_HANDLE session = 0;
    // Without CKF_RW_SESSION the session is read-only, which is enough to log in and read objects.
    const CK_RV opened =
        m_functions->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session);
    if (opened == CKR_TOKEN_NOT_PRESENT) {
        kWarningLog(u"GetCertificatesFromSmartCard: Smart Card is not in reader");
        return Pkcs11Status::NoToken;
    }
    if (opened != CKR_OK) {
        kErrorLog(u"GetCertificatesFromSmartCard: Could not open session");
        return Pkcs11Status::Failed;
    }
    // Declared before logIn, so the session is closed on every return below, failed logins
    // included.
    const Pkcs11SessionCloser closer(m_functions, session);
    const Pkcs11Status loggedIn = logIn(session, pin, acceptedPin);
    if (loggedIn != Pkcs11Status::Ok) {
        return loggedIn;
    }
    return listCertificates(session, certificates);
}

Pkcs11Status CPkcs11Module::logIn(CK_SESSION_HANDLE session, const QByteArray& pin,
                                  const QByteArray& acceptedPin) {
    CK_SESSION_INFO sessionInfo = {};
    if (m_functions->C_GetSessionInfo(session, &sessionInfo) != CKR_OK) {
        kErrorLog(u"GetCertificatesFromSmartCard: C_GetSessionInfo : failed");
        return Pkcs11Status::Failed;
    }
    // Login state belongs to the token, not to this session, so another session may already have
    // logged the user in; with an accepted PIN to compare, that login is kept.
    if (sessionInfo.state == CKS_RO_USER_FUNCTIONS || sessionInfo.state == CKS_RW_USER_FUNCTIONS) {
        if (!acceptedPin.isEmpty()) {
            return alreadyLoggedIn(pin, acceptedPin);
        }
        // Nothing in this run vouches for the PIN: only a fresh login checks it.
        if (m_functions->C_Logout(session) != CKR_OK) {
            kErrorLog(u"GetCertificatesFromSmartCard: C_Logout : failed");
            return Pkcs11Status::Failed;
        }
    }
    // C_Login takes a non-const pointer, so a detached copy is passed and zeroed right after,
    // whatever the result; the caller's pin is untouched.
    QByteArray pinBytes = pin;
    const CK_RV loggedIn =
        m_functions->C_Login(session, CKU_USER, reinterpret_cast<CK_UTF8CHAR*>(pinBytes.data()),
                             static_cast<CK_ULONG>(pinBytes.size()));
    pinBytes.fill('\0');
    switch (loggedIn) {
        case CKR_OK:
            return Pkcs11Status::Ok;
        case CKR_USER_ALREADY_LOGGED_IN:
            // Another session logged in between the state check and C_Login; the accepted PIN, if
            // there is one, decides the result.
            return alreadyLoggedIn(pin, acceptedPin);
        case CKR_PIN_INCORRECT:
            kWarningLog(u"GetCertificatesFromSmartCard: PIN incorrect");
            return Pkcs11Status::PinIncorrect;
        case CKR_PIN_LOCKED:
            kWarningLog(u"GetCertificatesFromSmartCard: PIN is locked");
            return Pkcs11Status::PinLocked;
        default:
            kErrorLog(u"GetCertificatesFromSmartCard: Logon failed");
            return Pkcs11Status::Failed;
    }
}

Pkcs11Status CPkcs11Module::listCertificates(CK_SESSION_HANDLE session,
                                             std::vector<Pkcs11Certificate>& certificates) {
    // Only X.509 certificates: keys and data objects are not decoded as ones.
    CK_OBJECT_CLASS certificateClass = CKO_CERTIFICATE;
    CK_CERTIFICATE_TYPE x509 = CKC_X_509;
    CK_ATTRIBUTE filter[] = {
        {CKA_CLASS, &certificateClass, sizeof certificateClass},
        {CKA_CERTIFICATE_TYPE, &x509, sizeof x509},
    };
    // Both filter attributes, class and certificate type, must match.
    if (m_functions->C_FindObjectsInit(session, filter, 2) != CKR_OK) {
        kErrorLog(u"GetCertificatesFromSmartCard: C_FindObjectsInit failed.");
        return Pkcs11Status::Failed;
    }
    CK_OBJECT_HANDLE objects[kMostObjects] = {};
    CK_ULONG found = 0;
    const CK_RV searched = m_functions->C_FindObjects(session, objects, kMostObjects, &found);
    // The search is ended before either result is checked, so no find operation stays open on the
    // session.
    const CK_RV ended = m_functions->C_FindObjectsFinal(session);
    if (searched != CKR_OK) {
        kErrorLog(u"GetCertificatesFromSmartCard: C_FindObjects failed.");
        return Pkcs11Status::Failed;
    }
    if (ended != CKR_OK) {
        kErrorLog(u"GetCertificatesFromSmartCard: C_FindObjectsFinal failed.");
        return Pkcs11Status::Failed;
    }
    for (CK_ULONG i = 0; i < found && i < kMostObjects; ++i) {
        Pkcs11Certificate certificate;
        QByteArray label;
        CK_RV result = CKR_OK;
        if (!readAttribute(session, objects[i], CKA_LABEL, label, result)) {
            // A certificate without a label is still a certificate.
            label.clear();
        }
        certificate.label = QString::fromUtf8(label);
        // The id is optional: when it cannot be read, certificate.id stays empty.
        readAttribute(session, objects[i], CKA_ID, certificate.id, result);
        // Only the value is required. A sensitive or invalid-type value skips this object; any
        // other failure stops the listing with Failed, and the certificates pushed so far stay in
        // the vector.
        if (!readAttribute(session, objects[i], CKA_VALUE, certificate.value, result)) {
            if (result == CKR_ATTRIBUTE_SENSITIVE) {
                kWarningLog(
                    u"GetCertificatesFromSmartCard: C_GetAttributeValue failed "
                    u"CKR_ATTRIBUTE_SENSITIVE.");
                continue;
            }
            if (result == CKR_ATTRIBUTE_TYPE_INVALID) {
                kWarningLog(
                    u"GetCertificatesFromSmartCard: C_GetAttributeValue failed "
                    u"CKR_ATTRIBUTE_TYPE_INVALID.");
                continue;
            }
            kErrorLog(u"GetCertificatesFromSmartCard: C_GetAttributeValue (value) failed.");
            return Pkcs11Status::Failed;
        }
        certificates.push_back(std::move(certificate));
    }
    return Pkcs11Status::Ok;
}

bool CPkcs11Module::readAttribute(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                                  CK_ATTRIBUTE_TYPE type, QByteArray& value, CK_RV& result) {
    // The length first, so that no label or certificate is too long for a
    // buffer guessed in advance.
    CK_ATTRIBUTE attribute = {type, nullptr, 0};
    // result carries the return code out, so that callers can tell why a read failed.
    result = m_functions->C_GetAttributeValue(session, object, &attribute, 1);
    // CK_UNAVAILABLE_INFORMATION as the length means the value cannot be read, even when the call
    // returns CKR_OK.
    if (result != CKR_OK || attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION) {
        return false;
    }
    value.resize(static_cast<qsizetype>(attribute.ulValueLen));
    attribute.pValue = value.data();
    result = m_functions->C_GetAttributeValue(session, object, &attribute, 1);
    if (result != CKR_OK) {
        value.clear();
        return false;
    }
    // The second call may report fewer bytes than the first, so the buffer is cut to the length it
    // reports.
    value.truncate(static_cast<qsizetype>(attribute.ulValueLen));
    return true;
}

QString Pkcs11ObjectUri(const Pkcs11Token& token, const QByteArray& id, const char* type) {
    // For example "pkcs11:token=My%20Card;serial=0012;id=%0A%B1;type=cert". The serial is left out
    // when it is empty, and type is appended as given, without encoding.
    QString uri = QStringLiteral("pkcs11:token=") + uriValue(token.label);
    if (!token.serial.isEmpty()) {
        uri += QStringLiteral(";serial=") + uriValue(token.serial);
    }
    uri += QStringLiteral(";id=") + uriValueOfEveryByte(id);
    uri += QStringLiteral(";type=") + QLatin1String(type);
    return uri;
}

HttpClientCertificate Pkcs11ClientCertificate(const Pkcs11Token& token, const QByteArray& id,
                                              const QString& pin) {
    HttpClientCertificate certificate;
    // Certificate and key name the same id on the same token and differ only in type. Both are
    // engine references ("ENG") to the "pkcs11" engine, and the PIN goes in as the key password.
    certificate.certificate = Pkcs11ObjectUri(token, id, "cert");
    certificate.certificateType = QStringLiteral("ENG");
    certificate.key = Pkcs11ObjectUri(token, id, "private");
    certificate.keyType = QStringLiteral("ENG");
    certificate.engine = QStringLiteral("pkcs11");
    certificate.keyPassword = pin;
    return certificate;
}

// One registration per process: the first path that succeeds is kept, and later calls return true
// only for that same path. A failed attempt leaves registeredPath empty, so a later call tries
// again.
bool RegisterPkcs11Engine(const QString& modulePath) {
    static std::mutex mutex;
    static QString registeredPath;
    const std::lock_guard lock(mutex);
    if (!registeredPath.isEmpty()) {
        if (registeredPath != modulePath) {
            kWarningLog(u"PKCS#11 engine already uses %s; %s takes effect at the next start",
                        registeredPath, modulePath);
        }
        return registeredPath == modulePath;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // libcurl takes the client key only from an engine here: register the
    // engine with the chosen module under its id, where libcurl finds it.
    ENGINE_load_builtin_engines();
    // ENGINE_by_id returns a reference that the caller must free; it is released below on every
    // path past this check.
    ENGINE* engine = ENGINE_by_id("pkcs11");
    if (engine == nullptr) {
        kErrorLog(u"PKCS#11 engine \"pkcs11\" is not installed");
        return false;
    }
    const QByteArray path = modulePath.toLocal8Bit();
    // MODULE_PATH names the PKCS#11 library the engine loads. A return of 1 means the command was
    // accepted, and the final 0 makes an unsupported command an error.
    bool ok = ENGINE_ctrl_cmd_string(engine, "MODULE_PATH", path.constData(), 0) == 1;
    // A dynamically loaded engine is usually listed already; add it otherwise.
    ENGINE* listed = ENGINE_by_id("pkcs11");
    // A second lookup that returns the same pointer means the engine is already in OpenSSL's list,
    // so ENGINE_add is needed only otherwise.
    if (ok && listed != engine) {
        ok = ENGINE_add(engine) == 1;
    }
    if (listed != nullptr) {
        ENGINE_free(listed);
    }
    ENGINE_free(engine);
    // Leaves no error from these lookups and commands in OpenSSL's error queue, where later,
    // unrelated calls would find it.
    ERR_clear_error();
#pragma GCC diagnostic pop
    if (!ok) {
        kErrorLog(u"PKCS#11 engine refused the module %s", modulePath);
        return false;
    }
    // Recorded only on success.
    registeredPath = modulePath;
    return true;
}
