/*
 * Shows the outcome of a Rediscover run on the current server. Before the dialog appears, exec
 * calls OnInitDialog. It sends the request URL, fetches the results document, and explain turns
 * its counts and lists into a headline, a summary, a list of items and the enabled choices. Save
 * builds a ReDiscoverSave query from the chosen DCI file, the missing elements and the element
 * name, then sends it after closing. Cancel, and any other reject, logs that the results were not
 * saved. View Log opens a web window on the server's log file.
 */
#include "dialogs/rediscoverdialog.h"

#include "dialogs/rediscoversite.h"
#include "frame/webwnd.h"
#include "framework/guardedptr.h"
#include "framework/kformat.h"
#include "net/wireservices.h"
#include "net/xmltext.h"
#include "server/mysystem.h"
#include "settings/urlcoding.h"
#include "tree/treetexts.h"
#include "ui/busycursor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// A count the reply holds: absent (empty) reads 0; anything but a whole
// base-10 number makes the results malformed.
bool readCount(const QString& reply, const char16_t* tag, int& count) {
    const QString text = XmlSimpleValue(reply, QString::fromUtf16(tag), false);
    count = 0;
    if (text.isEmpty()) {
        return true;
    }
    // Requires a whole-string match before toInt, so "12abc" or "1.5" fail; toInt's own check then
    // fails values outside int range.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = whole.match(text).hasMatch();
    if (ok) {
        count = text.toInt(&ok);
    }
    return ok;
}

// Fetches a translated resource string by its id.
QString text(unsigned id) {
    return TranslatedResourceString(id);
}

}  // namespace

CReDiscoverDialog::CReDiscoverDialog(const QString& requestUrl, const QString& resultsUrl,
                                     CReDiscoverSite& site, QWidget* parent)
    : QDialog(parent),
      m_requestUrl(requestUrl),
      m_resultsUrl(resultsUrl),
      m_site(site),
      m_headline(new QLabel(this)),
      m_summary(new QLabel(this)),
      m_note(new QLabel(this)),
      m_viewLog(new QPushButton(QStringLiteral("View Log"), this)),
      m_list(new QListWidget(this)),
      m_acceptNew(new QCheckBox(QStringLiteral("Accept new elements"), this)),
      m_retireMissing(new QCheckBox(QStringLiteral("Retire missing elements"), this)),
      m_save(new QPushButton(QStringLiteral("&Save"), this)),
      m_cancel(new QPushButton(QStringLiteral("&Cancel "), this)) {
    setProperty("controlId", 253);
    setWindowTitle(QStringLiteral("Rediscover"));
    // Gives each widget its control id as a dynamic property.
    const std::pair<QWidget*, int> ids[] = {
        {m_headline, 5327},      {m_summary, 5329}, {m_note, 5331},
        {m_viewLog, 5008},       {m_list, 5330},    {m_acceptNew, 5064},
        {m_retireMissing, 5071}, {m_save, 5128},    {m_cancel, 5076}};
    for (const auto& [widget, id] : ids) {
        widget->setProperty("controlId", id);
    }
    m_headline->setAlignment(Qt::AlignCenter);
    m_headline->setWordWrap(true);
    m_summary->setWordWrap(true);
    m_note->setWordWrap(true);
    m_save->setDefault(true);
    auto* noteRow = new QHBoxLayout;
    noteRow->addWidget(m_note, 1);
    noteRow->addWidget(m_viewLog);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_headline);
    layout->addWidget(m_summary);
    layout->addLayout(noteRow);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_acceptNew);
    layout->addWidget(m_retireMissing);
    layout->addLayout(buttons);
    // Sized to about 80 average characters wide and 30 lines high in the dialog's font.
    resize(fontMetrics().averageCharWidth() * 80, fontMetrics().height() * 30);

    // clicked fires only on user action, so the setChecked calls in explain do not run
    // OnChoiceChanged.
    connect(m_acceptNew, &QCheckBox::clicked, this, &CReDiscoverDialog::OnChoiceChanged);
    connect(m_retireMissing, &QCheckBox::clicked, this, &CReDiscoverDialog::OnChoiceChanged);
    connect(m_save, &QPushButton::clicked, this, &CReDiscoverDialog::OnSave);
    connect(m_cancel, &QPushButton::clicked, this, &CReDiscoverDialog::OnCancel);
    connect(m_viewLog, &QPushButton::clicked, this, &CReDiscoverDialog::OnViewLog);
}

// A log window that is still open is deleted with the dialog.
CReDiscoverDialog::~CReDiscoverDialog() {
    delete m_logWindow.data();
}

// A failed setup returns Rejected without showing the dialog, so OnCancel's log line is not
// written then.
int CReDiscoverDialog::exec() {
    if (!OnInitDialog()) {
        return Rejected;
    }
    return QDialog::exec();
}

