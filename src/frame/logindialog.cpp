/*
 * Shows the login panel for one server entry of the tree. It displays the entry's host, port,
 * protocol and credentials, and logs in through the entry's CMySystem. The constructor builds and
 * wires the widgets. OnInitDialog then merges the stored credentials and shows the state through
 * UpdateControls, and only after that do edits flow back into the system through ApplyControls.
 * OnOK checks the fields or the smart-card PIN, shows a wait state while pumping events, and calls
 * Login; it re-checks after every step that runs events that the panel and its server entry still
 * exist. A right double-click on the icon reveals test controls that log in with a build number
 * override.
 */
#include "frame/logindialog.h"

#include "frame/smartcardlogin.h"
#include "framework/kformat.h"
#include "framework/klog.h"
#include "framework/ktemplate.h"
#include "net/wireservices.h"
#include "server/mysystem.h"
#include "settings/buildstamp.h"
#include "settings/preferences.h"
#include "tree/mytree.h"
#include "tree/treetexts.h"
#include "ui/popuptype.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

constexpr unsigned kPleaseWaitString = 518;
constexpr unsigned kPasswordRequiredString = 549;
constexpr unsigned kPortZeroString = 100;
constexpr int kRequiredFieldsSize = 500;
constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
// A smart-card login sends this as both user and password. storeCredentials skips smart-card mode,
// so this value never reaches the stored credentials.
const QString kNoNeed = QStringLiteral("noneed");

template <typename Widget>
Widget* withId(Widget* widget, int id) {
    // Stores the id as the widget's controlId property and returns the same widget, so creating
    // and tagging fit in one expression.
    widget->setProperty("controlId", id);
    return widget;
}

// Removes only these five tags, matching case exactly, so a "<b>" would stay. The result goes to a
// plain-text popup.
QString withoutMarkup(QString text) {
    for (const char16_t* tag : {u"<br>", u"<B>", u"</B>", u"<li>", u"</li>"}) {
        text.remove(QString::fromUtf16(tag));
    }
    return text;
}

}  // namespace

