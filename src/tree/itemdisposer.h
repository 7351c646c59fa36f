#pragma once

// Deletes tree items that no control holds any more (a World View whose
// fill was stopped or that a fill replaced, what a fill read but never
// moved in) a slice at a time in turns of the UI thread's event loop: a
// million items deleted in one call held the window, and the program's
// exit, for a second and more.
//
// What leaves the tree is taken out of it at once, but freed only at the
// main loop's own level (AtMainLoopLevel): never inside a box, a dialog, a
// drag or a pump that a caller below may be in, with a pointer to an item
// that left the tree meanwhile, nor while the program starts. A turn that
// comes inside one waits until the main loop is about to wait again, so no
// timer keeps a nested loop busy meanwhile. What is left when the main loop
// ends is left to the system: the exit does not wait for it. UI thread only.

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
    // Whether items wait for deletion.
    bool IsBusy() const { return !m_waiting.empty(); }

private:
    CItemDisposer();
    void turn();
    // The UI thread's main loop is about to wait: a turn held back by a
    // nested loop, a pump or start-up comes now.
    void resume();
    // Deletes up to `count` items; each leaves its children to the next.
    void deleteSome(int count);

    std::vector<QTreeWidgetItem*> m_waiting;
    QTimer m_turns;
};
