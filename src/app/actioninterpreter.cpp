/*
 * Routes action commands and reads the non-command ones as tree paths. Commands that open windows
 * run at once on the UI thread through CurlPath, and all others are queued with the app's action
 * list. CurlPath strips a "curl:" prefix and a root marker, URL-decodes the text, trims trailing
 * slashes and expands "${column}" grid references. It then tries the text as a command, and only
 * text that no command knows is walked as a "|"-separated tree path. Every tree and window access
 * goes through onUi, which runs the work directly on the UI thread or marshals it through the
 * bridge after any World View fill has ended.
 */
#include "app/actioninterpreter.h"

#include "app/actions.h"
#include "app/actionwindows.h"
#include "app/theapp.h"
#include "framework/klog.h"
#include "framework/ktext.h"
#include "framework/loggableaction.h"
#include "settings/urlcoding.h"
#include "tree/fillgate.h"
#include "ui/busycursor.h"

#include <QTreeWidget>

#include <map>

CActionInterpreter::CActionInterpreter(CTheApp& app) : m_app(app) {}

// ---- routing ----

int CActionInterpreter::DispatchCurl(CActionContext& context, quint64* ticket) {
    // Zeroed first, so a command that runs at once or is refused reports no ticket; only AddAction
    // can set one for the runner to wait on.
    if (ticket != nullptr) {
        *ticket = 0;
    }
    // The match uses a lowercase copy, so "LaunchBrowser:" also matches, while context.command
    // keeps its own case.
    QString lower = context.command;
    kstrlwr(lower);
    // These open windows: they run at once, on the UI thread.
    if (lower.contains(u"launchbrowser:") || lower.contains(u"launchdiscover:") ||
        lower.contains(u"fieldchooser")) {
        int result = 0;
        if (m_app.Bridge().onUiThread()) {
            const CBusyCursor busy;
            return CurlPath(context);
        }
        // From a worker the call is marshalled; if onUi refuses it (an abandoned worker, or an
        // abort during a fill), result stays 0 and only a debug line records it.
        if (!onUi([&] {
                const CBusyCursor busy;
                result = CurlPath(context);
            })) {
            kDebugLog(u"DispatchCurl: '%s' refused.\n", LoggableAction(context.command));
        }
        return result;
    }
    return m_app.Actions().AddAction(context, ticket);
}

// ---- interpreter entry ----

int CActionInterpreter::CurlPath(CActionContext& context) {
    kDebugLog(u"CURLING: %s\n", LoggableAction(context.command));
    // While the page-submit guard is set, every path is refused before any parsing.
    if (m_pageSubmitGuard.load()) {
        return kActionRefused;
    }
    QString text = context.command;
    if (text.startsWith(u"curl:")) {
        text.remove(0, 5);
    }
    const bool fromRoot = text.startsWith(u"//") || text.startsWith(u"||");
    if (fromRoot) {
        text.remove(0, 2);
    }
    // Decoding comes after the prefixes are stripped, so an encoded "//" is never taken as the
    // root marker.
    text = DecodeFromURL(text);
    while (text.endsWith(u'/')) {
        text.chop(1);
    }
    text = expandGridReferences(text);

    // The cleaned text stands in only while RunCommand runs; the caller gets its original command
    // back for its own logging.
    const QString given = context.command;
    context.command = text;
    const int result = RunCommand(context);
    context.command = given;
    // Only text that no command knows is a path: a command that failed must
    // not run again as a path (a failed login would log in twice and write
    // its password into the log).
    if (result != kActionUnknown) {
        return result;
    }
    // The walk reports nothing back: a path that finds no item still returns kActionDone here.
    walkTreePath(text, fromRoot);
    return kActionDone;
}

QString CActionInterpreter::expandGridReferences(const QString& text) {
    if (!text.contains(u"${")) {
        return text;
    }
    bool hasGrid = false;
    // Without a grid, "${...}" stays in the text literally.
    onUi([&] { hasGrid = m_app.ActionWindows().HasGrid(); });
    if (!hasGrid) {
        return text;
    }
    // One pass: the scan goes on after each inserted value, so a value that
    // itself holds "${...}" is never expanded again.
    QString expanded = text;
    // Values are cached per column name, so a column named twice asks the grid once.
    std::map<QString, QString> values;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = expanded.indexOf(u"${", from);
        if (open < 0) {
            break;
        }
        // An unclosed "${" ends the expansion and leaves the rest of the text as it is.
        const qsizetype close = expanded.indexOf(u'}', open + 2);
        if (close < 0) {
            break;
        }
        const QString column = expanded.mid(open + 2, close - open - 2);
        auto found = values.find(column);
        if (found == values.end()) {
            QString value;
            onUi([&] {
                value =
                    m_app.ActionWindows().GridSelectedRowsByColName(column, QStringLiteral(","));
            });
            // For example, ",a,b" becomes "a,b".
            while (value.startsWith(u',')) {
                value.remove(0, 1);
            }
            found = values.emplace(column, value).first;
        }
        expanded.replace(open, close - open + 1, found->second);
        // For example, in "x${A}y" with A giving "${B}", the text becomes "x${B}y" and the scan
        // resumes at index 5, past the inserted value.
        from = open + found->second.size();
    }
    return expanded;
}

