/*
 * Builds the World View page: an editable address box, user and password fields, and a tree
 * previewing the World View at the address. A list choice, Return in the box or a browsed file
 * drives loadPreview, which loads the preview through m_previewFile, stores a loaded address as
 * the ZWV preference and remembers its row as the last good one. The dialog reads AddressText,
 * IsChanged and InitialAddress on Apply to decide whether the main tree must load a new World
 * View. OnInitDialog must run before the preview is used, since it attaches the tree control.
 */
#include "dialogs/optionspanel1.h"

#include "dialogs/optionsdialog.h"
#include "dialogs/optionspanel4.h"
#include "dialogs/optionssite.h"
#include "framework/klog.h"
#include "settings/langpack.h"
#include "settings/preferences.h"
#include "ui/busycursor.h"
#include "ui/popupmessages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kHintString = 411;
constexpr int kHttpAuthString = 514;
constexpr int kFtpAccountString = 515;
constexpr int kNoSavedWorldViewString = 555;
// Longest address the box accepts, in characters.
constexpr int kLongestAddress = 1024;

}  // namespace

// Only builds and lays out the controls; the list is filled and the credentials read in
// OnInitDialog.
COptionsPanel1::COptionsPanel1(COptionsDialog& dialog)
    : m_dialog(dialog),
      m_previewFile(dialog.Site().Prefs(), m_preview),
      m_authLabel(new QLabel(QStringLiteral("{HTTP Basic Auth}"), this)),
      m_passwordLabel(new QLabel(QStringLiteral("&Password:"), this)),
      m_address(new QComboBox(this)),
      m_previewCtrl(new QTreeWidget(this)),
      m_browse(new QPushButton(QStringLiteral("..."), this)),
      m_user(new QLineEdit(this)),
      m_password(new QLineEdit(this)) {
    setProperty("templateId", kTemplateId);
    m_address->setProperty("controlId", 5447);
    m_address->setEditable(true);
    // Typed addresses are not added to the list; its rows come only from fillCombo.
    m_address->setInsertPolicy(QComboBox::NoInsert);
    m_address->lineEdit()->setMaxLength(kLongestAddress);
    // Return in the box is caught by eventFilter, which applies the address instead of letting the
    // dialog's default OK button act.
    m_address->lineEdit()->installEventFilter(this);
    m_browse->setProperty("controlId", 5234);
    m_authLabel->setProperty("controlId", 5231);
    m_user->setProperty("controlId", 5230);
    m_passwordLabel->setProperty("controlId", 5228);
    m_passwordLabel->setBuddy(m_password);
    m_password->setProperty("controlId", 5229);
    m_password->setEchoMode(QLineEdit::Password);
    m_previewCtrl->setProperty("controlId", 5274);
    m_previewCtrl->setHeaderHidden(true);

    auto* worldView = new QGroupBox(QStringLiteral("World View"), this);
    auto* fields = new QGridLayout(worldView);
    fields->addWidget(new QLabel(QStringLiteral("Address:"), worldView), 0, 0);
    fields->addWidget(m_address, 0, 1, 1, 3);
    fields->addWidget(m_browse, 0, 4);
    fields->addWidget(m_authLabel, 1, 0);
    fields->addWidget(m_user, 1, 1);
    fields->addWidget(m_passwordLabel, 1, 2);
    fields->addWidget(m_password, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    auto* preview = new QGroupBox(QStringLiteral("Preview"), this);
    preview->setProperty("controlId", 5388);
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->addWidget(m_previewCtrl);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(worldView);
    layout->addWidget(preview, 1);

    // activated fires only on a user's choice, not on setCurrentIndex, so reverting the row in
    // loadPreview does not call back here; textEdited likewise ignores setText.
    connect(m_address, &QComboBox::activated, this, [this] { OnAddressSelChange(); });
    connect(m_address->lineEdit(), &QLineEdit::textEdited, this, [this] { onEditChange(); });
    // Credentials are stored against the address shown, at each keystroke.
    connect(m_user, &QLineEdit::textEdited, this, [this] { storeCredentials(); });
    connect(m_password, &QLineEdit::textEdited, this, [this] { storeCredentials(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

COptionsPanel1::~COptionsPanel1() {
    // Empties the preview tree before the panel's members are destroyed.
    ClearPreview();
}

QString COptionsPanel1::hint() const {
    QString text;
    m_dialog.Site().LangPack().LoadResString(text, kHintString);
    return text;
}

QString COptionsPanel1::AddressText() const {
    return m_address->currentText();
}

QString COptionsPanel1::normalisedAddress() const {
    return NormaliseWorldViewAddress(AddressText(), hint());
}

int COptionsPanel1::currentSelection() const {
    const int index = m_address->currentIndex();
    // Row whose text the box shows exactly, else -1; e.g. row 2 edited by one letter gives -1.
    return index >= 0 && m_address->itemText(index) == m_address->currentText() ? index : -1;
}

void COptionsPanel1::fillCombo() {
    m_previewFile.FillWorldViewCombo(*m_address);
}

void COptionsPanel1::OnInitDialog() {
    m_preview.AttachTreeCtrl(m_previewCtrl);
    fillCombo();
    // The address shown after filling is the baseline for m_changed and the one Apply saves to;
    // its stored credentials fill the fields.
    m_initialAddress = AddressText();
    QString user;
    QString password;
    m_dialog.Site().Prefs().GetCredentials(m_initialAddress, user, password);
    m_user->setText(user);
    m_password->setText(password);
}

void COptionsPanel1::showCredentialFields(bool show) {
    m_authLabel->setVisible(show);
    m_passwordLabel->setVisible(show);
    m_user->setVisible(show);
    m_password->setVisible(show);
}

void COptionsPanel1::UpdateControls() {
    const QString address = AddressText();
    kDebugLog(u"UpdateControls(): %s\n", address);
    // Starts from a local file: browsing on, no credentials. http and ftp addresses show the
    // fields with their own label and disable browsing; https disables browsing without fields.
    // The prefixes are matched case-sensitively.
    m_browse->setEnabled(true);
    showCredentialFields(false);
    const CLangPack& pack = m_dialog.Site().LangPack();
    QString label;
    if (address.startsWith(u"http:")) {
        pack.LoadResString(label, kHttpAuthString);
        m_authLabel->setText(label);
        showCredentialFields(true);
        m_browse->setEnabled(false);
    } else if (address.startsWith(u"https:")) {
        m_browse->setEnabled(false);
    } else if (address.startsWith(u"ftp:")) {
        pack.LoadResString(label, kFtpAccountString);
        m_authLabel->setText(label);
        showCredentialFields(true);
        m_browse->setEnabled(false);
    }
}

void COptionsPanel1::ClearPreview() {
    // Deletes the preview's root level, but only once a tree control is attached.
    if (m_preview.GetTreeCtrl() != nullptr) {
        m_preview.DeleteItem(m_preview.RootLevel());
    }
}

void COptionsPanel1::LoadPreview() {
    loadPreview(false);
}

// rerun marks the single retry after a message, so the recursion goes at most one level deep.
void COptionsPanel1::loadPreview(bool rerun) {
    const CBusyCursor busy;
    UpdateControls();
    ClearPreview();
    const QString address = normalisedAddress();
    if (address.isEmpty()) {
        return;
    }
    COptionsSite& site = m_dialog.Site();
    // A nonzero result counts as loaded: the row becomes the last good one and the address the
    // current ZWV.
    if (m_previewFile.LoadWorldView(address) != 0) {
        m_lastGoodSelection = currentSelection();
        site.Prefs().SetString(QStringLiteral("ZWV"), address);
        return;
    }
    // One more try after the user was told; a second failure (say, the save
    // below failed too) leaves the page as it is rather than asking forever.
    // A stopped download (the program is closing) asks nothing.
    if (rerun || m_previewFile.WasStopped()) {
        return;
    }
    // A failure on the row of the last good load shows a resource message and, on OK, saves the
    // World View, refills the list and tries once more.
    if (currentSelection() == m_lastGoodSelection) {
        QString text;
        site.LangPack().LoadResString(text, kNoSavedWorldViewString);
        if (site.MessageBox(text, kPopupInformation) == kAnswerOk) {
            site.SaveWorldView();
            fillCombo();
            loadPreview(true);
        }
        return;
    }
    // Any other failure reverts the box to the last good row and retries that once.
    if (site.MessageBox(QStringLiteral("Error reading World View file: \n") + address +
                            QStringLiteral("\nReverting to previous World View selection. \n"
                                           "Select a different World View."),
                        kPopupInformation) == kAnswerOk) {
        m_address->setCurrentIndex(m_lastGoodSelection);
        loadPreview(true);
    }
}

// Loads the preview, then, if the box holds a real address, makes it the current World View with
// the typed credentials and refills the list so it appears there. The final UpdateControls redoes,
// for the address now shown, the fields hidden just before.
void COptionsPanel1::ApplyAddress() {
    const CBusyCursor busy;
    LoadPreview();
    const QString address = normalisedAddress();
    if (address.isEmpty()) {
        return;
    }
    m_browse->setEnabled(false);
    showCredentialFields(false);
    m_dialog.Site().Prefs().SetCurrentWorldView(address, m_user->text(), m_password->text());
    fillCombo();
    UpdateControls();
}

void COptionsPanel1::OnAddressSelChange() {
    const CBusyCursor busy;
    // Credentials are read after the preview loads, because a failed load may have reverted the
    // box to the last good row.
    LoadPreview();
    QString user;
    QString password;
    m_dialog.Site().Prefs().GetCredentials(AddressText(), user, password);
    m_user->setText(user);
    m_password->setText(password);
    m_changed = AddressText() != m_initialAddress;
}

void COptionsPanel1::onEditChange() {
    // Typing only updates the controls and the changed flag; the preview loads on Return or a list
    // choice.
    UpdateControls();
    m_changed = AddressText() != m_initialAddress;
}

void COptionsPanel1::storeCredentials() {
    m_dialog.Site().Prefs().SetCredentials(AddressText(), m_user->text(), m_password->text());
}

void COptionsPanel1::OnBrowse() {
    const QString current = AddressText();
    // The prompt starts from the folder of the current address, or of an empty one when the box
    // shows only its hint.
    const QString folder = BrowseFolderOf(current != hint() ? current : QString());
    QString path;
    if (!m_dialog.Site().PromptForFile(true, path, folder + QStringLiteral("/*.zwv"),
                                       QStringLiteral("zwv"),
                                       QStringLiteral("Zorvic World View (*.zwv)|*.zwv|All "
                                                      "Files|*.*||"),
                                       this, {}, OpenNames::kAnyName)) {
        return;
    }
    // The chosen file becomes the current World View without credentials and is applied; m_changed
    // is set even if it is the address first shown.
    m_dialog.Site().Prefs().SetCurrentWorldView(path, QString(), QString());
    fillCombo();
    ApplyAddress();
    m_changed = true;
}

bool COptionsPanel1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_address->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and keypad Enter both apply the address and are swallowed.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            kDebugLog(u"Panel1::OnOK()\n");
            ApplyAddress();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
