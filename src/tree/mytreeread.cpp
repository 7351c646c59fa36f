// The tree model's reading of tree XML: a text at once or in turns of the
// event loop, and a reply in turns as its events arrive. Each turn reads
// events into items and shows what it read at its end.

#include "framework/klog.h"
#include "net/xmltext.h"
#include "tree/asidetreeparse.h"
#include "tree/itemdisposer.h"
#include "tree/mytree.h"
#include "tree/treenode.h"

#include <QScopedValueRollback>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The document a text is read as: trimmed, a SOAP body's inside, without
// its declaration. A text handed over whole is trimmed in place.
QString PreparedText(QString xml) {
    return XmlPrepareDocument(std::move(xml).trimmed());
}

}  // namespace

void CMyTree::logTextToRead(const QString& text, quint32 address) {
    if (kDebugLevel(0) > 1) {
        constexpr int kShownLines = 20;
        kDebugLog(u"Before calling ProcessXML() for tree at address: 0x%08x (show %d lines)",
                  address, kShownLines);
        kDebugLog(u"%s", text.section(u'\n', 0, kShownLines - 1));
        kDebugLog(u"About to ProcessXML() for tree at address: 0x%08x", address);
    }
}

void CMyTree::logTextToRead(const QByteArray& utf8, quint32 address) {
    if (kDebugLevel(0) > 1) {
        constexpr qsizetype kLoggedBytes = 4096;
        logTextToRead(QString::fromUtf8(utf8.left(kLoggedBytes)), address);
    }
}

int CMyTree::AddItemsFromXML(const QString& xml, QTreeWidgetItem* parent) {
    finishSlices();
    if (m_building) {
        kDebugLog(u"CMyTree::AddItemsFromXML(): tree is already being built.\n");
        return 0;
    }
    if (m_tree == nullptr) {
        return 0;
    }
    kDebugLog(u"Tree: adding items from XML...\n");
    parent = parent != nullptr ? parent : RootLevel();
    const QString text = PreparedText(xml);
    logTextToRead(text, CTreeNode::ItemIdOf(parent));
    auto owned = std::make_unique<CTreeRead>(text);
    CTreeRead& read = *owned;
    read.holdsBuilding = true;
    read.build.pumps = m_mainTree;
    bool whole = false;
    read.done = [&whole](QTreeWidgetItem*, bool added) { whole = added; };
    if (!beginRead(read, parent)) {
        return 0;
    }
    m_reads.push_back(std::move(owned));
    runTurn(read, true);
    return whole ? 1 : 0;
}

int CMyTree::AddItemsFromXMLInSlices(const QString& xml, QTreeWidgetItem* parent, SlicesDone done) {
    const int started = startSlices(xml, parent, std::move(done));
    if (m_sliced != nullptr) {
        runTurn(*m_sliced, false);
    }
    return started;
}

int CMyTree::startSlices(const QString& xml, QTreeWidgetItem* parent, SlicesDone done) {
    finishSlices();
    parent = parent != nullptr ? parent : RootLevel();
    if (m_building || m_tree == nullptr ||
        (parent != RootLevel() && CTreeNode::NodeOf(parent) == nullptr)) {
        const int added = AddItemsFromXML(xml, parent);
        if (done) {
            done(parent, added != 0);
        }
        return added;
    }
    kDebugLog(u"Tree: adding items from XML...\n");
    const QString text = PreparedText(xml);
    logTextToRead(text, CTreeNode::ItemIdOf(parent));
    auto owned = std::make_unique<CTreeRead>(text);
    CTreeRead& read = *owned;
    read.holdsBuilding = true;
    read.done = std::move(done);
    if (!beginRead(read, parent)) {
        if (read.done) {
            read.done(parent, false);
        }
        return 0;
    }
    m_reads.push_back(std::move(owned));
    m_sliced = &read;
    return 1;
}

