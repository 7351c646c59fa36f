#pragma once

// Deletes tree items that no control holds any more (a World View whose
// fill was stopped, what a fill read but never moved in) a slice at a time
// in turns of the UI thread's event loop: a million items deleted in one
// call held the window, and the program's exit, for a second and more.
// What is left when the event loop ends is left to the system: the exit
// does not wait for it. UI thread only.

#include <QList>
#include <QTimer>

#include <vector>

class QTreeWidgetItem;

class CItemDisposer {
public:
    // How many items a turn deletes.
    static constexpr int kItemsPerTurn = 20000;

    static CItemDisposer& Instance();

    // Takes the items, with all below them, for deletion. They belong to
    // no control and no parent.
    void Dispose(const QList<QTreeWidgetItem*>& items);
    // Deletes every item handed over so far, now.
    void Drain();
    // Whether items wait for deletion.
    bool IsBusy() const { return !m_waiting.empty(); }

private:
    CItemDisposer();
    // Deletes up to `count` items; each leaves its children to the next.
    void deleteSome(int count);

    std::vector<QTreeWidgetItem*> m_waiting;
    QTimer m_turns;
};
