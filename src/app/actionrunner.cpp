/*
 * Runs lists of actions one at a time through the interpreter, taking them from a script file,
 * from script bytes or from a caller's list. RunActions builds Selected and Target parameters from
 * the grid or the tree, then runs the list at once. If it is asked while the worker waits inside a
 * window call, it queues a copy instead, which a 5 ms timer starts once that wait is over. runList
 * dispatches each action, waits on its ticket, stops on errors, aborts or unknown actions, waits
 * for the browser and pauses between actions. Scripts are decoded and trimmed, blank and '#' lines
 * are dropped, and each line is keyed by its line number.
 */
#include "app/actionrunner.h"

#include "app/actionhelp.h"
#include "app/actioninterpreter.h"
#include "app/actions.h"
#include "app/actionwindows.h"
#include "app/theapp.h"
#include "framework/klog.h"
#include "framework/loggableaction.h"
#include "settings/urltext.h"
#include "settings/wholefile.h"
#include "ui/busycursor.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>

namespace {

// The pause after an action is taken in steps of this size, rounded up.
constexpr int kDelayStepMSecs = 250;
// How long the runner waits for the busy counter between two actions.
constexpr int kBusyWaitSeconds = 20;
// How often a list put off looks for the end of the window call it waits for.
constexpr std::chrono::milliseconds kPutOffWatchInterval{5};

// A script is UTF-8 (a byte-order mark dropped); one written elsewhere in a
// single-byte code page still runs, one byte per character.
QString decodeScript(const QByteArray& bytes) {
    // Any invalid UTF-8 makes the whole buffer be read again as Latin-1, and the byte-order mark
    // is checked after either decode.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        text = QString::fromLatin1(bytes);
    }
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return text;
}

}  // namespace

CActionRunner::CActionRunner(CTheApp& app)
    : m_app(app), m_stepPause([this](int milliseconds) {
          m_app.Actions().Pause(std::chrono::milliseconds(milliseconds));
      }) {
    m_putOffWatch.setInterval(kPutOffWatchInterval);
    // The timer keeps calling startPutOffRuns until the waiting has ended and it stops itself.
    m_putOffWatch.callOnTimeout([this] { startPutOffRuns(); });
}

void CActionRunner::buildParameters(char16_t mode, QString& selected, QString& target) {
    CMyTree& tree = m_app.Tree();
    QTreeWidgetItem* item = tree.GetSelectedItem();
    // In mode 'G', Selected holds the selected grid rows' keys joined by commas, and Target holds
    // the selected tree item's id; mode 'T' gives Selected as "," plus the tree item's ID. Any
    // other mode leaves both as given, and empty values add nothing.
    if (mode == u'G') {
        const QString keys = m_app.ActionWindows().GridSelectedRowsByColProp(QStringLiteral(","),
                                                                             QStringLiteral("@"));
        if (!keys.isEmpty()) {
            selected = QStringLiteral("&Selected=") + EscapeURLChars(keys);
        }
        const QString id = tree.GetID(item);
        if (!id.isEmpty()) {
            target = QStringLiteral("&Target=") + EscapeURLChars(id);
        }
    } else if (mode == u'T') {
        const CMyItem* record = tree.GetMyItem(item);
        if (record != nullptr && !record->ID.isEmpty()) {
            selected = QStringLiteral("&Selected=,") + EscapeURLChars(record->ID);
        }
    }
}