std::unique_ptr<CAsideTreeParse> CMyTree::startParseAside(WholeDocument document) {
    if (CAsideSource* source = std::get_if<CAsideSource>(&document)) {
        return std::make_unique<CAsideTreeParse>(std::move(*source));
    }
    // Prepared on the parse's thread, not by a caller that pumps meanwhile:
    // the text of a large World View takes seconds, and a box or a dialog
    // opened in such a pump would hold the fill, which can take no turn
    // before its start has returned.
    CAsideSource prepared{
        CTreeStreamParser::Input::Utf16Text,
        [xml = std::move(std::get<QString>(document))](CTreeStreamParser& parser) mutable {
            const QString text = PreparedText(std::move(xml));
            logTextToRead(text, 0);
            TextSource(text).feed(parser);
        },
        {}};
    return std::make_unique<CAsideTreeParse>(std::move(prepared));
}

int CMyTree::BeginReply(QTreeWidgetItem* parent, SlicesDone done, CTreeRead::Shown shown) {
    DropReply();
    parent = parent != nullptr ? parent : RootLevel();
    if (m_tree == nullptr || (parent != RootLevel() && CTreeNode::NodeOf(parent) == nullptr)) {
        return 0;
    }
    kDebugLog(u"Tree: adding items from XML...\n");
    auto owned = std::make_unique<CTreeRead>();
    CTreeRead& read = *owned;
    read.done = std::move(done);
    read.shown = std::move(shown);
    read.begunAt.start();
    if (!beginRead(read, parent)) {
        return 0;
    }
    m_reads.push_back(std::move(owned));
    m_reply = &read;
    return 1;
}

void CMyTree::AddReplyBlocks(std::vector<QByteArray>& blocks) {
    if (m_reply == nullptr) {
        blocks.clear();
        return;
    }
    m_reply->Push(blocks);
    // What came is read now; its items show at the end of this turn or soon after.
    runTurn(*m_reply, false);
}

void CMyTree::EndReply() {
    if (m_reply != nullptr) {
        m_reply->EndOfReply();
        runTurn(*m_reply, false);
    }
}

void CMyTree::DropReply() {
    CTreeRead* read = std::exchange(m_reply, nullptr);
    if (read == nullptr) {
        return;
    }
    // A read whose turn runs events (a box it shows) ends once the turn returns.
    read->dropped = true;
    if (!read->inTurn) {
        endRead(*read, false);
    }
}

void CMyTree::finishSlices() {
    if (m_sliced != nullptr) {
        runTurn(*m_sliced, true);
    }
}

void CMyTree::scheduleTurn(CTreeRead& read, std::chrono::milliseconds delay) {
    if (read.turnsDrivenByCaller) {
        return;
    }
    std::unique_ptr<QTimer>& timer = &read == m_reply ? m_replyTurns : m_slicedTurns;
    if (timer == nullptr) {
        // Every turn starts from a zero timer: it takes its place among the
        // timers that are due, one turn a pass of the event loop.
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setInterval(0);
        CTreeRead** const slot = &read == m_reply ? &m_reply : &m_sliced;
        QObject::connect(timer.get(), &QTimer::timeout, [this, slot] {
            if (*slot != nullptr) {
                runTurn(**slot, false);
            }
        });
    }
    if (!timer->isActive() || timer->remainingTimeAsDuration() > delay) {
        timer->start(delay);
    }
}

std::chrono::milliseconds CMyTree::untilShown(const CTreeRead& read) {
    if (!read.IsReply()) {
        return {};
    }
    const bool shown = read.shownAt.isValid();
    const std::chrono::milliseconds waited((shown ? read.shownAt : read.begunAt).elapsed());
    return std::max((shown ? kShowEvery : kFirstShowAfter) - waited, std::chrono::milliseconds{});
}

bool CMyTree::beginRead(CTreeRead& read, QTreeWidgetItem* parent) {
    if (!XMLBeginParse()) {
        return false;
    }
    m_parseError.clear();
    read.parentId = CTreeNode::ItemIdOf(parent);
    // The children stay aside until the text is read whole: a cut or
    // malformed one puts them back instead of what it brought.
    read.previousChildren = detachChildren(parent);
    read.build.currentParent = {parent, read.parentId};
    read.deletionsSeen = CTreeNode::DeletedCount();
    if (read.holdsBuilding) {
        m_building = true;
    }
    return true;
}

