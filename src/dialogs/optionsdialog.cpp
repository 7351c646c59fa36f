/*
 * Runs the options dialog: a list of page icons on the left picks one of six stacked panels on the
 * right, with OK, Apply and Cancel below. exec calls OnInitDialog before sizing and showing the
 * dialog. OnInitDialog builds the panels, offers to save a modified World View, saves the
 * preferences and takes the snapshot that Cancel restores. Only three pages are listed at first; a
 * right double-click on the list adds or removes the rest. Apply hands each touched panel's values
 * to the preferences, reloads what depends on them, saves, reports each outcome in the site's
 * status text and retakes the snapshot.
 */
#include "dialogs/optionsdialog.h"

#include "dialogs/optionspanel1.h"
#include "dialogs/optionspanel2.h"
#include "dialogs/optionspanel3.h"
#include "dialogs/optionspanel4.h"
#include "dialogs/optionspanel5.h"
#include "dialogs/optionspanel6.h"
#include "dialogs/optionssite.h"
#include "framework/klog.h"
#include "settings/langpack.h"
#include "settings/preferences.h"
#include "ui/busycursor.h"
#include "ui/popupmessages.h"
#include "ui/screenfit.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Index of the page last shown by any dialog in the process. SwitchPage falls back to it for an
// index out of range, and ResetLastPageShown sets it back to 0.
int g_lastPageShown = 0;

// String resource read as the address box's hint text; an address equal to it counts as no
// address.
constexpr int kWorldViewString = 411;
constexpr int kIconSize = 32;

// Icon of one page: a name looked up in the icon theme, and a style pixmap used when the theme has
// none.
struct PageIcon {
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

// The pages' icons (resources 99, 305, 387, 310, 313 and 314 of the
// original console), taken from the icon theme, else from the style.
constexpr std::array<PageIcon, COptionsDialog::kPageCount> kPageIcons{{
    {"network-workgroup", QStyle::SP_DriveNetIcon},
    {"x-office-calendar", QStyle::SP_FileDialogDetailedView},
    {"preferences-system", QStyle::SP_ComputerIcon},
    {"utilities-terminal", QStyle::SP_MessageBoxInformation},
    {"accessories-dictionary", QStyle::SP_FileDialogContentsView},
    {"applications-other", QStyle::SP_FileIcon},
}};

// Labels of the pages listed from the start. Pages from index 3 on appear only after
// ToggleHiddenPages, labelled HIDDEN.
constexpr std::array<const char16_t*, 3> kVisiblePages{u"World View", u"Date/Time", u"Advanced"};

// Preference keys whose values dateTimeSnapshot joins, so that applyDateTime can tell whether
// storing the Date/Time page changed any of them.
const std::array<const char16_t*, 7> kDateTimeKeys{u"DateFormat", u"DateFormatTF", u"DateFormatDF",
                                                   u"TimeFormat", u"TimeFormatTF", u"TimeFormatDF",
                                                   u"DateTime"};

// The icon of a page, drawn at the list's icon size whatever sizes the
// theme or the style hold: some hold only a small one, which the list
// would show small beside the others.
QIcon pageIcon(int page, const QStyle& style) {
    const PageIcon& icon = kPageIcons[static_cast<size_t>(page)];
    const QIcon source =
        QIcon::fromTheme(QString::fromLatin1(icon.themeName), style.standardIcon(icon.fallback));
    const QSize size(kIconSize, kIconSize);
    QPixmap pixmap = source.pixmap(size);
    // The size is compared in device-independent pixels, so at a ratio of 2 a 64x64 pixmap already
    // fits. A smaller one is scaled to kIconSize times the ratio in device pixels, keeping its
    // aspect.
    if (pixmap.deviceIndependentSize().toSize() != size) {
        pixmap = pixmap.scaled(size * pixmap.devicePixelRatio(), Qt::KeepAspectRatio,
                               Qt::SmoothTransformation);
    }
    return QIcon(pixmap);
}

// A scroll area that asks for room for the whole of its page: the dialog
// opens as large as its pages, and scrolls them only on a screen too small
// for them, where OK and Cancel would otherwise lie beyond its edge.
class CWholePageScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    // Asks for the page's own hint plus the frame on both sides; with no page set, it falls back
    // to the default hint.
    QSize sizeHint() const override {
        const QWidget* page = widget();
        if (page == nullptr) {
            return QScrollArea::sizeHint();
        }
        const int frame = 2 * frameWidth();
        return page->sizeHint() + QSize(frame, frame);
    }
};

// Joins messages with a comma and adds none before the first, so "A" then "B" on an empty status
// gives "A, B".
void append(QString& status, const QString& message) {
    if (!status.isEmpty()) {
        status += QStringLiteral(", ");
    }
    status += message;
}

}  // namespace

