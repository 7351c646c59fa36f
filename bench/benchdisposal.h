#pragma once

// What the tree disposes of is freed only at the main loop's own level,
// which a benchmark that runs events from its own code never reaches: it
// waits here, as the program's main loop would between two of the user's
// commands, so that the next run reuses that memory as the program's does.

#include "tree/itemdisposer.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

inline void freeDisposedItems() {
    // This loop is the main loop's level.
    QEventLoop settle;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &settle, [&settle] {
        if (!CItemDisposer::Instance().IsBusy()) {
            settle.quit();
        }
    });
    poll.start(1);
    settle.exec();
}
