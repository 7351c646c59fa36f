/*
 * Turns the program's pipe-separated filter strings into Qt name filters and shows a QFileDialog
 * to open or save a file. PromptForFile builds and runs the dialog inside a lambda passed to
 * RunOnUiThread, which reports the lambda's return value through `accepted`. The lambda stores the
 * selection in a local first. `path` is assigned only after the call has run and the dialog was
 * accepted, so a cancelled or failed prompt leaves it untouched.
 */
#include "settings/promptforfile.h"

#include "settings/uithreadcall.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Splits a ';'-separated pattern list, trims each pattern and turns "*.*" into "*", so "
// *.txt;*.*" becomes "*.txt *". An empty or all-blank list gives "*", so the filter still matches
// every file.
QString qtPatterns(const QString& windowsPatterns) {
    QStringList patterns;
    for (QString pattern : windowsPatterns.split(u';', Qt::SkipEmptyParts)) {
        pattern = pattern.trimmed();
        if (pattern == u"*.*") {
            pattern = u"*"_qs;
        }
        if (!pattern.isEmpty()) {
            patterns.append(pattern);
        }
    }
    return patterns.isEmpty() ? u"*"_qs : patterns.join(u' ');
}

// Qt reads a filter's patterns from the parentheses that end its text, so a
// description's own "(*.txt)" is replaced by the real patterns.
QString withoutTrailingPatterns(const QString& description) {
    static const QRegularExpression trailing(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QString text = description;
    text.remove(trailing);
    return text.trimmed();
}

}  // namespace

QString TranslateFileFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Walks description/pattern pairs and needs both members of a pair, so an odd trailing part is
    // dropped. An empty description ends the list. "Text (*.txt)|*.txt|All Files (*.*)|*.*||"
    // splits into six parts: two pairs are used, and the fifth part is empty, which stops the
    // loop.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) {
            break;
        }
        filters.append(withoutTrailingPatterns(parts[i]) + u" ("_qs + qtPatterns(parts[i + 1]) +
                       u')');
    }
    return filters.join(u";;");
}

bool PromptForFile(bool open, QString& path, const QString& initialName,
                   const QString& defaultExtension, const QString& filter, QWidget* parent,
                   const QString& title, OpenNames names) {
    QString chosen;
    qintptr accepted = 0;
    const bool ran = RunOnUiThread(
        u"PromptForFile",
        [&]() -> qintptr {
            QFileDialog dialog(parent);
            if (!title.isEmpty()) {
                dialog.setWindowTitle(title);
            }
            // Unless only an existing file will do, the open dialog lets a
            // new name be typed in an existing folder; the dialog itself
            // refuses a name that does not exist.
            dialog.setFileMode(open && names == OpenNames::kExistingFile ? QFileDialog::ExistingFile
                                                                         : QFileDialog::AnyFile);
            dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
            const QString nameFilter = TranslateFileFilter(filter);
            if (!nameFilter.isEmpty()) {
                dialog.setNameFilter(nameFilter);
            }
            // Qt takes the default suffix without a dot, so every leading dot is stripped; "..txt"
            // becomes "txt".
            QString suffix = defaultExtension;
            while (suffix.startsWith(u'.')) {
                suffix.remove(0, 1);
            }
            dialog.setDefaultSuffix(suffix);
            if (!initialName.isEmpty()) {
                dialog.selectFile(initialName);
            }
            // Accepting with no file selected counts as a cancel.
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
                return 0;
            }
            chosen = dialog.selectedFiles().constFirst();
            return 1;
        },
        &accepted);
    if (!ran || accepted == 0) {
        return false;
    }
    path = chosen;
    return true;
}
