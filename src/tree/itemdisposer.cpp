#include "tree/itemdisposer.h"

#include "framework/eventpump.h"

#include <QAbstractEventDispatcher>
#include <QTreeWidgetItem>

CItemDisposer& CItemDisposer::Instance() {
    // Never destroyed: what waits at the program's end is left to the
    // system, and stays reachable, so no leak checker counts it.
    static CItemDisposer* const instance = new CItemDisposer;
    return *instance;
}

CItemDisposer::CItemDisposer() {
    m_turns.setInterval(0);
    QObject::connect(&m_turns, &QTimer::timeout, [this] { turn(); });
    // Every loop says so before it waits for events, nested ones too; only
    // the main loop's own wait brings a held-back turn.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &m_turns, [this] { resume(); });
}

void CItemDisposer::Dispose(const QList<QTreeWidgetItem*>& items) {
    m_waiting.insert(m_waiting.end(), items.begin(), items.end());
    if (!m_waiting.empty() && !m_turns.isActive()) {
        m_turns.start();
    }
}

void CItemDisposer::turn() {
    // A box, a dialog or a pump runs this loop on top of a caller that may
    // still hold one of the items: they wait, and the timer with them.
    if (!AtMainLoopLevel()) {
        m_turns.stop();
        return;
    }
    deleteSome(kItemsPerTurn);
    if (m_waiting.empty()) {
        m_turns.stop();
    }
}

void CItemDisposer::resume() {
    if (!m_waiting.empty() && !m_turns.isActive() && AtMainLoopLevel()) {
        m_turns.start();
    }
}

void CItemDisposer::deleteSome(int count) {
    for (int deleted = 0; deleted < count && !m_waiting.empty(); ++deleted) {
        QTreeWidgetItem* item = m_waiting.back();
        m_waiting.pop_back();
        // An item deletes all below it: its children wait their turn.
        const QList<QTreeWidgetItem*> children = item->takeChildren();
        m_waiting.insert(m_waiting.end(), children.begin(), children.end());
        delete item;
    }
}
