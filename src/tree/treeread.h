#pragma once

// One tree text or tree reply being read into a parent of the World View:
// where its element events come from (a text parsed here a piece at a time,
// or a reply whose blocks of events arrive from the download thread), and
// what the tree keeps while it reads them: the parent and the children it
// had, the items that wait to go in together, and the open elements.

#include "net/treeevents.h"
#include "net/treestreamparser.h"
#include "net/wireservices.h"

#include <QElapsedTimer>
#include <QList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CMyItem;
class QTreeWidgetItem;

class CTreeRead {
public:
    // Told the parent (null when it went away meanwhile) and whether the
    // text or reply was read whole.
    using Done = std::function<void(QTreeWidgetItem* parent, bool added)>;
    // Told the parent after a turn put items in.
    using Shown = std::function<void(QTreeWidgetItem* parent)>;

    // A text, prepared for the parser (XmlPrepareDocument).
    explicit CTreeRead(QString text);
    // A reply whose blocks are pushed as they arrive.
    CTreeRead();
    ~CTreeRead();
    CTreeRead(const CTreeRead&) = delete;
    CTreeRead& operator=(const CTreeRead&) = delete;

    void Push(std::vector<QByteArray>& blocks);
    // No block follows.
    void EndOfReply() { m_replyEnded = true; }
    bool IsReply() const { return !m_parser.has_value(); }

    enum class Next {
        Event,     // `event` holds the next element event
        Waiting,   // a reply's next blocks have not come yet
        Complete,  // the document was read whole
        Refused,   // it was refused, damaged or cut; Error() may say why
    };
    // The next element event. A text's next piece of up to `characters`
    // characters is parsed when no event waits; `parsedPiece` tells whether
    // one was.
    Next NextEvent(CTreeEvent& event, qsizetype characters, bool& parsedPiece);
    // The block the latest event lies in.
    const QByteArray& Block() const { return m_blocks.front(); }
    // Why the document was refused; empty when it was not, or when the
    // reply only broke off.
    const QString& Error() const { return m_error; }

    // Where the read goes: the parent's item id (0 for the root level), and
    // the children it had, put back unless the read ends whole.
    quint32 parentId = 0;
    QList<QTreeWidgetItem*> previousChildren;
    Done done;
    Shown shown;
    // The read holds the tree's building mark from its start to its end (a
    // text); a reply holds it only while a turn reads it.
    bool holdsBuilding = false;
    bool inTurn = false;
    bool wokenDuringTurn = false;
    // Dropped while its turn ran events: it ends when the turn returns.
    bool dropped = false;
    // The World View fill that reads it runs every turn, so no turn is
    // scheduled: the fill's turns read it among the fill's other work.
    bool turnsDrivenByCaller = false;
    // Deleted nodes counted when the read last looked (CTreeNode::DeletedCount).
    quint64 deletionsSeen = 0;
    // When a reply's first events came, and when items of the read last
    // went into the control.
    QElapsedTimer begunAt;
    QElapsedTimer shownAt;

    // What reading the events builds on. Nodes are held with their item ids
    // (0 for the root level), so that they can be found again once a node
    // was deleted between two turns.
    struct Held {
        QTreeWidgetItem* item = nullptr;
        quint32 id = 0;
    };
    struct OpenElement {
        bool moved = false;
        Held previousParent;
    };
    struct Build {
        Held currentParent;
        std::vector<OpenElement> openElements;
        std::unique_ptr<CMyItem> baseAttributes;
        // The open elements' names as written, and the attributes of the
        // latest start, for the reader's own elements.
        XmlElementStack names;
        CSharedTreeAttributes latest;
        // Items read for a parent shown in the control go in together at
        // the end of a turn: one insertion tells the view once.
        Held pendingParent;
        QList<QTreeWidgetItem*> pending;
        bool itemsWentIn = false;
        // Items went into a closed parent before their time to show.
        bool itemsUnseen = false;
        // A synchronous read lets the window's events run now and then.
        bool pumps = false;
        // Whether the parent named lies in a server's subtree, as worked
        // out for it in this turn: each of its children asks.
        Held underServerOf;
        bool underServer = false;
    };
    Build build;

private:
    bool parseNextPiece(qsizetype characters);

    std::deque<QByteArray> m_blocks;
    std::optional<CTreeEventCursor> m_cursor;
    // A text's parse: what it writes goes to m_blocks.
    CTreeEventWriter m_writer;
    std::optional<CTreeStreamParser> m_parser;
    QString m_text;
    qsizetype m_parsed = 0;
    bool m_replyEnded = false;
    QString m_error;
};
