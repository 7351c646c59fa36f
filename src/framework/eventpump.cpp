/*
 * Keeps a per-thread count of live CEventPump objects, which AtMainLoopLevel checks together with
 * Qt's loop level.
 */
#include "framework/eventpump.h"

#include <QCoreApplication>
#include <QThread>

namespace {

thread_local int t_pumps = 0;

}  // namespace

CEventPump::CEventPump() {
    ++t_pumps;
}

CEventPump::~CEventPump() {
    --t_pumps;
}

void PumpEvents(QEventLoop::ProcessEventsFlags flags) {
    const CEventPump pump;
    QCoreApplication::processEvents(flags);
}

bool AtMainLoopLevel() {
    return t_pumps == 0 && QThread::currentThread()->loopLevel() == 1;
}
