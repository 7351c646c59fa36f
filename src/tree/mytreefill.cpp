// The World View fill: a whole World View read into a tree of its own and
// then moved into the tree in place of the items shown, a turn at a time.
//
// Its turns run from the event loop, whichever loop runs: the caller's
// wait, or a dialog's or a box's opened meanwhile, which would otherwise
// hold the fill until it closed. No turn lets the window's events run, so
// nothing the user does runs in the middle of one; between two turns the
// tree is half moved in, and so counts as filling (IsFilling): what would
// change or write it waits for the end, or ends the fill first (EndFill),
// which puts the World View shown before back as it was.

#include "framework/kformat.h"
#include "framework/klog.h"
#include "net/wireservices.h"
#include "tree/asidetreeparse.h"
#include "tree/asidework.h"
#include "tree/itemdisposer.h"
#include "tree/mytree.h"
#include "tree/treehost.h"
#include "tree/treenode.h"

#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

#include <utility>
#include <vector>

class CMyTree::Fill {
public:
    Fill(CMyTree& tree, WholeDocument document, WhenIn whenIn, WhenNotIn whenNotIn);
    ~Fill();
    Fill(const Fill&) = delete;
    Fill& operator=(const Fill&) = delete;

    // Runs turns, and the window's events between them, until the fill has
    // ended; 1 when the World View went in whole, else 0 with the reason
    // in the tree's parse error.
    int AwaitEnd();
    // What of the World View shown before opens again as it comes back.
    enum class Reopen { AsItWas, Nothing };
    // Ends the fill there and then: the World View shown before comes back.
    void Stop(const QString& reason, Reopen reopening = Reopen::AsItWas);

private:
    enum class Phase {
        // The document is parsed aside and read into the scratch tree.
        Reading,
        // The World View shown closes, from its top items down, before it
        // goes aside.
        ClosingShown,
        // The next top item's children leave the scratch tree.
        TakingChildren,
        // They go in under the top item, closed, a slice at a time.
        AddingChildren,
        // They open while the top item is still closed, then the top item
        // opens over them, in one layout of the view's.
        OpeningAtOnce,
        // The top item is open; its children open from the first down.
        OpeningChildren,
        // The view finds the children again, from the last up.
        Finding,
    };
    // Opening the children one by one moves, for each, the closed rows
    // below it in the view's list of rows, a row moved costing a few
    // hundredths of a row laid out; laid out in one call of the view's,
    // every row shown costs its layout in one long turn. They open one by
    // one, in short turns, while that moves no more rows than this many
    // for each row shown: a flat million folders would move half a million
    // million rows.
    static constexpr qint64 kMovesPerRowShown = 256;
    // How long a turn that found no events of the parse waits for them.
    static constexpr std::chrono::milliseconds kWaitForEvents{5};