CLoginDialog::CLoginDialog(QWidget* parent, QTreeWidgetItem* item, CMyTree& tree,
                           CPreferences& prefs)
    : CMyViewDlg(kTemplateId, parent, item),
      m_tree(tree),
      m_prefs(prefs),
      m_server(item != nullptr ? CServerHandle(tree, tree.FindSystemItem(item)) : CServerHandle()),
      m_smartCard(std::make_unique<CSmartCardLogin>(prefs, this)) {
    m_icon = withId(new QLabel(this), kIconId);
    m_status = withId(new QLabel(this), kStatusId);
    m_host = withId(new QLineEdit(this), kHostId);
    m_port = withId(new QLineEdit(this), kPortId);
    m_http = withId(new QRadioButton(QStringLiteral("HTTP"), this), kHttpId);
    m_https = withId(new QRadioButton(QStringLiteral("HTTPS"), this), kHttpsId);
    m_user = withId(new QLineEdit(this), kUserId);
    m_password = withId(new QLineEdit(this), kPasswordId);
    m_password->setEchoMode(QLineEdit::Password);
    m_pinLabel = withId(new QLabel(QStringLiteral("Smart Card PIN:"), this), kPinLabelId);
    m_pin = withId(new QLineEdit(this), kPinId);
    m_pin->setEchoMode(QLineEdit::Password);
    m_login = withId(new QPushButton(this), kLoginId);
    m_login->setDefault(true);
    m_forceLogin = withId(new QPushButton(QStringLiteral("Force Login"), this), kForceLoginId);
    m_forceMismatch =
        withId(new QPushButton(QStringLiteral("Force Mismatch"), this), kForceMismatchId);
    m_showXml = withId(new QCheckBox(QStringLiteral("Show XML"), this), kShowXmlId);
    // The three test controls start hidden. ToggleTestControls, reached through eventFilter, shows
    // them.
    for (QWidget* test :
         {static_cast<QWidget*>(m_forceLogin), static_cast<QWidget*>(m_forceMismatch),
          static_cast<QWidget*>(m_showXml)}) {
        test->hide();
    }

    auto* grid = new QGridLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(m_icon);
    head->addWidget(m_status, 1);
    grid->addLayout(head, 0, 0, 1, 3);
    // Puts the caption in column 0 and the field across columns 1 and 2. The buddy link lets the
    // caption's & key move the focus to the field.
    const auto row = [&](int at, const QString& label, QWidget* field) {
        auto* caption = new QLabel(label, this);
        caption->setBuddy(field);
        grid->addWidget(caption, at, 0);
        grid->addWidget(field, at, 1, 1, 2);
    };
    row(1, LookupText(QStringLiteral("&Hostname/IP:")), m_host);
    row(2, LookupText(QStringLiteral("&Web Port:")), m_port);
    grid->addWidget(m_http, 3, 1);
    grid->addWidget(m_https, 3, 2);
    row(4, LookupText(QStringLiteral("&User Name:")), m_user);
    row(5, LookupText(QStringLiteral("&Password:")), m_password);
    grid->addWidget(m_pinLabel, 6, 0);
    grid->addWidget(m_pin, 6, 1, 1, 2);
    grid->addWidget(m_login, 7, 1);
    grid->addWidget(m_forceLogin, 8, 0);
    grid->addWidget(m_forceMismatch, 8, 1);
    grid->addWidget(m_showXml, 8, 2);
    grid->setRowStretch(9, 1);

    connect(m_http, &QRadioButton::clicked, this, [this] { onProtocolClicked(false); });
    connect(m_https, &QRadioButton::clicked, this, [this] { onProtocolClicked(true); });
    // Once OnInitDialog has run, each user edit in these four fields writes all the fields into
    // the system and also saves the credentials.
    for (QLineEdit* edit : {m_host, m_port, m_user, m_password}) {
        connect(edit, &QLineEdit::textEdited, this, [this] {
            if (m_initialized) {
                ApplyControls();
            }
        });
    }
    // Queued: the login may replace this panel, which must not happen
    // inside the button's own event handling.
    connect(m_login, &QPushButton::clicked, this, &CLoginDialog::OnOK, Qt::QueuedConnection);
    // Enter in any field runs the login as the dialog's OK does: a panel is
    // no dialog, so its default button does not take the key by itself.
    for (QLineEdit* edit : {m_host, m_port, m_user, m_password, m_pin}) {
        connect(edit, &QLineEdit::returnPressed, this, &CLoginDialog::OnOK, Qt::QueuedConnection);
    }
    // Both test buttons log in through LoginWithBuildNum, queued like the Login button.
    connect(
        m_forceLogin, &QPushButton::clicked, this,
        [this] { LoginWithBuildNum(QStringLiteral("0")); }, Qt::QueuedConnection);
    connect(
        m_forceMismatch, &QPushButton::clicked, this,
        [this] { LoginWithBuildNum(QStringLiteral("99033112")); }, Qt::QueuedConnection);
    // eventFilter handles the host field's focus-in and the icon's right double-click.
    m_host->installEventFilter(this);
    m_icon->installEventFilter(this);
    OnInitDialog();
}

CLoginDialog::~CLoginDialog() = default;

bool CLoginDialog::smartCardMode() const {
    // Smart-card mode is on when the preference is missing and for any nonzero value.
    return m_prefs.GetInt(QStringLiteral("SCAuthentication"), 1) != 0;
}

void CLoginDialog::OnInitDialog() {
    if (CMySystem* system = m_server.System()) {
        // Stored credentials are keyed by "host:port", for example "srv:443". They fill only an
        // empty user or password; when storing is off, the system's own value is cleared instead.
        const bool storeUsers = m_prefs.GetInt(QStringLiteral("StoreUsernames"), 0) != 0;
        const bool storePasswords = m_prefs.GetInt(QStringLiteral("StorePasswords"), 0) != 0;
        QString user;
        QString password;
        m_prefs.GetCredentials(kFormat(u"%s:%d", system->Host, system->WebPort), user, password);
        if (!storeUsers) {
            system->User.clear();
        } else if (system->User.isEmpty()) {
            system->User = user;
        }
        if (!storePasswords) {
            system->Password.clear();
        } else if (system->Password.isEmpty()) {
            system->Password = password;
        }
    }
    // This wrong-PIN count restarts with each panel and is passed to GetCertificatesFromSmartCard
    // on every smart-card login.
    m_wrongPins = 0;
    UpdateControls(kBySystem);
    m_initialized = true;
}

