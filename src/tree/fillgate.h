#pragma once

// What waits while a World View goes in. Between the turns of a fill the
// tree is half moved in (CMyTree::IsFilling): shown, but not yet the
// user's, so whatever would change or write the World View waits for the
// fill's end, and the rest goes on. This is the one place that decides it:
// every door a command comes through asks here, whether the command is
// chosen from a menu, a key, a toolbar button, the World View pane's own
// keys or its popup, or comes as a script's window call, a drag, a drop,
// an edited label or the About box's login to all servers.
//
// A door asks again after anything that can run an event loop (a box, a
// dialog, a pump): a fill may have begun there.

class CMyTree;

class CFillGate {
public:
    explicit CFillGate(const CMyTree& tree) : m_tree(tree) {}

    // Whether the command waits: one of the World View's while a World View
    // goes in. Doors that are no command ask for the command that does
    // their work: a drop as Paste, the end of a drag that moves an item as
    // Cut, a label edited as Rename, an item's fetch when it opens as Open,
    // the About box's login to all servers as Log In.
    bool Waits(int commandId) const;
    // The same for a command about to be carried out: one that waits is
    // logged as left undone.
    bool Holds(int commandId) const;
    // A script's window calls act on whatever World View they find: each
    // of them waits while one goes in.
    bool WaitsForScriptStep() const;

private:
    const CMyTree& m_tree;
};