    void turn();
    // One step of the phase; true when what follows starts a turn of its own.
    bool step();
    void schedule();
    bool turnGoesOn() const { return m_tree.turnGoesOn(m_turn); }
    bool stopAsked() const { return WireServices().CancelFlag() != 0 || m_tree.m_tree == nullptr; }
    // Hands the scratch tree what the parse wrote, waiting at most `wait`.
    void feed(std::chrono::milliseconds wait);
    bool readTurn();
    // The document was read: the scratch tree's items move in, or the
    // fill ends with why they cannot.
    void readEnded();
    // Why the source refuses what it handed on; asked once its parse has
    // ended. Empty when it refuses nothing.
    QString refusal() const;
    // Why the document was not read: stopped, refused by its source, or
    // refused by the parser.
    QString notReadReason(const QString& refused) const;
    // Closes the top items shown and notes them as the first to close
    // below.
    void startClosingShown();
    // Closes the top items shown that are open.
    void closeTopItems();
    // Closes the next item with children below the World View shown.
    bool closeShown();
    // Opens what was open at and below the item shown, children first, by
    // index, as the closing.
    void reopen(QTreeWidgetItem& item, const QModelIndex& index);
    // Opens the top items shown as they were.
    void reopenShown();
    void setAside();
    bool takeChildren();
    // The phases after the first two work on the top item moving in.
    bool addChildren(QTreeWidgetItem& top);
    // Opens the top item and, at once or one by one, its children.
    void openTopItem(QTreeWidgetItem& top);
    bool openAtOnce(QTreeWidgetItem& top);
    bool openChildren(QTreeWidgetItem& top);
    // Opens the top item's child the opening is at, as it was, and goes on
    // to the next.
    void openChild(QTreeWidgetItem& top);
    bool findAgain(QTreeWidgetItem& top);
    // The top item moving in, found by its id: the window's events may
    // have deleted it.
    QTreeWidgetItem* movingTop() const;
    // The top item's move ends: it went, or it is in and open.
    void nextTopItem();
    // The index of the top item's child by its place (an item found by
    // itself is looked for from the end of its parent's list).
    QModelIndex childIndex(QTreeWidgetItem& top, int child) const;
    // The rows the item's children show once it opens.
    qsizetype rowsShownBelow(const QTreeWidgetItem* item) const;
    void putBack(Reopen reopening);
    void finish(int result, const QString& error = {});

    CMyTree& m_tree;
    WhenIn m_whenIn;
    WhenNotIn m_whenNotIn;
    QTreeWidget m_scratchControl;
    CMyTree m_scratch;
    std::unique_ptr<CAsideTreeParse> m_parse;
    std::function<QString()> m_refusal;
    bool m_parsed = false;
    bool m_fedNothing = false;
    bool m_readEnded = false;
    bool m_readWhole = false;

    Phase m_phase = Phase::Reading;
    bool m_finished = false;
    int m_result = 0;
    bool m_inTurn = false;
    quint64 m_turns = 0;
    QElapsedTimer m_turn;
    // The program's own tree: turns start from the event loop.
    std::unique_ptr<QTimer> m_turnTimer;

    // The items of the World View shown whose children close next, each by
    // its index and the next child's row, the deepest last. Persistent: what
    // runs between two turns (a server's reply) may delete one of them.
    struct Closing {
        QPersistentModelIndex index;
        int next = 0;
    };
    std::vector<Closing> m_closing;

    // The World View shown before, and what was selected and counted in it.
    QList<QTreeWidgetItem*> m_shown;
    bool m_setAside = false;
    quint32 m_shownSelection = 0;
    quint32 m_shownCountItem = 0;

    // The top item moving in, its children that left the scratch tree, how
    // many of them went in, and the rows they show once open.
    quint32 m_topId = 0;
    QList<QTreeWidgetItem*> m_children;
    qsizetype m_next = 0;
    qsizetype m_rowsShown = 0;
    // The child the opening or the finding is at.
    int m_child = 0;
};

CMyTree::Fill::Fill(CMyTree& tree, WholeDocument document, WhenIn whenIn, WhenNotIn whenNotIn)
    : m_tree(tree), m_whenIn(std::move(whenIn)), m_whenNotIn(std::move(whenNotIn)) {
    m_tree.m_fill = this;
    m_tree.m_building = true;
    m_tree.markFill(true);
    m_scratch.AttachTreeCtrl(&m_scratchControl);
    m_scratch.m_holdsOnly = true;
    m_scratch.SetTurnTime(m_tree.m_turnTime);
    if (const CAsideSource* source = std::get_if<CAsideSource>(&document)) {
        m_refusal = source->refusal;
    }
    // Its events are read as a reply's are, as they come. The parse's
    // thread holds the document's last reference, and frees it there.
    m_parse = startParseAside(std::move(document));
    const auto done = [this](QTreeWidgetItem*, bool whole) {
        m_readEnded = true;
        m_readWhole = whole;
    };
    if (m_scratch.BeginReply(m_scratch.RootLevel(), done, {}) == 0) {
        m_parse.reset();
        finish(0, notReadReason(refusal()));
        return;
    }
    m_scratch.m_reply->turnsDrivenByCaller = true;
}