// An address equal to the hint becomes empty, so callers treat the bare hint as no address; any
// other text, the empty one included, comes back unchanged.
QString NormaliseWorldViewAddress(const QString& address, const QString& hint) {
    return address == hint ? QString() : address;
}

// Builds the controls only; the panels are made in OnInitDialog, and the snapshot built here from
// the site's preferences is first taken there.
COptionsDialog::COptionsDialog(COptionsSite& site, QWidget* parent, int startPage)
    : QDialog(parent),
      m_site(site),
      m_pageList(new QListWidget(this)),
      m_frame(new QStackedWidget(this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)),
      m_apply(new QPushButton(QStringLiteral("Apply"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_startPage(startPage),
      m_snapshot(site.Prefs()) {
    setWindowTitle(QStringLiteral("Options"));
    setProperty("templateId", kTemplateId);
    m_pageList->setObjectName(QStringLiteral("List1"));
    m_pageList->setProperty("controlId", 5225);
    m_pageList->setViewMode(QListView::IconMode);
    m_pageList->setFlow(QListView::TopToBottom);
    m_pageList->setMovement(QListView::Static);
    m_pageList->setWrapping(false);
    m_pageList->setIconSize(QSize(kIconSize, kIconSize));
    m_pageList->setFixedWidth(110);
    // Presses on the list go through eventFilter, which switches pages itself and swallows them,
    // so the list's own click handling never sees them.
    m_pageList->viewport()->installEventFilter(this);
    m_frame->setProperty("controlId", 5248);
    m_apply->setProperty("controlId", 5399);
    // Enter elsewhere in the dialog presses OK, which applies and closes; Return in the address
    // box is taken earlier by the first panel's filter.
    m_ok->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    auto* pages = new CWholePageScrollArea(this);
    pages->setFrameShape(QFrame::NoFrame);
    // The stacked pages grow with the dialog, while the area's size hint asks for the whole
    // current page.
    pages->setWidgetResizable(true);
    pages->setWidget(m_frame);
    auto* body = new QHBoxLayout;
    body->addWidget(m_pageList);
    body->addWidget(pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // OK and Cancel go through accept and reject, which this class overrides to apply or restore
    // first; Escape reaches reject as well.
    connect(m_ok, &QPushButton::clicked, this, &COptionsDialog::accept);
    connect(m_apply, &QPushButton::clicked, this, &COptionsDialog::OnApply);
    connect(m_cancel, &QPushButton::clicked, this, &COptionsDialog::reject);
}

COptionsDialog::~COptionsDialog() = default;

int COptionsDialog::LastPageShown() {
    return g_lastPageShown;
}

void COptionsDialog::ResetLastPageShown() {
    g_lastPageShown = 0;
}

QWidget* COptionsDialog::page(int index) const {
    return m_frame->widget(index);
}

bool COptionsDialog::OnInitDialog() {
    // Runs once; later calls return true at once.
    if (m_initialised) {
        return true;
    }
    m_initialised = true;
    CPreferences& prefs = m_site.Prefs();
    if (m_site.IsWorldViewModified() &&
        m_site.MessageBox(QStringLiteral("The current World View has been modified.\r\n\r\nWould "
                                         "you like to save these changes?"),
                          kPopupYesNo) == kAnswerYes) {
        m_site.SaveWorldView();
    }
    // Saving before the snapshot means Cancel goes back to what was saved here, including the
    // World View save just offered.
    prefs.SavePrefs(0);
    m_snapshot.Take();

    // The panels are added in page order, so a page index is both the list row and the stacked
    // widget index.
    m_panel1 = new COptionsPanel1(*this);
    m_panel2 = new COptionsPanel2(*this);
    m_panel3 = new COptionsPanel3(*this);
    m_panel4 = new COptionsPanel4(*this);
    m_panel5 = new COptionsPanel5(*this);
    m_panel6 = new COptionsPanel6(*this);
    for (QWidget* panel : std::initializer_list<QWidget*>{m_panel1, m_panel2, m_panel3, m_panel4,
                                                          m_panel5, m_panel6}) {
        m_frame->addWidget(panel);
    }
    m_panel1->OnInitDialog();
    m_panel2->OnInitDialog();
    m_panel3->OnInitDialog();
    m_panel4->OnInitDialog();
    m_panel5->OnInitDialog();
    // Run after the other panels are set up: loads the preview and makes the shown address the
    // current World View.
    m_panel1->ApplyAddress();

    for (size_t i = 0; i < kVisiblePages.size(); ++i) {
        m_pageList->addItem(new QListWidgetItem(pageIcon(static_cast<int>(i), *style()),
                                                QString::fromUtf16(kVisiblePages[i])));
    }
    // The World View file and the Date/Time values as they stand now are what Apply compares
    // against to decide what to reload.
    m_initialWorldView = prefs.GetString(QStringLiteral("ZWV"));
    m_dateTimeSnapshot = dateTimeSnapshot();
    // kStoredPage picks the row saved by the last Apply under OptionsList; hidden pages are not
    // listed yet, so a stored 3 or above falls back in SwitchPage.
    SwitchPage(m_startPage == kStoredPage ? prefs.GetInt(QStringLiteral("OptionsList"), 0)
                                          : m_startPage);
    return true;
}

int COptionsDialog::exec() {
    // Initialises before sizing, because the size hint depends on the pages being in the stack.
    OnInitDialog();
    ResizeWithinScreen(*this, sizeHint());
    return QDialog::exec();
}

int COptionsDialog::CurrentPage() const {
    return m_frame->currentIndex();
}

void COptionsDialog::SwitchPage(int page) {
    const CBusyCursor busy;
    // While the hidden pages are not listed, only 0 to 2 are accepted.
    const int highest = m_hiddenPagesShown ? kPageCount - 1 : 2;
    // An index out of range, such as -1 from a click below the items, falls back to the last page
    // shown, then to 0; e.g. 4 with three pages listed and page 4 last shown gives 0.
    if (page < 0 || page > highest) {
        page = g_lastPageShown;
        if (page < 0 || page > highest) {
            page = 0;
        }
    }
    m_pageList->setCurrentRow(page);
    m_frame->setCurrentIndex(page);
    // The editor page loads its content each time it is shown, not before.
    if (page == kEditorPage) {
        m_panel5->LoadEditor();
    }
    g_lastPageShown = page;
}

void COptionsDialog::addHiddenItems() {
    // Rows 3 and up match their page indices, since rows 0 to 2 are already there.
    for (int i = 3; i < kPageCount; ++i) {
        m_pageList->addItem(new QListWidgetItem(pageIcon(i, *style()), QStringLiteral("HIDDEN")));
    }
}

void COptionsDialog::ToggleHiddenPages() {
    if (m_hiddenPagesShown) {
        // Removes from the last row down, so each index taken still exists; the view then goes to
        // page 0, or to page 3 when the pages are added.
        for (int i = kPageCount - 1; i >= 3; --i) {
            delete m_pageList->takeItem(i);
        }
        m_hiddenPagesShown = false;
        SwitchPage(0);
        return;
    }
    addHiddenItems();
    m_hiddenPagesShown = true;
    SwitchPage(3);
}

bool COptionsDialog::eventFilter(QObject* watched, QEvent* event) {
    const bool mouseDownOnPages =
        watched == m_pageList->viewport() &&
        (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseButtonPress);
    // A right double-click toggles the hidden pages. A left or right press selects the page under
    // the pointer, or on empty space passes -1 for SwitchPage's fallback; both are swallowed.
    // Other buttons and all other events go on to the list.
    if (mouseDownOnPages) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::RightButton) {
            ToggleHiddenPages();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress &&
            (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)) {
            const QListWidgetItem* item = m_pageList->itemAt(mouse->position().toPoint());
            SwitchPage(item != nullptr ? m_pageList->row(item) : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString COptionsDialog::dateTimeSnapshot() const {
    QStringList values;
    for (const char16_t* key : kDateTimeKeys) {
        values << m_site.Prefs().GetString(QString::fromUtf16(key));
    }
    // Values are joined with '|' in key order, so a change in any one key changes the string.
    return values.join(u'|');
}

void COptionsDialog::OnApply() {
    const CBusyCursor busy;
    CPreferences& prefs = m_site.Prefs();
    QString status;
    const QList<QListWidgetItem*> selected = m_pageList->selectedItems();
    // The selected row is stored as the page to reopen, or 0 when nothing is selected.
    prefs.SetInt(QStringLiteral("OptionsList"),
                 selected.isEmpty() ? 0 : m_pageList->row(selected.first()));
    // The pages are applied in order, then the language pack if edited, then the preferences are
    // saved; the retaken snapshot keeps a later Cancel from undoing this Apply.
    applyWorldView(status);
    applyDateTime(status);
    applyAdvanced();
    applyDebugging();
    if (m_panel5->IsEdited()) {
        m_panel5->SaveLanguagePack();
    }
    append(status, prefs.SavePrefs(0) != 0 ? QStringLiteral("Preferences saved.")
                                           : QStringLiteral("Preferences NOT saved."));
    m_site.SetStatusText(status);
    m_snapshot.Take();
}

// Does nothing when the box holds no address or only its hint. A changed address loads into the
// main tree, a preview-only change puts back the shown tree's file, and otherwise the address is
// stored as the current file.
void COptionsDialog::applyWorldView(QString& status) {
    CPreferences& prefs = m_site.Prefs();
    QString hint;
    m_site.LangPack().LoadResString(hint, kWorldViewString);
    const QString address = NormaliseWorldViewAddress(m_panel1->AddressText(), hint);
    if (address.isEmpty()) {
        return;
    }
    if (!m_site.IsWorldViewModified() && address == m_initialWorldView) {
        kDebugLog(
            u"OptionsDialog: no need to refresh main TreeView, since the ZWV URL did not "
            u"change.\n");
    } else if (m_panel1->IsChanged()) {
        // The preview named its own file as the current one. Until the new
        // World View is in, the one shown keeps its file: a save asked for
        // below, or run while the load waits, writes there.
        prefs.SetString(QStringLiteral("ZWV"), m_initialWorldView);
        if (m_site.IsWorldViewModified() &&
            m_site.MessageBox(QStringLiteral("The current World View has been modified.\r\n\r\n"
                                             "Would you like to save these changes? If you press "
                                             "No - changes will be lost."),
                              kPopupYesNo) == kAnswerYes) {
            // Saves to the address the page opened with, the file the shown tree came from.
            prefs.SetString(QStringLiteral("ZWV"), m_panel1->InitialAddress());
            m_site.SaveWorldView();
        }
        // The file goes with the tree where the load ends: what the load's
        // wait runs after that (another World View opened, a save) finds
        // them paired, and is not undone once the wait returns.
        const bool loaded = m_site.LoadWorldView(
            address, [&prefs, address] { prefs.SetString(QStringLiteral("ZWV"), address); });
        // Whatever the wait ran, the current file is the main tree's.
        m_initialWorldView = prefs.GetString(QStringLiteral("ZWV"));
        append(status, loaded ? QStringLiteral("World View updated")
                              : QStringLiteral("World View update FAILED"));
        return;
    } else if (address != m_initialWorldView) {
        // Only the preview changed: the main tree keeps its World View.
        prefs.SetString(QStringLiteral("ZWV"), m_initialWorldView);
        return;
    }
    // Reached after the no-reload log, or with a modified tree whose address is the one first
    // shown.
    prefs.SetString(QStringLiteral("ZWV"), address);
}

void COptionsDialog::applyDateTime(QString& status) {
    // Stores only if the page was touched. The main window is rebuilt only when the stored values
    // differ from the last baseline and a smart tree folder is selected; the new values become the
    // baseline either way.
    if (!m_panel2->IsTouched()) {
        return;
    }
    m_panel2->Store(m_site.Prefs());
    const QString snapshot = dateTimeSnapshot();
    if (snapshot == m_dateTimeSnapshot) {
        return;
    }
    if (m_site.IsSmartTreeFolderSelected() && m_site.RebuildRightHandSide()) {
        append(status, QStringLiteral("New Date/Time settings applied to current window"));
    }
    m_dateTimeSnapshot = snapshot;
}

void COptionsDialog::applyAdvanced() {
    if (!m_panel3->IsTouched()) {
        return;
    }
    m_panel3->Store(m_site.Prefs());
    // A refresh is asked for only when the items-per-page text differs from its loaded value and
    // the chunk navigator is shown.
    if (m_panel3->ItemsPerPageChanged() && m_site.IsChunkNavigatorShown()) {
        m_site.Refresh();
    }
}

void COptionsDialog::applyDebugging() {
    if (!m_panel4->IsTouched()) {
        return;
    }
    m_panel4->Store(m_site.Prefs());
    // The built-in texts first, so that a pack that no longer holds a text
    // does not keep the old pack's translation of it.
    CLangPack& pack = m_site.LangPack();
    pack.Load(QString());
    const QString path = m_site.Prefs().GetString(QStringLiteral("LanguagePack"));
    if (!path.isEmpty()) {
        pack.Load(path);
    }
}

void COptionsDialog::emptyPreview() {
    // Nothing to clear before OnInitDialog has built the first panel.
    if (m_panel1 != nullptr) {
        m_panel1->ClearPreview();
    }
}

void COptionsDialog::OnOK() {
    const CBusyCursor busy;
    // Applies first, so OK saves as Apply does, then empties the preview tree before closing.
    OnApply();
    emptyPreview();
    QDialog::accept();
}

void COptionsDialog::OnCancel() {
    const CBusyCursor busy;
    emptyPreview();
    // Puts the preferences back as they were when the snapshot was last taken.
    m_snapshot.Restore();
    QDialog::reject();
}

void COptionsDialog::accept() {
    // Every route to closing, whether buttons, Enter or Escape, reaches OnOK or OnCancel through
    // these two overrides.
    OnOK();
}

void COptionsDialog::reject() {
    OnCancel();
}