bool CReDiscoverDialog::OnInitDialog() {
    const CBusyCursor busy;
    // Clears the wire cancel flag and pumps pending messages before the request goes out.
    WireServices().ClearCancelFlag();
    WireServices().PumpMessages();
    if (m_resultsUrl.isEmpty()) {
        // Nothing to explain: the dialog ends rather than offer a Save of
        // nothing.
        m_site.MessageBox(QStringLiteral("Operation failed: Menu action not defined properly."));
        return false;
    }
    // The request's wait runs the window's events, which may take the
    // server away before its results are fetched.
    const CGuardedPtr<CMySystem> system = m_site.CurrentSystem();
    // The pointer is checked again after FetchData, because the guard reads null when the system
    // went away during the wait.
    if (system.get() == nullptr || !system->FetchData(m_requestUrl, QString(), false) ||
        system.get() == nullptr) {
        return false;
    }
    QString reply;
    QString errorText;
    // A failed results fetch ends setup; errorText is not shown here.
    if (!system->FetchDocument(m_resultsUrl, reply, errorText)) {
        return false;
    }
    explain(reply);
    m_site.EndProgress();
    return true;
}

// Reads the fields from the reply, then sets the widgets. A malformed count gives an error view.
// Otherwise it picks one of three cases by the counts, appends the added and missing counts, and
// fills the item list.
void CReDiscoverDialog::explain(const QString& reply) {
    const auto value = [&reply](const char16_t* tag) {
        return XmlSimpleValue(reply, QString::fromUtf16(tag), false);
    };
    m_missingElems = value(u"disc-missing-elems");
    m_elementName = value(u"disc-element-name");
    m_logPath = value(u"disc-log");
    m_updatedDci = value(u"disc-dci-updated");
    m_newDci = value(u"disc-dci-new");
    const QString seedFile = value(u"disc-seed-file");
    int existing = 0, added = 0, updated = 0, missing = 0, resolved = 0, unresolved = 0;
    const bool wellFormed = readCount(reply, u"disc-existing-count", existing) &&
                            readCount(reply, u"disc-new-count", added) &&
                            readCount(reply, u"disc-updated-count", updated) &&
                            readCount(reply, u"disc-missing-count", missing) &&
                            readCount(reply, u"disc-resolved-count", resolved) &&
                            readCount(reply, u"disc-unresolved-count", unresolved);
    m_acceptNew->setChecked(false);
    m_retireMissing->setChecked(false);
    // A malformed count shows the error texts and disables Save and both choices. View Log stays
    // enabled only when a log path came back.
    if (!wellFormed) {
        m_headline->setText(text(519));
        m_summary->setText(text(520));
        m_note->setText(seedFile.isEmpty() ? QString() : text(521) + seedFile);
        m_save->setEnabled(false);
        m_acceptNew->setEnabled(false);
        m_retireMissing->setEnabled(false);
        m_viewLog->setEnabled(!m_logPath.isEmpty());
        return;
    }
    // These flags feed OnChoiceChanged and OnSave.
    m_updated = updated > 0;
    m_newElements = added > 0;
    m_missing = missing > 0;
    const QString seedSentence = seedFile.isEmpty() ? QString() : text(527) + seedFile;
    QString headline;
    QString sentences;
    bool savable = true;
    // With no updates, the headline depends on added and missing; with neither, there is nothing
    // to save. With updates and unresolved elements, the run cannot be saved here. Otherwise the
    // updates are savable.
    if (updated < 1) {
        if (added > 0 && missing < 1) {
            headline = text(533);
        } else if (missing >= 1) {
            headline = text(532);
        } else {
            headline = text(534) + seedSentence;
            savable = false;
        }
        sentences = text(535);
    } else if (unresolved != 0) {
        headline =
            text(519) + QStringLiteral("\nPlease refer to the main Discover UI.") + seedSentence;
        sentences = resolved != 0 ? kFormat(u"%d %s%d %s%d %s", updated, text(529), resolved,
                                            text(530), unresolved, text(531))
                                  : kFormat(u"%d %s", unresolved, text(528));
        savable = false;
    } else {
        if (missing > 0) {
            headline = text(523);
        } else if (added == 0) {
            headline = text(522);
        } else {
            headline = text(524);
        }
        // With updated 2, added 1 and missing 0, the summary is "2 " plus text 526, then a line
        // with "1 " plus text 536.
        sentences = kFormat(u"%d %s", updated, text(updated == 1 ? 525 : 526));
    }
    if (added >= 1) {
        sentences += kFormat(u"\n%d %s", added, text(added == 1 ? 536 : 537));
    }
    if (missing >= 1) {
        sentences += kFormat(u"\n%d %s", missing, text(missing == 1 ? 538 : 539));
    }
    // With existing 10, added 9 trips this and added 8 does not. When it trips, a warning text
    // goes before the summary instead of a blank line.
    const bool tooManyNew = added != 0 && added >= existing - 1;
    m_headline->setText(headline);
    m_summary->setText((tooManyNew ? text(540) : QStringLiteral("\n")) + sentences);
    if (m_logPath.isEmpty()) {
        m_viewLog->setEnabled(false);
    } else {
        m_note->setText(QStringLiteral("For details, click View Log."));
    }
    // A run with only missing elements starts with Save off; checking Retire missing turns it on
    // through OnChoiceChanged.
    m_save->setEnabled(savable && (updated > 0 || added > 0));
    m_acceptNew->setEnabled(savable && added >= 1);
    // Accept new starts checked whenever it is enabled, while Retire missing always starts
    // unchecked.
    m_acceptNew->setChecked(savable && added >= 1);
    m_retireMissing->setEnabled(savable && missing > 0);
    addList(value(u"disc-updated-list"), 541, QStringLiteral("-------"));
    addList(value(u"disc-new-list"), 542, QStringLiteral("---"));
    addList(value(u"disc-missing-list"), 543, QStringLiteral("-------"));
}