CMyTree::Fill::~Fill() {
    // What never went in goes aside: deleted here, a million items held the
    // window, and the program's exit, for seconds.
    QList<QTreeWidgetItem*> left = m_children.mid(m_next);
    while (m_scratchControl.topLevelItemCount() > 0) {
        left.append(m_scratchControl.takeTopLevelItem(m_scratchControl.topLevelItemCount() - 1));
    }
    CItemDisposer::Instance().Dispose(left);
    if (!m_finished) {
        finish(0, ReadStopReason());
    }
}

int CMyTree::Fill::AwaitEnd() {
    schedule();
    while (!m_finished) {
        const quint64 turns = m_turns;
        if (m_tree.m_mainTree) {
            WireServices().PumpMessagesNow();
        }
        // A pump that runs nothing (the program starts or ends, or a tree
        // that runs no events) leaves the turn to this loop.
        if (!m_finished && m_turns == turns) {
            turn();
        }
        if (!m_finished && m_phase == Phase::Reading && !m_parsed) {
            feed(kWaitForEvents);
        }
    }
    return m_result;
}

void CMyTree::Fill::Stop(const QString& reason, Reopen reopening) {
    if (m_finished) {
        return;
    }
    kDebugLog(u"Tree: the World View fill ends before its end.\n");
    m_tree.m_fillStopped = true;
    putBack(reopening);
    finish(0, reason);
}

void CMyTree::Fill::turn() {
    // A box shown while the document is read runs events: a turn that
    // comes meanwhile waits for this one.
    if (m_inTurn || m_finished) {
        return;
    }
    const QScopedValueRollback inTurn(m_inTurn, true);
    ++m_turns;
    m_turn.start();
    do {
        if (stopAsked()) {
            Stop(ReadStopReason());
            return;
        }
        if (step()) {
            break;
        }
    } while (!m_finished && turnGoesOn());
    if (!m_finished) {
        schedule();
    }
}

bool CMyTree::Fill::step() {
    if (m_phase == Phase::Reading) {
        return readTurn();
    }
    if (m_phase == Phase::ClosingShown) {
        return closeShown();
    }
    if (m_phase == Phase::TakingChildren) {
        return takeChildren();
    }
    // The window's events may have deleted the top item moving in: its
    // move ends there.
    QTreeWidgetItem* top = movingTop();
    if (top == nullptr) {
        nextTopItem();
        return false;
    }
    switch (m_phase) {
        case Phase::AddingChildren:
            return addChildren(*top);
        case Phase::OpeningAtOnce:
            return openAtOnce(*top);
        case Phase::OpeningChildren:
            return openChildren(*top);
        default:
            return findAgain(*top);
    }
}

void CMyTree::Fill::schedule() {
    if (!m_tree.m_mainTree || m_finished) {
        return;
    }
    if (m_turnTimer == nullptr) {
        // Every turn starts from a timer: it takes its place among the
        // timers that are due, in whichever event loop runs.
        m_turnTimer = std::make_unique<QTimer>();
        m_turnTimer->setSingleShot(true);
        QObject::connect(m_turnTimer.get(), &QTimer::timeout, [this] { turn(); });
    }
    const bool waits = m_phase == Phase::Reading && m_fedNothing;
    m_turnTimer->start(waits ? kWaitForEvents : std::chrono::milliseconds{});
}

void CMyTree::Fill::feed(std::chrono::milliseconds wait) {
    if (m_parse == nullptr || m_parsed) {
        return;
    }
    std::vector<QByteArray> blocks = m_parse->Take(wait, m_parsed);
    m_fedNothing = blocks.empty() && !m_parsed;
    if (CTreeRead* reply = m_scratch.m_reply) {
        reply->Push(blocks);
        if (m_parsed) {
            reply->EndOfReply();
        }
    }
}

