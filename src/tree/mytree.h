#pragma once

// The World View tree model. It is attached to the World View pane's tree
// control and turns tree XML (a server reply, a tree URL's document, a saved
// World View) into control items that own their records, writes the World
// View back as XML, and offers the find, insert, remove, prune, collapse and
// count operations of the tree. Every operation does nothing (0 or null)
// while no control is attached.
//
// Item arguments: null means the selected item, RootLevel() the first root
// item, wherever an operation says so. As a parent of an insertion, null and
// RootLevel() both mean the root level.

#include "net/expatmywire.h"
#include "settings/wholefile.h"
#include "tree/leanitem.h"
#include "tree/myitem.h"
#include "tree/treeread.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

class CAsideTreeParse;
struct CAsideSource;
class CTreeHost;
class CTreeNode;

class CMyTree : public CExpatMyWire {
public:
    // The modified mark after the root's tree text: two blanks and a star.
    static constexpr QStringView kModifiedMark = u"  *";

    CMyTree();
    ~CMyTree() override;

    // The program's own tree lets pending events run while it reads XML.
    void SetMainTree(bool mainTree) { m_mainTree = mainTree; }
    // The windows and dispatcher around the tree. Without a host (null, the
    // start state) the tree stands alone: a selection simply stands, nothing
    // is fetched through the tree pipe, and there are no requests to cancel.
    void SetHost(CTreeHost* host);

    // Stores the control and empties it. A control that is destroyed detaches
    // itself.
    void AttachTreeCtrl(QTreeWidget* tree);
    QTreeWidget* GetTreeCtrl() const { return m_tree; }
    // The control's root level (the pseudo-item of the root items).
    QTreeWidgetItem* RootLevel() const;

    // Navigation.
    CMyItem* GetMyItem(QTreeWidgetItem* item) const;
    QTreeWidgetItem* GetRootItem() const;
    QTreeWidgetItem* GetSelectedItem() const;
    QTreeWidgetItem* GetParentItem(QTreeWidgetItem* item) const;
    QTreeWidgetItem* GetChildItem(QTreeWidgetItem* item) const;
    QTreeWidgetItem* GetNextSiblingItem(QTreeWidgetItem* item) const;
    QTreeWidgetItem* FindItemById(quint32 itemId) const;
    int GetChildCount(QTreeWidgetItem* item) const;
    bool ItemHasChildren(QTreeWidgetItem* item) const;
    bool IsItemExpanded(QTreeWidgetItem* item) const;
    bool Expand(QTreeWidgetItem* item, bool expand);
    void EnsureVisible(QTreeWidgetItem* item);
    void SortChildren(QTreeWidgetItem* item);
    // Same image for the normal and the selected state.
    bool SetItemImage(QTreeWidgetItem* item, int image);
    // Shows or hides the expand button; refused off the UI thread.
    bool SetHasChildren(QTreeWidgetItem* item, bool hasChildren);
    void EndLabelEdit();
    // Selects the item in the control (null or RootLevel(): the first root
    // item), cancels the tree's requests and has the host show it; without
    // force, selecting the last selection again does nothing and succeeds.
    // 0 when the control refused it, the right-hand side failed or the
    // server's login turned out expired.
    int SelectItem(QTreeWidgetItem* item, bool force);
    // The item the last successful SelectItem selected, null when gone.
    QTreeWidgetItem* GetLastSelection() const { return FindItemById(m_lastSelectionId); }
    // Opens the item, fetching its children by its tree URL when it has
    // none; 1 when open, 0 for no item or an expired login.
    int FetchAndExpand(QTreeWidgetItem* item);
    // Refreshes the nearest dynamic ancestor (keeping the grid's selected
    // rows) and opens it; 0 when there is none.
    int RefreshDynamicParent(QTreeWidgetItem* item);
    // Whether the item has something to be filled from; never while the
    // tree is being built.
    bool IsDynamicItem(QTreeWidgetItem* item) const;
    // Client-side logout of every logged-in server under the item (null:
    // the whole World View).
    void LogoutAll(QTreeWidgetItem* item);
    // Cancels the tree's outstanding requests.
    void CancelRequests();