// The theme icon is looked up by name, falling back to the style's standard pixmap. The name is
// also kept in the stateIcon property.
void CLoginDialog::showIcon(const char* themeName, QStyle::StandardPixmap fallback) {
    const QIcon icon =
        QIcon::fromTheme(QString::fromLatin1(themeName), style()->standardIcon(fallback));
    m_icon->setPixmap(icon.pixmap(32, 32));
    m_icon->setProperty("stateIcon", QString::fromLatin1(themeName));
}

void CLoginDialog::setEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* widget : widgets) {
        widget->setEnabled(enabled);
    }
}

// Every call reloads all fields from the system, so edits not yet applied are lost. OnOK runs
// ApplyControls before any of its UpdateControls calls.
void CLoginDialog::UpdateControls(int mode) {
    const CMySystem* system = m_server.System();
    if (system == nullptr) {
        return;
    }
    // This is a provisional icon. The logged-out and logged-in branches replace it; the waiting
    // state keeps it.
    showIcon("appointment-soon", QStyle::SP_BrowserReload);
    const bool https = system->Protocol == u"https";
    m_https->setChecked(https);
    m_http->setChecked(!https);
    m_host->setText(system->Host);
    SetPort(system->WebPort);
    m_user->setText(system->User);
    m_password->setText(system->Password);
    if (mode == kBySystem) {
        mode = system->LoggedIn ? kLoggedIn : kLoggedOut;
    }
    const std::initializer_list<QWidget*> inputs = {m_host, m_port,     m_http, m_https,
                                                    m_user, m_password, m_pin};
    if (mode == kWaiting) {
        m_status->setText(TranslatedResourceString(kPleaseWaitString));
        m_login->setText(LookupText(QStringLiteral("wait...")));
        m_login->setEnabled(false);
        setEnabled(inputs, false);
    } else if (mode == kLoggedOut) {
        kDebugLog(u"UpdateControls: WE ARE NOT LOGGED IN.\n");
        showIcon("network-offline", QStyle::SP_DialogNoButton);
        m_login->setText(LookupText(QStringLiteral("&Log In")));
        m_login->setEnabled(true);
        m_status->setText(LookupText(QStringLiteral("Complete these fields to log in:")));
        setEnabled({m_host, m_port, m_http, m_https}, true);
        // Smart-card mode forces HTTPS and disables HTTP. The user and password fields are
        // disabled, and the PIN field and its label appear only in this mode.
        const bool card = smartCardMode();
        if (card) {
            m_http->setChecked(false);
            m_https->setChecked(true);
        }
        setEnabled({m_user, m_password}, !card);
        m_http->setEnabled(!card);
        m_pin->setEnabled(card);
        m_pin->setVisible(card);
        m_pinLabel->setVisible(card);
    } else {
        // Logged in, every input is disabled and the button reads Logout. The icon follows the
        // server status: green, red, or a question mark for anything else.
        kDebugLog(u"UpdateControls: WE ARE LOGGED IN.\n");
        m_status->setText(LookupText(system->GetServerMessage()));
        const int status = system->GetServerStatus();
        if (status == CMySystem::kStatusGreen) {
            showIcon("network-transmit-receive", QStyle::SP_DialogApplyButton);
        } else if (status == CMySystem::kStatusRed) {
            showIcon("network-error", QStyle::SP_MessageBoxCritical);
        } else {
            showIcon("dialog-question", QStyle::SP_MessageBoxQuestion);
        }
        m_login->setText(LookupText(QStringLiteral("&Logout")));
        m_login->setEnabled(true);
        setEnabled(inputs, false);
    }
}