bool CMyTree::Fill::readTurn() {
    feed(std::chrono::milliseconds{});
    if (m_scratch.m_reply != nullptr) {
        m_scratch.runTurn(*m_scratch.m_reply, false);
    }
    if (m_readEnded && !m_finished) {
        readEnded();
    }
    // The scratch tree's turn took the time there was.
    return true;
}

void CMyTree::Fill::readEnded() {
    // The source says why it refuses what it handed on only once its
    // parse has ended; the parser saw only that it broke off.
    m_parse.reset();
    const QString refused = refusal();
    if (!m_readWhole || !refused.isEmpty()) {
        finish(0, notReadReason(refused));
        return;
    }
    for (int i = 0; i < m_scratchControl.topLevelItemCount(); ++i) {
        const CTreeNode* top = CTreeNode::NodeOf(m_scratchControl.topLevelItem(i));
        // Saving writes back the whole top level, so it may hold only what
        // is written.
        if (top == nullptr || writtenElement(top->kind()).isEmpty()) {
            finish(0, kFormat(u"\"%s\" at the top of the tree is not a root, folder or server",
                              top != nullptr ? top->label() : QString()));
            return;
        }
    }
    kDebugLog(u"Tree: the World View was read; its items go into the tree.\n");
    startClosingShown();
}

QString CMyTree::Fill::refusal() const {
    return m_refusal ? m_refusal() : QString();
}

QString CMyTree::Fill::notReadReason(const QString& refused) const {
    // A read the cancel flag ended was not refused: it says why it stopped.
    if (WireServices().CancelFlag() != 0) {
        return ReadStopReason();
    }
    return !refused.isEmpty() ? refused : m_scratch.GetParseError();
}

// Taken out open, every open folder of the World View shown was looked for
// and dropped by the view in the one call that took it out, and its rows
// laid out again in the next turn: seconds for a flat million folders.
// Closed first, a slice at a time, they leave the view nothing to do. The
// view is not told (its signals are blocked), so each folder keeps the image
// that says it was open, and opens again if the World View comes back.
void CMyTree::Fill::startClosingShown() {
    closeTopItems();
    const QTreeWidget& control = *m_tree.m_tree;
    for (int row = 0; row < control.topLevelItemCount(); ++row) {
        m_closing.push_back({control.model()->index(row, 0)});
    }
    m_phase = Phase::ClosingShown;
}

void CMyTree::Fill::closeTopItems() {
    QTreeWidget& control = *m_tree.m_tree;
    const QSignalBlocker quiet(control);
    for (int row = 0; row < control.topLevelItemCount(); ++row) {
        if (const QModelIndex top = control.model()->index(row, 0); control.isExpanded(top)) {
            control.collapse(top);
        }
    }
}

bool CMyTree::Fill::closeShown() {
    // The user may have opened a top item again between two turns: open,
    // it shows the rows the closing has yet to pass, and each folder the
    // closing then closes moves every row below it.
    closeTopItems();
    if (m_closing.empty()) {
        setAside();
        m_phase = Phase::TakingChildren;
        return false;
    }
    Closing& closing = m_closing.back();
    const QAbstractItemModel& model = *m_tree.m_tree->model();
    if (!closing.index.isValid() || closing.next >= model.rowCount(closing.index)) {
        m_closing.pop_back();
        return false;
    }
    // By its index, not by itself: an item finds its place in its parent's
    // list from the end, every child of a flat million a long way.
    const QModelIndex child = model.index(closing.next++, 0, closing.index);
    if (model.hasChildren(child)) {
        const QSignalBlocker quiet(*m_tree.m_tree);
        m_tree.m_tree->collapse(child);
        m_closing.push_back({child});
    }
    return false;
}

void CMyTree::Fill::reopen(QTreeWidgetItem& item, const QModelIndex& index) {
    const QAbstractItemModel& model = *m_tree.m_tree->model();
    for (int row = 0; row < item.childCount(); ++row) {
        reopen(*item.child(row), model.index(row, 0, index));
    }
    // Opened by itself over its open children, a top item laid their rows
    // out one child after another, each moving the rows after it: hours for
    // a flat million folders. Marked open while a layout of every row is
    // due, it has them laid out once, in a turn of their own.
    if (m_tree.opensAsItWas(&item)) {
        m_tree.m_tree->expandRecursively(index, 0);
    }
}