    // Identity: the item's ID, and the IDs from the top down joined by "|".
    QString GetID(QTreeWidgetItem* item) const;
    QString GetFullCurl(QTreeWidgetItem* item) const;

    // Servers.
    QTreeWidgetItem* FindSystemItem(QTreeWidgetItem* item) const;
    CServerConnection* GetSystem(QTreeWidgetItem* item) const;
    QString GetSystemItemText(QTreeWidgetItem* item) const;
    // The server's base URL, or "TreeDataError" outside servers.
    QString GetServerURL(QTreeWidgetItem* item, bool withCredentials = false) const;
    bool IsUnderKind(QTreeWidgetItem* item, int kind) const;
    bool SameSystem(QTreeWidgetItem* first, QTreeWidgetItem* second) const;

    // Searching; every comparison is exact.
    bool ItemMatchesName(const QString& name, QTreeWidgetItem* item) const;
    QTreeWidgetItem* FindItemByName(const QString& name, QTreeWidgetItem* start) const;
    bool IsUnderName(const QString& name, QTreeWidgetItem* item) const;
    QTreeWidgetItem* FindItemByPath(const QStringList& names) const;
    // The first child whose tree text equals the label, both cut at their
    // first "(" and stripped of trailing blanks. Null parent: the first root item.
    QTreeWidgetItem* FindChildByLabel(const QString& label, QTreeWidgetItem* parent) const;
    // Depth-first; port 0 matches any port. Null start: every root item.
    QTreeWidgetItem* FindSystemByHost(const QString& host, int port, QTreeWidgetItem* start) const;

    // Building. `after` null means last, RootLevel() first.
    QTreeWidgetItem* AddRootItem(const QString& label);
    QTreeWidgetItem* AddFolderItem(QTreeWidgetItem* parent, const QString& label,
                                   QTreeWidgetItem* after = nullptr);
    QTreeWidgetItem* AddSystemItem(QTreeWidgetItem* parent, const QString& label,
                                   const CServerConnection& session,
                                   QTreeWidgetItem* after = nullptr);
    // An item made lean with the items below it: copies of folders and
    // server entries (CLeanItem::AddedFolder, AddedSystem) such as a drop
    // brings.
    struct LeanBranch {
        CLeanItem item;
        std::vector<LeanBranch> children;
    };
    // Inserts the branch where AddFolderItem and AddSystemItem would have
    // inserted its items one by one, and as they would have shown them;
    // the result is the branch's top item.
    QTreeWidgetItem* AddLeanBranch(QTreeWidgetItem* parent, LeanBranch branch,
                                   QTreeWidgetItem* after = nullptr);
    // Inserts a copy; the result is the new item or, for a first component
    // that a server entry absorbs, the server entry.
    QTreeWidgetItem* InsertItemCopy(QTreeWidgetItem* parent, QTreeWidgetItem* after,
                                    const CMyItem& record);
    // Inserts the item with its SmartTree folders; the result is the topmost
    // folder found or made, or the inserted item when there were none.
    QTreeWidgetItem* AddSmartTreeItem(QTreeWidgetItem* parent, const CMyItem& record);

    // Removing. RootLevel() empties the whole tree.
    void DeleteItem(QTreeWidgetItem* item);
    // Deletes the item; the result is its parent, null for a root item.
    QTreeWidgetItem* RemoveItem(QTreeWidgetItem* item);
    // Collapses the item and deletes its children; the result is their number.
    int DeleteChildren(QTreeWidgetItem* item);
    void CollapseItem(QTreeWidgetItem* item);
    // Removes folders below the item (and the item) that hold nothing; 1 when
    // the item itself was removed.
    int DeleteEmptyFolders(QTreeWidgetItem* item);