// ---- tree path walk ----

void CActionInterpreter::walkTreePath(const QString& text, bool fromRoot) {
    QString path = text;
    webgoop(path);
    QStringList components;
    kParseDelimedList(path, components, 50, u'|', true);

    bool found = false;
    quint32 current = 0;
    onUi([&] {
        CMyTree& tree = m_app.Tree();
        // The whole path is first looked up in one step; if it is found, it is selected and shown,
        // and no per-component actions run.
        if (QTreeWidgetItem* whole = tree.FindItemByPath(components)) {
            tree.SelectItem(whole, false);
            tree.EnsureVisible(whole);
            found = true;
            return;
        }
        // Otherwise current holds the start item's id, or 0 when there is no start item or record.
        QTreeWidgetItem* start =
            fromRoot ? tree.GetRootItem() : tree.FindSystemItem(tree.GetSelectedItem());
        const CMyItem* record = start != nullptr ? tree.GetMyItem(start) : nullptr;
        current = record != nullptr ? record->GetItemId() : 0;
    });
    if (found) {
        return;
    }
    // Components move current one at a time; empty ones, as in "A||B", are skipped, and an abort
    // is checked before each component.
    for (const QString& component : std::as_const(components)) {
        if (m_app.IsAbortedThread()) {
            kDebugLog(u"Tree walk stopped: the action is being aborted.\n");
            return;
        }
        if (!component.isEmpty() && !walkComponent(component, text, current)) {
            return;
        }
    }
}

bool CActionInterpreter::walkComponent(const QString& component, const QString& text,
                                       quint32& current) {
    // A component is "label:action,action"; without a colon the single action is "select". For
    // example, "Jobs:open,refresh" gives label "Jobs" and actions open and refresh.
    const qsizetype colon = component.indexOf(u':');
    const QString label = colon < 0 ? component : component.left(colon);
    QString actionList = colon < 0 ? QStringLiteral("select") : component.mid(colon + 1);
    kstrlwr(actionList);
    QStringList actions;
    kParseDelimedList(actionList, actions, 5, u',', true);

    CActionContext labelContext;
    labelContext.command = label;
    // A label that runs as a command takes no tree step and runs none of its actions.
    if (RunCommand(labelContext) != kActionDone) {
        bool moved = false;
        onUi([&] {
            CMyTree& tree = m_app.Tree();
            // The tree reads a null item as the selected one: here it is none.
            QTreeWidgetItem* item = current != 0 ? tree.FindItemById(current) : nullptr;
            // ".." moves to the parent, "this" stays on the current item, and any other label is
            // searched by name from the current item.
            if (label == u"..") {
                item = item != nullptr ? tree.GetParentItem(item) : nullptr;
            } else if (label != u"this") {
                item = tree.FindItemByName(label, item);
            }
            const CMyItem* record = item != nullptr ? tree.GetMyItem(item) : nullptr;
            moved = record != nullptr;
            if (moved) {
                current = record->GetItemId();
            }
        });
        if (!moved) {
            if (inScriptMode()) {
                scriptError(kFormat(u"Could not find tree item: %s", label));
            }
            return false;
        }
        for (const QString& action : std::as_const(actions)) {
            CActionContext actionContext;
            actionContext.command = action;
            actionContext.itemId = current;
            // Each action runs against the item just reached; if one fails, forcing the selection
            // is tried instead, and if that fails too the walk ends.
            if (RunCommand(actionContext) != kActionDone && !selectForced(label, text, current)) {
                return false;
            }
        }
    }
    if (component.startsWith(u'R') && text.startsWith(u'A')) {
        // A served page's Apply then Refresh keeps the grid's selection.
        onUi([this] { m_app.ActionWindows().GridSetReselectAfterLoad(); });
    }
    return true;
}

// Sets the tab preference first, so the tab strip opens on the chosen tab when the forced
// selection shows the item.
bool CActionInterpreter::selectForced(const QString& label, const QString& text, quint32 item) {
    bool selected = false;
    onUi([&] {
        CPreferences& prefs = m_app.Prefs();
        // These choose the tab that the item's tab strip opens on.
        if (label == u"JobHistory") {
            prefs.SetInt(QStringLiteral("tab:JobHistory"), 2);
        } else if (label == u"EditView") {
            prefs.SetInt(QStringLiteral("tab:ViewGroup"), 1);
        } else if (label == u"SystemLog" && text.contains(u"SystemLog|search=")) {
            prefs.SetInt(QStringLiteral("tab:SystemLog"), 2);
        }
        CMyTree& tree = m_app.Tree();
        QTreeWidgetItem* target = tree.FindItemById(item);
        // The second argument true forces the selection; a nonzero return counts as selected.
        selected = target != nullptr && tree.SelectItem(target, true) != 0;
        if (selected) {
            tree.EnsureVisible(target);
        }
    });
    if (!selected && inScriptMode()) {
        scriptError(kFormat(u"Could not select tree item: %s", label));
    }
    return selected;
}