void CMyTree::Fill::reopenShown() {
    const QTreeWidget& control = *m_tree.m_tree;
    for (int row = 0; row < control.topLevelItemCount(); ++row) {
        reopen(*control.topLevelItem(row), control.model()->index(row, 0));
    }
}

void CMyTree::Fill::setAside() {
    QTreeWidget& control = *m_tree.m_tree;
    while (control.topLevelItemCount() > 0) {
        m_shown.append(control.takeTopLevelItem(0));
    }
    m_setAside = true;
    m_shownSelection = std::exchange(m_tree.m_lastSelectionId, 0);
    m_shownCountItem = std::exchange(m_tree.m_countItemId, 0);
}

bool CMyTree::Fill::takeChildren() {
    // The top item's children leave the scratch tree one at a time, from
    // the front of its list, which moves no other: an item that leaves a
    // control walks through all below it, a million items for all of them
    // at once.
    QTreeWidgetItem* from = m_scratchControl.topLevelItem(0);
    if (from == nullptr) {
        finish(1);
        return true;
    }
    // The list is made as large as it gets at once: grown as they come, a
    // flat million children's list was copied to fresh memory again and
    // again, the longest turns of the move.
    if (m_children.isEmpty()) {
        m_children.reserve(from->childCount());
    }
    {
        // No window shows the scratch tree: its view and selection need not
        // hear of each child that leaves, which for a flat million children
        // cost more than taking them. The top item's leaving below tells
        // them all at once.
        const QSignalBlocker quiet(m_scratchControl.model());
        while (from->childCount() > 0) {
            m_children.append(from->takeChild(0));
            if (!turnGoesOn()) {
                return true;
            }
        }
    }
    QTreeWidgetItem* top = m_scratchControl.takeTopLevelItem(0);
    m_tree.m_tree->addTopLevelItem(top);
    m_topId = CTreeNode::ItemIdOf(top);
    m_next = 0;
    m_rowsShown = 0;
    m_phase = Phase::AddingChildren;
    return true;
}

bool CMyTree::Fill::addChildren(QTreeWidgetItem& top) {
    // The children go in under the closed top item a slice at a time,
    // closed, and what was open below them opens: under a closed item an
    // opening lays nothing out. Added all at once, a million of them held
    // the window for one long call.
    if (m_next == m_children.size()) {
        m_children.clear();
        m_next = 0;
        openTopItem(top);
        return true;
    }
    qsizetype end = m_next;
    for (int items = 0; end < m_children.size() && items < kSliceItems; ++end) {
        items += 1 + m_children[end]->childCount();
    }
    top.addChildren(m_children.mid(m_next, end - m_next));
    for (; m_next < end; ++m_next) {
        QTreeWidgetItem* child = m_children[m_next];
        m_tree.applyExpansionUnder(child);
        m_rowsShown += 1 + (m_tree.opensAsItWas(child) ? rowsShownBelow(child) : 0);
    }
    return false;
}

void CMyTree::Fill::openTopItem(QTreeWidgetItem& top) {
    m_child = 0;
    const qint64 children = top.childCount();
    const bool oneByOne = children * (children - 1) / 2 <= kMovesPerRowShown * m_rowsShown;
    if (oneByOne || !m_tree.opensAsItWas(&top)) {
        // The top item opens with its children closed, so the view lays out
        // one row for each of them; they then open from the first down, as
        // many as a turn has time for: each lays out its own rows and moves
        // only the closed rows below it. Opened last, over its open
        // children, the top item laid out every row in one call.
        m_tree.ApplyExpansion(&top);
        m_phase = Phase::OpeningChildren;
    } else {
        // So many children that moving the rows below each opening would
        // cost far more than laying them all out once: they open while the
        // top item is closed, which lays nothing out, and it opens last.
        m_phase = Phase::OpeningAtOnce;
    }
}