    // Counts in labels: removes the suffix SetItemCount wrote, nothing else.
    void RemoveItemCount(QTreeWidgetItem* item);
    // Writes the row count of a grid (its heading row included) after the
    // label of the count item, else of the item, else of the selected item.
    int SetItemCount(QTreeWidgetItem* item, int gridRows);
    void SetCountItem(QTreeWidgetItem* item);

    // The modified mark.
    void SetModified();
    void ClearModified();
    bool IsModified() const { return m_modified; }
    bool IsBuilding() const { return m_building; }
    // Whether a World View is being read and moved in in place of the
    // tree's items (ReplaceFromXML and the like). Meanwhile the tree is
    // half moved in: what would change or write it waits for the fill's
    // end, or ends the fill first.
    bool IsFilling() const { return m_fill != nullptr; }
    // Ends the World View fill under way, if any, there and then: the World
    // View shown before comes back as it was, its selection too, and the
    // fill says it was stopped, and why.
    void EndFill(const QString& reason);
    // The same at the program's exit, which still logs out of and saves
    // the World View shown before: it comes back with its folders closed,
    // each keeping the image that says whether it was open. Nobody sees it
    // open again, and reopened a flat million folders held the exit for
    // seconds.
    void EndFillForExit();
    // Off the UI thread: waits until no World View fill is under way, or
    // until `stop` says so (asked every few tens of milliseconds); false
    // when it stopped.
    bool AwaitFillEnd(const std::function<bool()>& stop) const;
    // Whether a text or a reply is being read into the tree.
    bool IsReading() const { return m_building || m_reply != nullptr; }

    // A drop being carried out counts the "item" elements it brings.
    void SetDropID(const QString& id);
    const QString& GetDropID() const { return m_dropID; }
    int GetDropCount() const { return m_dropCount; }

    // Replaces the parent's children with the items of a tree XML text; 0
    // while another text is being read, or when the text was refused. The
    // parent's children are set aside until the text is read whole: a text
    // cut short or malformed leaves them as they were.
    int AddItemsFromXML(const QString& xml, QTreeWidgetItem* parent);
    // The same for a text that may be large, on the UI thread: it is parsed
    // in pieces of kPieceCharacters characters and its items read in slices
    // of kSliceItems items, as many as fit in a turn of the event loop of
    // kTurnTime (at least one piece or slice), so that the window runs
    // meanwhile however busy the machine is. Each turn's items are shown
    // at its end. `done` is told the parent (null when it went away
    // meanwhile) and whether the text was read whole; a text that fits in
    // one turn is in place, and `done` told, before this returns. 0 when
    // refused.
    static constexpr qsizetype kPieceCharacters = 16384;
    static constexpr int kSliceItems = 500;
    static constexpr std::chrono::milliseconds kTurnTime{10};
    // A reply's items go into the control at most this often, its last at
    // once: each time, the view lays out every row below the parent and
    // paints, which after every turn of a reply of thousands of items took
    // longer than reading them.
    static constexpr std::chrono::milliseconds kShowEvery{100};
    // Its first items wait this long after its first events: a reply that
    // is all in by then goes in with one layout and paint (the two more a
    // node of ten thousand items had on its way took half of what the UI
    // thread spent beyond a bare insert), and a longer one shows its first
    // items before a wait shows.
    static constexpr std::chrono::milliseconds kFirstShowAfter{50};
    using SlicesDone = CTreeRead::Done;
    int AddItemsFromXMLInSlices(const QString& xml, QTreeWidgetItem* parent, SlicesDone done);
    // The length of a turn instead of kTurnTime; zero makes every piece
    // and slice a turn of its own.
    void SetTurnTime(std::chrono::milliseconds time) { m_turnTime = time; }