// ---- helpers ----

bool CActionInterpreter::onUi(const std::function<void()>& work) {
    if (m_app.Bridge().onUiThread()) {
        work();
        return true;
    }
    // An abandoned worker may not touch windows at all.
    if (CActions::IsAbandonedThread()) {
        kWarningLog(u"CActionInterpreter: a window call of an abandoned action worker refused.\n");
        return false;
    }
    // A World View going in is half moved in: the script finds it whole.
    // The call waits in the UI thread's queue, where a fill may begin before
    // it runs: it then waits again.
    for (;;) {
        if (!m_app.Tree().AwaitFillEnd([this] { return m_app.IsAbortedThread(); })) {
            kDebugLog(u"CActionInterpreter: stopped while the World View went in.\n");
            return false;
        }
        bool held = false;
        const bool called = m_app.Bridge().Call([this, &work, &held] {
            // If the fill gate holds this step, the work is skipped and the loop waits for the
            // fill again; otherwise the work runs inside this call.
            held = CFillGate(m_app.Tree()).WaitsForScriptStep();
            if (!held) {
                work();
            }
            return qintptr{0};
        });
        // Returns false when the bridge call failed, and true once the work has run.
        if (!called || !held) {
            return called;
        }
    }
}

QTreeWidgetItem* CActionInterpreter::itemOf(quint32 itemId) const {
    CMyTree& tree = m_app.Tree();
    // An id of 0 stands for the tree's current selection.
    return itemId == 0 ? tree.GetSelectedItem() : tree.FindItemById(itemId);
}

// An id of 0 is never gone; otherwise, because gone starts true, a refused onUi also reports the
// item as gone.
bool CActionInterpreter::itemIsGone(quint32 itemId) {
    if (itemId == 0) {
        return false;
    }
    bool gone = true;
    onUi([&] { gone = m_app.Tree().FindItemById(itemId) == nullptr; });
    return gone;
}

bool CActionInterpreter::inScriptMode() const {
    // Bit 0 is set by the runner for lists run in mode 'S'.
    return (m_app.ActionRunFlags() & 1U) != 0;
}

// What an action the user stopped sees fail (a fetch cut short, a grid
// that went away) is the stop's doing: it shows no box and counts no error.

int CActionInterpreter::scriptError(const QString& text) {
    if (m_app.Actions().IsStoppedThread()) {
        kDebugLog(u"Script error of a stopped action not shown: %s\n", text);
        return 0;
    }
    return m_app.ScriptError(text);
}

int CActionInterpreter::box(const QString& text, int type) {
    if (m_app.Actions().IsStoppedThread()) {
        kDebugLog(u"Box of a stopped action not shown: %s\n", text);
        return 0;
    }
    // The four known types get their own boxes, and any other type goes to PopupMessage unchanged.
    switch (type) {
        case kPopupError:
            return m_app.ErrorBox(text);
        case kPopupWarning:
            return m_app.WarningBox(text);
        case kPopupOkCancel:
            return m_app.OkCancelBox(text);
        case kPopupYesNo:
            return m_app.YesNoBox(text);
        default:
            return m_app.PopupMessage(text, type);
    }
}

int CActionInterpreter::errorBox(const QString& text) {
    return box(text, kPopupError);
}

// Selected and target are each appended only when the URL lacks them, and extra always is; for
// example, "q?a=1&Target=5" gets selected and extra but not target.
QString CActionInterpreter::withParameters(const QString& url, const CActionContext& context) {
    QString built = url;
    if (!built.contains(u"&Selected=")) {
        built += context.selected;
    }
    if (!built.contains(u"&Target=")) {
        built += context.target;
    }
    return built + context.extra;
}

bool CActionInterpreter::gridUsable() {
    bool usable = false;
    onUi([&] { usable = m_app.IsUp() && m_app.ActionWindows().IsGridUsable(); });
    // Also unusable once this thread's action is being aborted.
    return usable && !m_app.IsAbortedThread();
}

int CActionInterpreter::gridNotActive(const Call& call) {
    errorBox(kFormat(u"Cannot process '%s': Grid is NOT ACTIVE.", call.text));
    // Reports kActionDone after its own box, so the runner raises no second error for the action.
    return kActionDone;
}
