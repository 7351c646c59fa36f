#pragma once

// A World View server entry kept across a call that can run an event loop (a
// box, a dialog, a pump, a login's wait), inside which the user, a timer or
// a script may delete the entry or replace the whole World View. The entry's
// node owns its server for the server's whole life, so a guarded handle to
// the server tells whether the node still exists; whether it is still in the
// tree is asked of the node. UI thread only.

#include "framework/guardedptr.h"

class CMySystem;
class CMyTree;
class QTreeWidgetItem;

class CServerHandle {
public:
    CServerHandle() = default;
    // The entry of a server item; an empty handle for any other item.
    CServerHandle(const CMyTree& tree, QTreeWidgetItem* item);

    // The server, null once it is gone.
    CMySystem* System() const { return m_system.get(); }
    // The item, null once it left the tree.
    QTreeWidgetItem* Item(const CMyTree& tree) const;

private:
    CGuardedPtr<CMySystem> m_system;
    QTreeWidgetItem* m_item = nullptr;
};