QTreeWidgetItem* CMyTree::readParent(const CTreeRead& read) const {
    return read.parentId == 0 ? RootLevel() : FindItemById(read.parentId);
}

bool CMyTree::turnGoesOn(const QElapsedTimer& turn) const {
    return turn.nsecsElapsed() < std::chrono::nanoseconds(m_turnTime).count();
}

void CMyTree::runTurn(CTreeRead& read, bool atOnce) {
    // A box in the text runs events: a turn that comes meanwhile waits for
    // this one instead of reading on from inside it.
    if (read.inTurn) {
        read.wokenDuringTurn = true;
        return;
    }
    // A reply waits while a text is read at once: it may delete what the
    // reply reads into.
    if (m_building && !read.holdsBuilding) {
        scheduleTurn(read);
        return;
    }
    QElapsedTimer turn;
    turn.start();
    enum class End { None, Whole, Refused, Gone };
    End end = End::None;
    bool more = false;
    {
        const QScopedValueRollback inTurn(read.inTurn, true);
        const QScopedValueRollback build(m_build, &read.build);
        const QScopedValueRollback building(m_building, true);
        if (read.deletionsSeen != CTreeNode::DeletedCount() && !findHeldAgain(read)) {
            end = End::Gone;
        }
        // Between turns the window's events may have moved the parents.
        read.build.underServerOf = {};
        int items = 0;
        while (end == End::None && !read.dropped) {
            if (WireServices().CancelFlag() != 0) {
                end = End::Refused;
                break;
            }
            CTreeEvent event;
            bool parsedPiece = false;
            const CTreeRead::Next next = read.NextEvent(event, kPieceCharacters, parsedPiece);
            if (next == CTreeRead::Next::Waiting) {
                break;
            }
            if (next != CTreeRead::Next::Event) {
                if (next == CTreeRead::Next::Refused && !read.Error().isEmpty()) {
                    XMLOnParseError(read.Error());
                }
                end = XMLEndParse(next == CTreeRead::Next::Complete) ? End::Whole : End::Refused;
                break;
            }
            if (event.kind == treeevents::kStart) {
                readStart(event, read.Block());
                ++items;
            } else {
                readEnd(event);
            }
            // A turn reads a piece or a slice at least, and goes on while
            // it has time left.
            if (!atOnce && (parsedPiece || items == kSliceItems)) {
                items = 0;
                if (!turnGoesOn(turn)) {
                    more = true;
                    break;
                }
            }
        }
        if (end != End::Gone &&
            (end != End::None || read.dropped || untilShown(read) == std::chrono::milliseconds{})) {
            flushPending();
            read.build.itemsWentIn |= std::exchange(read.build.itemsUnseen, false);
        } else if (end == End::None && pendingParentClosed()) {
            // In a closed parent items cost no layout and no paint: they go
            // in as they are read, and the turn that ends the reply has
            // only to open the parent. They show at their time as before.
            flushPending(Insertion::Unseen);
        }
        read.deletionsSeen = CTreeNode::DeletedCount();
    }
    if (read.dropped || end != End::None) {
        endRead(read, end == End::Whole && !read.dropped);
        return;
    }
    const bool wentIn = std::exchange(read.build.itemsWentIn, false);
    if (wentIn) {
        read.shownAt.start();
    }
    if (more || std::exchange(read.wokenDuringTurn, false)) {
        scheduleTurn(read);
    } else if (!read.build.pending.isEmpty() || read.build.itemsUnseen) {
        // Items that wait show in time even when nothing more comes soon.
        scheduleTurn(read, std::max(untilShown(read), std::chrono::milliseconds(1)));
    }
    if (wentIn && read.shown) {
        read.shown(readParent(read));
    }
}