void CLoginDialog::SetPort(int port) {
    CMySystem* system = m_server.System();
    // A port of zero or below changes neither the field nor the system.
    if (port > 0 && system != nullptr) {
        m_port->setText(kFormat(u"%d", port));
        system->WebPort = port;
    }
}

void CLoginDialog::onProtocolClicked(bool https) {
    // The port changes only if it still holds the other protocol's default. Switching to HTTPS
    // with 80 gives 443, while 8080 stays 8080.
    const int from = https ? kHttpPort : kHttpsPort;
    if (m_port->text().toInt() == from) {
        m_port->setText(QString::number(https ? kHttpsPort : kHttpPort));
    }
    if (m_initialized) {
        ApplyControls();
    }
}

void CLoginDialog::storeCredentials(const CMySystem& system) {
    // A smart-card login sends "noneed", which must not replace what the
    // user stored for password logins.
    if (!smartCardMode()) {
        m_prefs.SetCredentials(kFormat(u"%s:%d", system.Host, system.WebPort), system.User,
                               system.Password);
    }
}

void CLoginDialog::ApplyControls() {
    CMySystem* system = m_server.System();
    if (system == nullptr) {
        return;
    }
    const QString host = m_host->text();
    const QString protocol =
        m_https->isChecked() ? QStringLiteral("https") : QStringLiteral("http");
    const int port = m_port->text().toInt();
    // Only a change of address marks the tree modified. User and password edits do not.
    if (host != system->Host || protocol != system->Protocol || port != system->WebPort) {
        m_tree.SetModified();
    }
    system->Host = host;
    system->Protocol = protocol;
    system->WebPort = port;
    system->User = m_user->text();
    system->Password = m_password->text();
    // This saves the credentials on every apply, keystrokes included, unless smart-card mode is
    // on.
    storeCredentials(*system);
}