int CActionRunner::RunActions(const KPROPS& list, char16_t mode, QTreeWidget* window) {
    if (window != nullptr) {
        // With a window given, the list is not run: its help is written into that window.
        WriteActionListHelp(*window);
        return kActionHelpWritten;
    }
    RunParameters run;
    run.mode = mode;
    buildParameters(mode, run.selected, run.target);
    CActions& actions = m_app.Actions();
    // A later abort changes this count, which ends this run and drops any copy still queued.
    run.abortsAtStart = actions.AbortCount();
    if (!actions.IsWorkerWaitingHere()) {
        return runList(list, run);
    }
    kDebugLog(
        u"RunActions: asked inside the running action's window call; the list runs after "
        u"it.\n");
    PutOffRun putOff;
    // The copy's traces mask passwords as a script's own list does.
    putOff.list.SetTraceMask(LoggableAction);
    // The queued copy keeps the parameters built now, so it runs with the selection as it was when
    // asked.
    putOff.list.Merge(&list);
    putOff.parameters = run;
    m_putOff.push_back(std::move(putOff));
    m_putOffWatch.start();
    return kActionDone;
}

void CActionRunner::startPutOffRuns() {
    CActions& actions = m_app.Actions();
    // A list that runs waits for its actions, handling events: one put off
    // meanwhile follows it, from here.
    if (m_runningPutOff || actions.IsWorkerWaitingHere()) {
        return;
    }
    // The queue drains in order; lists queued while one runs join it and are taken by this same
    // loop.
    m_putOffWatch.stop();
    m_runningPutOff = true;
    while (!m_putOff.empty()) {
        const PutOffRun run = std::move(m_putOff.front());
        m_putOff.pop_front();
        // A copy is skipped if the app is exiting or any abort happened after it was queued.
        if (m_app.Bridge().IsExiting() || actions.AbortCount() != run.parameters.abortsAtStart) {
            kDebugLog(u"RunActions: a list put off was stopped before it ran.\n");
            continue;
        }
        runList(run.list, run.parameters);
    }
    m_runningPutOff = false;
}

int CActionRunner::runList(const KPROPS& list, const RunParameters& run) {
    const CBusyCursor busy;
    // The busy count now is the target that WaitForBrowser waits for between actions.
    const int busyTarget = m_app.BusyCount();
    // The cancel flag counts errors during the run; any nonzero value ends the loop and is
    // reported as the error count.
    m_app.SetCancelFlag(0);
    if (run.mode == u'S') {
        // Script mode makes the interpreter raise script errors; the bit is set here and never
        // cleared.
        m_app.SetActionRunFlags(m_app.ActionRunFlags() | 1U);
    }
    QString extra;
    // One list is shared by every action of the run through context.list.
    KPROPS actionList(100, 10);
    CActionInterpreter& interpreter = m_app.Interpreter();
    CActions& actions = m_app.Actions();
    const QString dashes(60, u'-');

    const int count = list.Count();
    for (int i = 0; i < count && m_app.CancelFlag() == 0; ++i) {
        // Delay happens only if the action leaves result nonzero through context.result.
        int result = 1;
        const QString name = list.GetNameAt(i);
        const QString action = list.GetValueAt(i);
        const QString logged = LoggableAction(action);
        kDebugLog(u"%.60s%.60s\n", dashes, dashes);
        kDebugLog(u"Action[%02u/%02u/%s] = %s\n", static_cast<unsigned>(i + 1),
                  static_cast<unsigned>(count), name, logged);
        kDebugLog(u"%.60s%.60s\n", dashes, dashes);
        m_app.LogAction(kFormat(u"%s: %s", name, logged));

        quint64 ticket = 0;
        CActionContext context;
        context.command = action;
        context.result = &result;
        // Curl actions get no parameters, and any code other than done ends the list unless a
        // message was already shown.
        if (action.startsWith(u"curl:")) {
            const int code = interpreter.DispatchCurl(context, &ticket);
            if (code != kActionDone && (code & kActionMessageShown) == 0) {
                m_app.ScriptError(kFormat(u"FAILED: %s", logged));
                break;
            }
        } else {
            context.selected = run.selected;
            context.target = run.target;
            context.extra = extra;
            context.list = &actionList;
            context.name = name;
            // Extra passes from each action to the next through context.extra; only an unknown
            // action without a shown message ends the list here.
            const int code = interpreter.DispatchCurl(context, &ticket);
            extra = context.extra;
            if (code != kActionDone && (code & kActionUnknown) != 0 &&
                (code & kActionMessageShown) == 0) {
                m_app.ScriptError(kFormat(u"Unknown Action: %s", logged));
                break;
            }
        }
        // The worker must have finished this action before the next one is
        // handed over, or an error it counts could not stop the next.
        if (ticket != 0 && !actions.WaitUntilDone(ticket)) {
            kWarningLog(u"RunActions: the action did not run to its end; the list ends.\n");
            break;
        }
        if (actions.AbortCount() != run.abortsAtStart) {
            kDebugLog(u"RunActions: the actions were aborted.\n");
            break;
        }
        // No browser wait follows the last action.
        if (i + 1 < count) {
            m_app.WaitForBrowser(busyTarget, kBusyWaitSeconds);
        }
        if (m_app.CancelFlag() == 0 && result != 0) {
            delayAfterAction();
        }
    }
    const int errors = m_app.CancelFlag();
    m_app.LogAction(kFormat(u"%u error%s", static_cast<unsigned>(errors),
                            errors == 1 ? QString() : QStringLiteral("s")));
    // A run the user stopped did not run to its end: it failed, though the
    // abort has lowered the cancel flag again.
    const bool stopped = actions.AbortCount() != run.abortsAtStart;
    return errors != 0 || stopped ? kActionFailed : kActionDone;
}