    // A tree reply that arrives as events (net/treeevents.h) while its
    // bytes come in, read into the parent in turns as AddItemsFromXMLInSlices
    // reads a text, its items shown as they come: `shown` is told the parent
    // after each turn that put items in. A reply that does not end whole
    // (cut, malformed, dropped) leaves the parent's children as they were.
    // One reply at a time: a new one drops the one before. 0 when refused.
    int BeginReply(QTreeWidgetItem* parent, SlicesDone done, CTreeRead::Shown shown);
    void AddReplyBlocks(std::vector<QByteArray>& blocks);
    // The reply's writer closed its end.
    void EndReply();
    // Drops the reply being read: its items go, the children it would
    // have replaced come back, and `done` is not told.
    void DropReply();
    // Fills the parent's children from a local file, or from the server: at
    // once when called off the UI thread, else through a tree request.
    int AddItemsFromURL(const QString& url, QTreeWidgetItem* parent, bool quiet);
    // What the caller of a World View fill does once the World View is in
    // (makes it current, selects in it): told at the fill's end, before
    // anything else runs on the new World View, whichever event loop the
    // fill ended in; never for a fill that did not go in whole.
    using WhenIn = std::function<void()>;
    // What it does at the end of a fill that did not go in, refused or
    // stopped (FillWasStopped and GetParseError say which, and why): told
    // there too, once the windows have had the fill's end, so that what it
    // shows or decides comes before anything run in the loop the fill ended
    // in. A fill refused before it began tells nothing: its caller goes on.
    using WhenNotIn = std::function<void()>;
    // Reads a whole World View into a tree of its own and, only when that
    // succeeds, puts it in place of every item of this tree and tells
    // `whenIn`. 1 on success; else 0 with the reason in GetParseError(),
    // which for a read the cancel flag stopped says so.
    int ReplaceFromXML(QString xml, const WhenIn& whenIn = {}, const WhenNotIn& whenNotIn = {});
    // The same for a World View's UTF-8 bytes as its file holds them, and
    // for a document that the source hands on as it is parsed; one that its
    // source does not accept once read changes nothing either.
    int ReplaceFromUtf8(QByteArray utf8, const WhenIn& whenIn = {},
                        const WhenNotIn& whenNotIn = {});
    int ReplaceFromSource(CAsideSource source, const WhenIn& whenIn = {},
                          const WhenNotIn& whenNotIn = {});
    // Whether the last of those was stopped before its end (Stop, a save,
    // the exit) rather than refused: it is not to be read again.
    bool FillWasStopped() const { return m_fillStopped; }
    // How many World Views fills have put in: a caller that waited learns
    // whether another went in meanwhile.
    quint64 WorldViewsIn() const { return m_worldViewsIn; }
    // The World View as XML (item null) or one item's element at a depth.
    // With `pieces`, what is written is handed to it whenever it has grown
    // by a piece, each ending with a whole line: a large World View is
    // never held whole.
    void WriteXML(QString& out, int depth, QTreeWidgetItem* item,
                  const TextPieces& pieces = {}) const;