void CLoginDialog::OnOK() {
    if (m_server.System() == nullptr) {
        return;
    }
    ApplyControls();
    // Each box and dialog below, and the pump, runs the window's events,
    // which may replace this panel or take its server entry away.
    const QPointer<CLoginDialog> alive(this);
    const auto gone = [&alive] {
        return alive.isNull() || alive->m_server.Item(alive->m_tree) == nullptr;
    };
    const bool card = smartCardMode();
    if (card) {
        if (!m_smartCard->CheckMiddleware()) {
            return;
        }
        const QString pin = m_pin->text();
        if (pin.isEmpty()) {
            WireServices().PopupMessage(QStringLiteral("PIN code is required."), kPopupError);
            return;
        }
        const int result =
            m_smartCard->GetCertificatesFromSmartCard(pin, m_server.System(), m_wrongPins);
        if (gone()) {
            return;
        }
        if (result == CSmartCardLogin::kNoneChosen) {
            WireServices().PopupMessage(QStringLiteral("A certificate must be selected."),
                                        kPopupError);
            return;
        }
        // Any result from kWrongPin to kNoCard ends the login here, with no popup from this
        // method.
        if (result >= CSmartCardLogin::kWrongPin && result <= CSmartCardLogin::kNoCard) {
            return;
        }
        m_server.System()->User = kNoNeed;
        m_server.System()->Password = kNoNeed;
    } else if (m_server.System()->Password.isEmpty()) {
        UpdateControls(kLoggedOut);
        WireServices().PopupMessage(TranslatedResourceString(kPasswordRequiredString), kPopupError);
        return;
    }
    // A port that is not a number also reads as 0 here, because toInt returns 0 when it fails.
    if (m_port->text().toInt() == 0) {
        UpdateControls(kLoggedOut);
        WireServices().PopupMessage(TranslatedResourceString(kPortZeroString), kPopupError);
        return;
    }
    // The flag is 1 for a host with any colon, as an IPv6 address has, and 0 otherwise.
    m_server.System()->AddressFlag = m_server.System()->Host.contains(u':') ? 1 : 0;
    // The wait state is set before the pump, so the disabled fields show while events run. gone()
    // then catches a panel or entry that vanished during the pump.
    UpdateControls(kWaiting);
    const CWireBusy busy;
    WireServices().PumpMessages();
    if (gone()) {
        return;
    }
    CMySystem& system = *m_server.System();
    storeCredentials(system);
    QString missing;
    // Smart-card mode requires only the host. Password mode requires both the host and the user
    // name.
    const int empty = card ? kCheckRequiredFields(missing, kRequiredFieldsSize,
                                                  {{system.Host, QStringLiteral("Hostname")}})
                           : kCheckRequiredFields(missing, kRequiredFieldsSize,
                                                  {{system.Host, QStringLiteral("Hostname")},
                                                   {system.User, QStringLiteral("Username")}});
    if (empty != 0) {
        UpdateControls(kLoggedOut);
        WireServices().PopupMessage(withoutMarkup(missing), kPopupError);
        return;
    }
    const bool showXml = m_showXml->isChecked();
    WireServices().ClearCancelFlag();
    // A successful login shows the server again, which replaces this panel:
    // what comes after it must not need the panel.
    CMyTree& tree = m_tree;
    CPreferences& prefs = m_prefs;
    // This is copied out like tree and prefs, so the prompt can still run after Login has replaced
    // the panel.
    const std::function<void()> askToRemember = AskToRememberLogin;
    QString error;
    // A nonzero result is success. The remember prompt is skipped when the selected item's first
    // part names the MismatchedClient template or AskStorePass is 0.
    if (system.Login(error, &tree, m_server.Item(tree), showXml) != 0) {
        QTreeWidgetItem* selected = tree.GetSelectedItem();
        const CMyItem* record = selected != nullptr ? tree.GetMyItem(selected) : nullptr;
        const QString firstPart =
            record != nullptr && record->Parts.Count() > 0 ? record->Parts.GetNameAt(0) : QString();
        if (!firstPart.contains(u"template=MismatchedClient") &&
            prefs.GetInt(QStringLiteral("AskStorePass"), 1) != 0 && askToRemember) {
            askToRemember();
        }
        return;
    }
    // After a failed Login only the panel's existence is checked, not the server entry, before the
    // controls are reset.
    if (alive.isNull()) {
        return;
    }
    UpdateControls(kLoggedOut);
    // The login's own text also for an IPv6 host: no browser version here
    // stands in the way of one.
    if (!error.isEmpty()) {
        WireServices().PopupMessage(error, kPopupError);
    }
}

void CLoginDialog::LoginWithBuildNum(const QString& buildNum) {
    for (QWidget* test :
         {static_cast<QWidget*>(m_forceLogin), static_cast<QWidget*>(m_forceMismatch),
          static_cast<QWidget*>(m_showXml)}) {
        test->hide();
    }
    // The override covers only this one OnOK call and is cleared afterwards. The test controls are
    // hidden before it runs.
    SetBuildNumOverride(buildNum);
    OnOK();
    SetBuildNumOverride(QString());
}

void CLoginDialog::ToggleTestControls() {
    // All three controls follow the Force Login button, so they toggle together.
    const bool show = m_forceLogin->isHidden();
    m_forceLogin->setVisible(show);
    m_forceMismatch->setVisible(show);
    m_showXml->setVisible(show);
}

bool CLoginDialog::eventFilter(QObject* watched, QEvent* event) {
    // An empty host field takes the selected tree item's label on focus. That text reaches the
    // system only through a later ApplyControls, such as OnOK's.
    if (watched == m_host && event->type() == QEvent::FocusIn && m_host->text().isEmpty()) {
        QTreeWidgetItem* selected = m_tree.GetSelectedItem();
        if (const CMyItem* record = selected != nullptr ? m_tree.GetMyItem(selected) : nullptr) {
            m_host->setText(record->GetLabel());
        }
    } else if (watched == m_icon && event->type() == QEvent::MouseButtonDblClick &&
               static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        ToggleTestControls();
        // The right double-click is consumed. Every other event goes on to the base filter.
        return true;
    }
    return CMyViewDlg::eventFilter(watched, event);
}
