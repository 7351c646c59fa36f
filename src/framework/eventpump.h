#pragma once

// The program's own pumps: a wait that runs the thread's waiting events
// inside itself (PumpMessages, a progress bar's start, a login's or an
// action's wait, a print's progress). Whatever the user, a timer or a
// reply does runs there, on top of the caller, as it does in a nested
// event loop; Qt counts the loops that exec (QThread::loopLevel) but not
// these, so they count themselves here. Start-up, which runs the window's
// events before the main loop does, counts as one.
//
// What must not run on top of a caller (freeing what left the World View)
// waits for the main loop's own level.

#include <QEventLoop>

// Counts as a pump of the calling thread for as long as it lives.
class CEventPump {
public:
    CEventPump();
    ~CEventPump();
    CEventPump(const CEventPump&) = delete;
    CEventPump& operator=(const CEventPump&) = delete;
};

// Runs the calling thread's waiting events, as a pump.
void PumpEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// Whether the calling thread runs its main loop's own turn: one event loop
// executes (the application's, or a test's), none is nested in it and no
// pump is under way, so no caller below waits for what runs now.
bool AtMainLoopLevel();