    quint16& RequesterId() { return m_requesterId; }

private:
    // The item an argument names: null = selected, RootLevel() = first root item.
    QTreeWidgetItem* resolve(QTreeWidgetItem* item) const;
    // The control item under which an insertion goes.
    QTreeWidgetItem* insertionParent(QTreeWidgetItem* parent) const;
    QTreeWidgetItem* InsertItem(QTreeWidgetItem* parent, QTreeWidgetItem* after,
                                std::unique_ptr<CMyItem> record);
    // Where an item inserted after `after` goes among the parent's children.
    int insertPosition(QTreeWidgetItem* parent, QTreeWidgetItem* after) const;
    // Inserts an item read lean at the end of the parent's children.
    QTreeWidgetItem* insertLean(QTreeWidgetItem* parent, CLeanItem item, bool expandButton);
    // A node for an item held lean that goes under the parent.
    QTreeWidgetItem* leanNode(QTreeWidgetItem* parent, CLeanItem item, bool expandButton) const;
    // The branch's nodes, its top to go under the parent.
    QTreeWidgetItem* branchNodes(QTreeWidgetItem* parent, LeanBranch branch) const;
    // The image of a folder placed under the parent: open under the root.
    int FolderImage(QTreeWidgetItem* parent) const;
    // Gives a new node its text, image, flags and expand button.
    void decorate(QTreeWidgetItem* node, const QString& text, int image, bool expandButton);
    // Gives a new node its flags and expand button.
    static void giveFlags(QTreeWidgetItem* node, bool expandButton);
    bool AbsorbFirstComponent(QTreeWidgetItem* parent, const CMyItem& record);
    // Collapses the item and takes its children out of the control.
    QList<QTreeWidgetItem*> detachChildren(QTreeWidgetItem* item);
    // Whether the item opens as it was: a root, or a folder with its open
    // image; never in a tree that only holds items.
    bool opensAsItWas(const QTreeWidgetItem* item) const;
    void ApplyExpansion(QTreeWidgetItem* item);
    // The item and all below it open as they were.
    void applyExpansionBelow(QTreeWidgetItem* item);
    // All below the item open as they were; the item stays as it is.
    void applyExpansionUnder(QTreeWidgetItem* item);
    QTreeWidgetItem* findIdBelow(QTreeWidgetItem* top, quint32 itemId) const;
    // The connection of a server entry that is logged in, else null.
    static CServerConnection* loggedInConnection(const CTreeNode* entry);
    // Whether a walk down from the top (an item, or the root level) that
    // stops at every server entry meets the entry, in this tree's control:
    // what lies under a server entry is the server's own, no entry of the
    // World View's.
    bool reachedFrom(const QTreeWidgetItem* top, const QTreeWidgetItem* entry) const;
    // The drop being carried out fetches the selected item's children.
    int fetchForDrop(QTreeWidgetItem* item);
    // The selected server's login turned out expired.
    bool selectedLoginExpired() const;
    // The host's progress display was cancelled; never without a host.
    bool progressCancelled() const;
    bool onUiThread() const;

    // Reading a text or reply (mytreeread.cpp).
    // Sets the parent's children aside and opens the read; false when it
    // may not start (the reader was told why).
    bool beginRead(CTreeRead& read, QTreeWidgetItem* parent);
    // Reads the read's events for as long as a turn lasts (all of them when
    // `atOnce`); ends the read when they are read or it was refused.
    void runTurn(CTreeRead& read, bool atOnce);
    // Whether the turn begun at `turn` has time for more work.
    bool turnGoesOn(const QElapsedTimer& turn) const;
    // Ends the read: the items stay when it was read whole, else the
    // children it set aside come back. Tells `done` unless it was dropped.
    void endRead(CTreeRead& read, bool whole);
    // The read's next turn, after `delay`, or sooner when one was due sooner.
    void scheduleTurn(CTreeRead& read, std::chrono::milliseconds delay = {});
    // How long the read's items waiting for the control wait yet; none
    // when they go in now.
    static std::chrono::milliseconds untilShown(const CTreeRead& read);
    // Finds the nodes the read holds again after a deletion; false when
    // one of them is gone.
    bool findHeldAgain(CTreeRead& read);
    QTreeWidgetItem* readParent(const CTreeRead& read) const;
    // Reads the rest of the text being read in slices at once.
    void finishSlices();
    // Starts reading the text in slices, as AddItemsFromXMLInSlices does,
    // but leaves its first turn to the caller.
    int startSlices(const QString& xml, QTreeWidgetItem* parent, SlicesDone done);
    // A World View's text, or where its bytes come from.
    using WholeDocument = std::variant<QString, CAsideSource>;
    // Starts the parse of a whole document on a thread of its own, where a
    // text is prepared first.
    static std::unique_ptr<CAsideTreeParse> startParseAside(WholeDocument document);
    // The start of a text to be read, in the log when it is detailed.
    static void logTextToRead(const QString& text, quint32 address);
    static void logTextToRead(const QByteArray& utf8, quint32 address);
    // What ReplaceFromXML, ReplaceFromUtf8 and ReplaceFromSource do.
    int replaceFrom(WholeDocument document, const WhenIn& whenIn, const WhenNotIn& whenNotIn);
    // The element an item of the kind is written as; empty for what
    // servers supplied, which is never written.
    static QString writtenElement(int kind);
    // Tells the threads that wait for it whether a fill is under way.
    void markFill(bool underWay);
    // One element event of the read whose build is current.
    void readStart(const CTreeEvent& event, const QByteArray& block);
    void readEnd(const CTreeEvent& event);
    // The items waiting for a parent in the control go in; Unseen ones
    // show at the reply's time to show (CTreeRead::Build::itemsUnseen).
    enum class Insertion { Seen, Unseen };
    void flushPending(Insertion insertion = Insertion::Seen);
    // The parent that items wait for is in the control and closed.
    bool pendingParentClosed() const;
    void setCurrentParent(QTreeWidgetItem* item);
    QTreeWidgetItem* currentParent() const { return m_build->currentParent.item; }
    // Whether the current parent lies in a server's subtree (a folder read
    // there is a component).
    bool currentParentUnderServer();
    // The number of children, those waiting to go in included.
    int childCountWithPending(QTreeWidgetItem* item) const;