bool CMyTree::findHeldAgain(CTreeRead& read) {
    QTreeWidgetItem* parent = readParent(read);
    if (parent == nullptr) {
        return false;
    }
    CTreeRead::Build& build = read.build;
    std::vector<CTreeRead::Held*> held{&build.currentParent, &build.pendingParent};
    for (CTreeRead::OpenElement& opened : build.openElements) {
        held.push_back(&opened.previousParent);
    }
    for (CTreeRead::Held* one : held) {
        if (one->item == nullptr) {
            continue;
        }
        if (one->id == 0) {
            one->item = RootLevel();
            continue;
        }
        QTreeWidgetItem* found = findIdBelow(parent, one->id);
        for (qsizetype i = 0; found == nullptr && i < build.pending.size(); ++i) {
            found = findIdBelow(build.pending[i], one->id);
        }
        if (found == nullptr) {
            return false;
        }
        one->item = found;
    }
    return true;
}

void CMyTree::endRead(CTreeRead& read, bool whole) {
    QTreeWidgetItem* parent = readParent(read);
    if (parent != nullptr && !whole) {
        // What the read brought goes aside: a World View read a million
        // items far held the window, and the program's exit, while they
        // were deleted.
        CItemDisposer::Instance().Dispose(parent->takeChildren());
        parent->addChildren(read.previousChildren);
        read.previousChildren.clear();
        for (int i = 0; i < parent->childCount(); ++i) {
            applyExpansionBelow(parent->child(i));
        }
    }
    if (parent != nullptr && whole && parent != RootLevel() && DeleteEmptyFolders(parent) != 0) {
        parent = nullptr;
    }
    if (kDebugLevel(0) > 1) {
        kDebugLog(u"We're back from ProcessXML()");
    }
    if (read.holdsBuilding) {
        m_building = false;
    }
    const bool tell = !read.dropped;
    SlicesDone done = std::move(read.done);
    if (m_sliced == &read) {
        m_sliced = nullptr;
    }
    if (m_reply == &read) {
        m_reply = nullptr;
    }
    // What it set aside and what waited for a parent that went goes with it.
    std::erase_if(
        m_reads, [&read](const std::unique_ptr<CTreeRead>& owned) { return owned.get() == &read; });
    if (tell && done) {
        done(parent, whole && parent != nullptr);
    }
}

void CMyTree::setCurrentParent(QTreeWidgetItem* item) {
    m_build->currentParent = {item, CTreeNode::ItemIdOf(item)};
}

bool CMyTree::currentParentUnderServer() {
    CTreeRead::Build& build = *m_build;
    const CTreeRead::Held& parent = build.currentParent;
    if (build.underServerOf.item != parent.item || build.underServerOf.id != parent.id) {
        build.underServer = parent.item != RootLevel() && IsUnderKind(parent.item, kKindSystem);
        build.underServerOf = parent;
    }
    return build.underServer;
}

int CMyTree::childCountWithPending(QTreeWidgetItem* item) const {
    const bool waiting = m_build != nullptr && m_build->pendingParent.item == item;
    return item->childCount() + (waiting ? static_cast<int>(m_build->pending.size()) : 0);
}

bool CMyTree::pendingParentClosed() const {
    const QTreeWidgetItem* parent = m_build->pendingParent.item;
    return parent != nullptr && parent != RootLevel() && !parent->isExpanded();
}

void CMyTree::flushPending(Insertion insertion) {
    if (m_build == nullptr || m_build->pending.isEmpty()) {
        return;
    }
    const QList<QTreeWidgetItem*> items = std::exchange(m_build->pending, {});
    QTreeWidgetItem* parent = m_build->pendingParent.item;
    m_build->pendingParent = {};
    parent->addChildren(items);
    for (QTreeWidgetItem* item : items) {
        applyExpansionBelow(item);
    }
    (insertion == Insertion::Seen ? m_build->itemsWentIn : m_build->itemsUnseen) = true;
}