bool CMyTree::Fill::openAtOnce(QTreeWidgetItem& top) {
    if (m_child < top.childCount()) {
        openChild(top);
        return false;
    }
    // Opened by itself, the top item would lay its children's rows out one
    // child after another, each moving the rows after it. It is marked open
    // while a layout of every row is due instead: that layout, in a turn of
    // its own, lays every row out once.
    QTreeWidget& control = *m_tree.m_tree;
    control.expandRecursively(control.model()->index(control.indexOfTopLevelItem(&top), 0), 0);
    m_child = top.childCount();
    m_phase = Phase::OpeningChildren;
    return true;
}

bool CMyTree::Fill::openChildren(QTreeWidgetItem& top) {
    if (m_child < top.childCount()) {
        openChild(top);
        return false;
    }
    // The view looks for a row from the one it found last, by now the last
    // row: the top item's selection and each change of its text afterwards
    // went through every row on the way up. (A tree that lets no events
    // run lays its rows out once, later: its openings were only noted, and
    // nothing is looked for.)
    const bool laidOut = m_tree.m_mainTree && top.isExpanded();
    m_child = laidOut ? top.childCount() - 1 : -1;
    m_phase = Phase::Finding;
    return false;
}

void CMyTree::Fill::openChild(QTreeWidgetItem& top) {
    // By its index, not by itself: an item finds its place in its parent's
    // list from the end, every child of a flat million a long way.
    if (m_tree.opensAsItWas(top.child(m_child))) {
        m_tree.m_tree->expand(childIndex(top, m_child));
    }
    ++m_child;
}

bool CMyTree::Fill::findAgain(QTreeWidgetItem& top) {
    if (m_child >= 0) {
        m_tree.m_tree->indexBelow(childIndex(top, m_child--));
        return false;
    }
    if (m_tree.m_mainTree && top.isExpanded()) {
        const QAbstractItemModel& model = *m_tree.m_tree->model();
        m_tree.m_tree->indexBelow(model.index(m_tree.m_tree->indexOfTopLevelItem(&top), 0));
    }
    nextTopItem();
    // What follows the move (the next top item, the selection, the
    // right-hand side) starts a turn of its own.
    return true;
}

QTreeWidgetItem* CMyTree::Fill::movingTop() const {
    const QTreeWidget& control = *m_tree.m_tree;
    for (int i = control.topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* top = control.topLevelItem(i);
        if (CTreeNode::ItemIdOf(top) == m_topId) {
            return top;
        }
    }
    return nullptr;
}

void CMyTree::Fill::nextTopItem() {
    // Children that had not gone in when the window's events deleted the
    // top item go with the fill.
    CItemDisposer::Instance().Dispose(m_children.mid(m_next));
    m_children.clear();
    m_next = 0;
    m_topId = 0;
    m_phase = Phase::TakingChildren;
}

QModelIndex CMyTree::Fill::childIndex(QTreeWidgetItem& top, int child) const {
    const QAbstractItemModel& model = *m_tree.m_tree->model();
    const int row = m_tree.m_tree->indexOfTopLevelItem(&top);
    return row >= 0 && child >= 0 && child < top.childCount()
               ? model.index(child, 0, model.index(row, 0))
               : QModelIndex();
}

qsizetype CMyTree::Fill::rowsShownBelow(const QTreeWidgetItem* item) const {
    qsizetype rows = 0;
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem* child = item->child(i);
        rows += 1 + (m_tree.opensAsItWas(child) ? rowsShownBelow(child) : 0);
    }
    return rows;
}