void CActionRunner::delayAfterAction() {
    // A negative delay only logs; for example, 600 gives (599)/250+1 = 3 steps, a pause of 750 ms.
    const int delay = m_app.Interpreter().ActionDelayMSecs();
    if (delay == 0) {
        return;
    }
    kDebugLog(u":: ActionDelayMSecs = %u ", static_cast<unsigned>(delay));
    if (delay > 0) {
        for (int step = (delay - 1) / kDelayStepMSecs + 1; step > 0; --step) {
            kDebugLog(u".");
            m_stepPause(kDelayStepMSecs);
        }
    }
    kDebugLog(u"\n");
}

bool CActionRunner::RunActionScript(const QString& path) {
    KPROPS list(100, 10);
    if (LoadActionScript(path, list) == 0) {
        return false;
    }
    // An unreadable script has already shown its popup and is not run.
    return RunActions(list, u'S') == kActionDone;
}

// The bytes are already in memory; the path serves only the log line.
bool CActionRunner::RunActionScriptBytes(const QString& path, const QByteArray& bytes) {
    KPROPS list(100, 10);
    addScriptLines(bytes, list);
    kDebugLog(u":: running the action script read from %s\n", path);
    return RunActions(list, u'S') == kActionDone;
}

int CActionRunner::LoadActionScript(const QString& path, KPROPS& list) {
    QFile file(path);
    QString reason;
    // A directory is refused with the EISDIR text before any open, and a failed open or read keeps
    // the file's own error text.
    if (QFileInfo(path).isDir()) {
        reason = FileErrorText(EISDIR);
    } else if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
    }
    QByteArray bytes;
    if (reason.isEmpty()) {
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            reason = file.errorString();
        }
    }
    if (!reason.isEmpty()) {
        ReportUnreadableScript(path, reason);
        return 0;
    }
    addScriptLines(bytes, list);
    return 1;
}

void CActionRunner::ReportUnreadableScript(const QString& path, const QString& reason) {
    m_app.PopupMessage(kFormat(u"Could not read the action script %s:\n%s", path, reason),
                       kPopupError);
}

void CActionRunner::addScriptLines(const QByteArray& bytes, KPROPS& list) {
    // The script's lines are traced as they are added: passwords masked.
    list.SetTraceMask(LoggableAction);
    const QStringList lines = decodeScript(bytes).split(u'\n');
    // Skipped lines still count, so "line:7" is always the file's seventh line; trimming also
    // drops the '\r' of CRLF endings.
    unsigned lineNumber = 0;
    for (const QString& raw : lines) {
        ++lineNumber;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        list.Add(kFormat(u"line:%u", lineNumber), line);
    }
}
