#pragma once

// Runs action lists (the items of a context menu, the actions of a drop, the
// lines of an action script) one action after the other on the UI thread.
// Each queued action is handed to the worker and waited for, then the
// runner waits for the busy counter to fall back and sleeps the
// "ActionDelayMSecs" delay in 250 ms steps that handle events, so that an
// error counted by one action stops the next from being handed over. An
// action script is a text file with one action per line.
//
// A list asked for inside one of the running action's window calls (a
// double-click handled by the pump of a sleeping script's status text)
// cannot wait there, since none of its actions runs before that call has
// returned: it runs whole, paced as any list, once the call is over, after
// the running action. An abort before it starts drops it with the queue.

#include "framework/kprops.h"

#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

class CTheApp;
class QTreeWidget;

class CActionRunner {
public:
    // One delay step of the given milliseconds; tests count them.
    using StepPause = std::function<void(int milliseconds)>;

    explicit CActionRunner(CTheApp& app);

    // Modes: 'G' grid menus, 'T' tree menus, 'S' scripts, others add
    // nothing. With a window, writes the list help table there (256).
    // 4 when errors were counted or the run was aborted, else 1; 1 for a
    // list put off until the running action's window call is over.
    int RunActions(const KPROPS& list, char16_t mode, QTreeWidget* window = nullptr);
    // True when the script could be read and ran without errors.
    bool RunActionScript(const QString& path);
    // Runs a script read from the path already (a pipe's bytes are gone
    // once read); true when it ran without errors.
    bool RunActionScriptBytes(const QString& path, const QByteArray& bytes);
    // Reads the script's lines into the list as "line:%u" entries; 0 (after
    // the file-error box) when it cannot be read. The list's traces show
    // its actions as LoggableAction does.
    int LoadActionScript(const QString& path, KPROPS& list);
    // The file-error box of a script that could not be read, with why.
    void ReportUnreadableScript(const QString& path, const QString& reason);

    void SetStepPause(StepPause pause) { m_stepPause = std::move(pause); }

private:
    // What a run adds to its actions, built when it is asked for, and the
    // abort count then.
    struct RunParameters {
        char16_t mode = 0;
        QString selected;
        QString target;
        quint64 abortsAtStart = 0;
    };
    struct PutOffRun {
        KPROPS list{100, 10};
        RunParameters parameters;
    };

    void buildParameters(char16_t mode, QString& selected, QString& target);
    int runList(const KPROPS& list, const RunParameters& run);
    void startPutOffRuns();
    void delayAfterAction();
    // The script's lines, those neither empty nor a comment, as "line:%u"
    // entries.
    static void addScriptLines(const QByteArray& bytes, KPROPS& list);

    CTheApp& m_app;
    StepPause m_stepPause;
    // The lists put off, in order, and the watch for the end of the window
    // call they wait for.
    std::deque<PutOffRun> m_putOff;
    QTimer m_putOffWatch;
    bool m_runningPutOff = false;
};