void CMyTree::Fill::putBack(Reopen reopening) {
    if (!m_setAside) {
        // Still shown: what had closed of it opens again.
        m_closing.clear();
        if (m_phase == Phase::ClosingShown && reopening == Reopen::AsItWas &&
            m_tree.m_tree != nullptr) {
            reopenShown();
        }
        return;
    }
    m_setAside = false;
    QTreeWidget* control = m_tree.m_tree;
    if (control == nullptr) {
        CItemDisposer::Instance().Dispose(std::exchange(m_shown, {}));
        return;
    }
    // What came in goes aside whole: taken out of the control, not deleted
    // there. The view first forgets what it had opened and laid out of it
    // at once: taken out open, each of a flat million open folders was
    // looked for and dropped by itself, seconds that a signal's exit waited
    // on. Only what came in is in the control, with nothing else open.
    control->reset();
    QList<QTreeWidgetItem*> incoming;
    while (control->topLevelItemCount() > 0) {
        incoming.append(control->takeTopLevelItem(control->topLevelItemCount() - 1));
    }
    CItemDisposer::Instance().Dispose(incoming);
    control->addTopLevelItems(std::exchange(m_shown, {}));
    if (reopening == Reopen::AsItWas) {
        reopenShown();
    }
    m_tree.m_countItemId = m_shownCountItem;
    m_tree.m_lastSelectionId = m_shownSelection;
    if (QTreeWidgetItem* selected = m_tree.FindItemById(m_shownSelection)) {
        control->setCurrentItem(selected);
    }
}

void CMyTree::Fill::finish(int result, const QString& error) {
    m_finished = true;
    m_result = result;
    if (m_turnTimer != nullptr) {
        m_turnTimer->stop();
    }
    if (result != 0) {
        kDebugLog(u"Tree: the World View is in.\n");
        // The World View shown before goes, a slice at a time.
        CItemDisposer::Instance().Dispose(std::exchange(m_shown, {}));
        m_setAside = false;
        // Moving items in is no change of the user's.
        m_tree.ClearModified();
        ++m_tree.m_worldViewsIn;
    } else {
        m_tree.m_parseError = error;
        kWarningLog(u"World View not read: %s", error);
    }
    m_tree.m_building = false;
    m_tree.m_fill = nullptr;
    // What the caller does once the World View is in, and what the windows
    // put off while the fill ran, belong to this end: a script told of the
    // end, or a command run before the nested loop the fill ended in
    // returns, finds them done.
    if (result != 0 && m_whenIn) {
        m_whenIn();
    }
    if (m_tree.m_host != nullptr) {
        m_tree.m_host->OnFillEnded(m_tree);
    }
    m_tree.markFill(false);
    // Last: what the caller shows of a refusal (a box) runs a loop of its
    // own, which nothing of the fill waits for.
    if (result == 0 && m_whenNotIn) {
        m_whenNotIn();
    }
}

int CMyTree::replaceFrom(WholeDocument document, const WhenIn& whenIn, const WhenNotIn& whenNotIn) {
    m_fillStopped = false;
    if (m_tree == nullptr || m_building) {
        return 0;
    }
    m_parseError.clear();
    Fill fill(*this, std::move(document), whenIn, whenNotIn);
    return fill.AwaitEnd();
}

void CMyTree::EndFill(const QString& reason) {
    if (m_fill != nullptr) {
        m_fill->Stop(reason);
    }
}

void CMyTree::EndFillForExit() {
    if (m_fill != nullptr) {
        m_fill->Stop(ExitStopReason(), Fill::Reopen::Nothing);
    }
}

void CMyTree::markFill(bool underWay) {
    {
        const std::lock_guard lock(m_fillMarkLock);
        m_fillMarked = underWay;
    }
    if (!underWay) {
        m_fillEnded.notify_all();
    }
}

bool CMyTree::AwaitFillEnd(const std::function<bool()>& stop) const {
    constexpr std::chrono::milliseconds kAskEvery{50};
    std::unique_lock lock(m_fillMarkLock);
    while (m_fillMarked) {
        lock.unlock();
        if (stop && stop()) {
            return false;
        }
        lock.lock();
        m_fillEnded.wait_for(lock, kAskEvery, [this] { return !m_fillMarked; });
    }
    return true;
}