    void OpenSystem(const CSharedTreeAttributes& attributes);
    void OpenItem(const QString& name, const CSharedTreeAttributes& attributes);
    void openEagerItem(std::unique_ptr<CMyItem> record);
    void OpenDirectoryEntry(CLeanItem item, const LeanItemFacts& facts);
    void CloseElement(const KnownName& element);
    // The elements the tree reads, told apart once per name.
    enum TreeElement : int {
        kOtherElement,
        kTreeElement,
        kRootElement,
        kSystemElement,
        kBaseAttributesElement,
        kItemElement,  // "item", "component" or "folder"
    };
    int ElementKind(const QString& lower) const override;
    // Elements whose start may move the current parent and whose end moves
    // it back.
    static bool IsNestingElement(int kind);

    // A World View read and moved in in place of the tree's items
    // (mytreefill.cpp).
    class Fill;
    Fill* m_fill = nullptr;
    // Whether a fill is under way, for the threads that wait for its end.
    mutable std::mutex m_fillMarkLock;
    mutable std::condition_variable m_fillEnded;
    bool m_fillMarked = false;
    bool m_fillStopped = false;
    quint64 m_worldViewsIn = 0;

    QPointer<QTreeWidget> m_tree;
    CTreeHost* m_host = nullptr;
    bool m_mainTree = false;
    // A scratch tree only holds a World View's items until they move into
    // the program's tree, where they open as they should: it opens none,
    // which cost every open folder a record of the view's.
    bool m_holdsOnly = false;
    bool m_building = false;
    bool m_modified = false;
    QString m_dropID;
    int m_dropCount = 0;
    quint16 m_requesterId = 0;
    quint32 m_countItemId = 0;
    quint32 m_lastSelectionId = 0;

    // The build of the read whose events are being read, null between them.
    CTreeRead::Build* m_build = nullptr;
    // The reads under way, among them the text read in slices and the
    // reply, with the timers that start their turns.
    std::vector<std::unique_ptr<CTreeRead>> m_reads;
    CTreeRead* m_sliced = nullptr;
    CTreeRead* m_reply = nullptr;
    std::unique_ptr<QTimer> m_slicedTurns;
    std::unique_ptr<QTimer> m_replyTurns;
    std::chrono::milliseconds m_turnTime = kTurnTime;
};