// An empty list adds nothing. Otherwise it adds a heading, a rule line, each entry trimmed, and a
// blank line. ",a, b" gives the entries "a" and "b".
void CReDiscoverDialog::addList(const QString& list, unsigned heading, const QString& rule) {
    if (list.isEmpty()) {
        return;
    }
    m_list->addItem(text(heading));
    m_list->addItem(rule);
    // The list's first character is its separator.
    const QStringList entries = list.mid(1).split(list.front());
    for (const QString& entry : entries) {
        m_list->addItem(entry.trimmed());
    }
    m_list->addItem(QString());
}

// With updates, Save keeps the state explain gave it. Otherwise Save is on only while a checked
// box has elements to act on.
void CReDiscoverDialog::OnChoiceChanged() {
    if (m_updated) {
        return;
    }
    m_save->setEnabled((m_newElements && m_acceptNew->isChecked()) ||
                       (m_missing && m_retireMissing->isChecked()));
}

// Accepting new elements takes the new DCI. Otherwise, with updates, it takes the updated DCI, and
// else no DCI. A missing file name shows a box and leaves the dialog open.
void CReDiscoverDialog::OnSave() {
    const CBusyCursor busy;
    QString dciFile;
    if (m_acceptNew->isChecked()) {
        if (m_newDci.isEmpty()) {
            m_site.MessageBox(QStringLiteral("Problem getting new dci input file for saving."));
            return;
        }
        dciFile = m_newDci;
    } else if (m_updated) {
        if (m_updatedDci.isEmpty()) {
            m_site.MessageBox(QStringLiteral("Problem getting updated dci input file for saving."));
            return;
        }
        dciFile = m_updatedDci;
    }
    // Server paths and element lists go into a query: encoded.
    QString request = QStringLiteral("/cmi/Services?Action=ReDiscoverSave");
    if (!dciFile.isEmpty()) {
        request += kFormat(u"&Dci=%s", EncodeForURL(dciFile));
    }
    if (m_retireMissing->isChecked() && !m_missingElems.isEmpty()) {
        request += kFormat(u"&Retire=%s", EncodeForURL(m_missingElems));
    }
    if (!m_elementName.isEmpty()) {
        request += kFormat(u"&Element=%s", EncodeForURL(m_elementName));
    }
    // The dialog closes before the save request goes out. The right-hand side is rebuilt even when
    // there is no current system.
    accept();
    if (CMySystem* system = m_site.CurrentSystem()) {
        system->FetchData(request, QString(), false);
    }
    m_site.RebuildRHS();
}

// Logs that the run was not saved, naming the element when there is one, and then rejects.
void CReDiscoverDialog::OnCancel() {
    // The server's log encodes the line itself: the name goes in plain.
    QString line = QStringLiteral("Ran Rediscover");
    if (!m_elementName.isEmpty()) {
        line += QStringLiteral(" for ") + m_elementName;
    }
    line += QStringLiteral(". Results not saved.");
    if (CMySystem* system = m_site.CurrentSystem()) {
        system->CmiLog(line);
    }
    QDialog::reject();
}

// Routes Escape and window closing through OnCancel. OnCancel calls the base reject, not this one,
// so there is no loop.
void CReDiscoverDialog::reject() {
    OnCancel();
}

// Builds a GetFile URL on the server for the log path. The window is created on the first click,
// placed in the site's cascade rectangle and deletes itself when closed. An existing window is
// shown and sent to the URL again.
void CReDiscoverDialog::OnViewLog() {
    if (m_logPath.isEmpty()) {
        m_site.MessageBox(QStringLiteral("Can't find discover log file."));
        return;
    }
    const QString url = kFormat(u"%s/cmi/Services?Action=GetFile&File=%s&CloseButton=no",
                                m_site.ServerURL(), EncodeForURL(m_logPath));
    if (m_logWindow == nullptr) {
        m_logWindow = new CWebWnd();
        m_logWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_logWindow->setGeometry(m_site.CascadeRect());
    }
    m_logWindow->show();
    m_logWindow->Navigate(url);
}
