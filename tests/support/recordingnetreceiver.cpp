/*
 * Gives each grid or tree reply handed over by the bridge its own Reader, which attaches to the
 * pipe and fills one RecordedReply as events arrive. It also copies grid events into plain records
 * and writes tree events out as text for comparison. The receiver registers on the bridge in its
 * constructor and unregisters in its destructor. Replies and readers are kept behind unique_ptr,
 * so each Reader's reference to its reply stays valid as the vectors grow. WaitForReplies runs the
 * event loop until the awaited count has arrived and all of them have ended.
 */
#include "support/recordingnetreceiver.h"
#include "support/eventloopwait.h"

#include <QTest>

RecordedGridEvent RecordedGridEvent::From(const CGridEvent& event) {
    // Each text goes through toString, so the record stays valid after the reader reuses its
    // buffer; attributes are appended in their original order.
    RecordedGridEvent copy{
        event.kind, event.name.toString(), event.text.toString(), event.parent.toString(), {}};
    for (const auto& [name, value] : event.attributes) {
        copy.attributes.emplace_back(name.toString(), value.toString());
    }
    return copy;
}

// Kind 0 prints as "start" and any other kind as "end"; the text is cut to 40 characters so a long
// payload does not swamp a failure message.
void PrintTo(const RecordedGridEvent& event, std::ostream* out) {
    *out << (event.kind == 0 ? "start " : "end ") << event.name.toStdString() << " ["
         << event.text.left(40).toStdString() << "] in " << event.parent.toStdString() << " {";
    for (const auto& [name, value] : event.attributes) {
        *out << ' ' << name.toStdString() << '=' << value.toStdString();
    }
    *out << " }";
}

QString DescribeTreeEvent(const CTreeEvent& event) {
    switch (event.kind) {
        case treeevents::kStart: {
            QString text = u'<' + event.name.toString();
            for (const CTreeAttributeList::Attribute attribute : event.attributes) {
                text += u' ' + attribute.name.toString() + u'=' + attribute.value.toString();
            }
            return text + u'>';
        }
        case treeevents::kEnd:
            return QStringLiteral("</%1>%2").arg(event.name, event.text);
        case treeevents::kComplete:
            return QStringLiteral("complete");
        case treeevents::kFailure:
            return QStringLiteral("failure: ") + event.name.toString();
    }
    // A kind outside the four cases falls out of the switch and is written as "?".
    return QStringLiteral("?");
}

std::vector<QString> DescribeTreeEvents(const std::vector<QByteArray>& blocks) {
    std::vector<QString> events;
    for (const QByteArray& block : blocks) {
        CTreeEventCursor cursor(block);
        CTreeEvent event;
        while (cursor.Next(event)) {
            events.push_back(DescribeTreeEvent(event));
        }
        // "damaged" follows whatever events the cursor did read from the block, so a test can see
        // how far the block got before it broke.
        if (cursor.Damaged()) {
            events.push_back(QStringLiteral("damaged"));
        }
    }
    return events;
}

bool RecordingGridSink::WaitForEnd() {
    // The 10000 ms bound is stretched by waitInEventLoop itself in sanitized builds.
    return waitInEventLoop([this] { return ends > 0; }, 10000);
}

// Reads one reply into its record.
class RecordingNetReceiver::Reader : public IGridEventSink, public ITreeEventSink {
public:
    // Both readers get this object as their sink, but only the one attached by ReadGrid or
    // ReadTree ever delivers events.
    explicit Reader(RecordedReply& reply) : m_reply(reply), m_grid(*this), m_tree(*this) {}

    void ReadGrid(CNamedPipe clientEnd) { m_grid.Attach(std::move(clientEnd)); }
    void ReadTree(CNamedPipe clientEnd) { m_tree.Attach(std::move(clientEnd)); }

    void OnGridEvent(const CGridEvent& event) override {
        m_reply.gridEvents.push_back(RecordedGridEvent::From(event));
    }
    void OnGridStreamEnd(bool intact) override { end(intact); }
    // The blocks are moved rather than copied, and the caller's vector is left empty.
    void OnTreeBlocks(std::vector<QByteArray>& blocks) override {
        for (QByteArray& block : blocks) {
            m_reply.treeBlocks.push_back(std::move(block));
        }
        blocks.clear();
    }
    void OnTreeStreamEnd() override {
        const std::vector<QString> events = m_reply.treeEvents();
        // A tree reply counts as intact only if its last event is "complete"; a stream ending in a
        // failure event, in a damaged block or with no events at all ends not intact.
        end(!events.empty() && events.back() == u"complete");
    }

private:
    void end(bool intact) {
        m_reply.ended = true;
        m_reply.intact = intact;
    }

    RecordedReply& m_reply;
    CGridEventReader m_grid;
    CTreeEventReader m_tree;
};

RecordingNetReceiver::RecordingNetReceiver(CNetUiBridge& bridge) : m_bridge(bridge) {
    m_bridge.SetReceiver(this);
    m_bridge.SetLogout(this);
}

RecordingNetReceiver::~RecordingNetReceiver() {
    m_bridge.SetReceiver(nullptr);
    m_bridge.SetLogout(nullptr);
}

// A reply and its reader are pushed together, so the reader at index i always fills the reply at
// index i.
RecordingNetReceiver::Reader& RecordingNetReceiver::newReader(quint16 requesterId) {
    replies.push_back(std::make_unique<RecordedReply>());
    replies.back()->requesterId = requesterId;
    m_readers.push_back(std::make_unique<Reader>(*replies.back()));
    return *m_readers.back();
}

void RecordingNetReceiver::OnGridDataReady(quint16 requesterId, CNamedPipe clientEnd) {
    newReader(requesterId).ReadGrid(std::move(clientEnd));
}

void RecordingNetReceiver::OnTreeDataReady(quint16 requesterId, CNamedPipe clientEnd) {
    newReader(requesterId).ReadTree(std::move(clientEnd));
}

bool RecordingNetReceiver::AllEnded() const {
    return std::all_of(replies.begin(), replies.end(),
                       [](const auto& reply) { return reply->ended; });
}

bool RecordingNetReceiver::WaitForReplies(size_t count) {
    // With a count of 0 and nothing handed over, this is true at once, since all_of over no
    // replies is true.
    return waitInEventLoop([&] { return replies.size() >= count && AllEnded(); }, 10000);
}
