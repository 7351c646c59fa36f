/*
 * Decodes the grid pipe's byte blocks into events and hands each complete one to the sink. Feed
 * replays straight from the block when nothing was left over, otherwise from the leftover joined
 * with the block, and keeps any cut tail. replay loops over decodeOne, which reads the kind,
 * strings, attributes and a group's children. Each reader returns kNeedMore when the bytes run out
 * and kCorrupt, with an error text, on a bad kind, count or length. The reset count lets a replay
 * notice that the sink reset the decoder during a callback.
 */
#include "net/grideventdecoder.h"

#include "framework/kformat.h"
#include "net/gridpipefields.h"

#include <cstring>

void CGridEventDecoder::Reset() {
    // A running replay compares this count with its own copy and stops as soon as they differ.
    ++m_resets;
    m_paused = false;
    m_partial.clear();
    m_errorText.clear();
}

bool CGridEventDecoder::Feed(const QByteArray& block, IGridEventSink& sink) {
    // Once corrupt, the stream is refused until Reset clears the error text.
    if (!m_errorText.isEmpty()) {
        return false;
    }
    // A paused replay goes on from here; the sink may pause it again during this call.
    m_paused = false;
    if (m_partial.isEmpty()) {
        const qsizetype replayed = replay(block.constData(), block.size(), sink);
        // replayed is -1 on corruption or a reset, so nothing is kept then; a block replayed to
        // its end leaves m_partial empty.
        if (replayed >= 0 && replayed < block.size()) {
            m_partial = block.sliced(replayed);
        }
        // A sink's reset gives -1 without an error text, so Feed still returns true.
        return replayed >= 0 || m_errorText.isEmpty();
    }
    // The writer ends its blocks between events: joining bytes is for
    // streams cut elsewhere, and rare.
    QByteArray joined = std::exchange(m_partial, QByteArray()) + block;
    // The events' views point into joined, so it must outlive the replay; 6 leftover bytes and a
    // 100-byte block replay as 106 bytes.
    const qsizetype replayed = replay(joined.constData(), joined.size(), sink);
    if (replayed >= 0 && replayed < joined.size()) {
        m_partial = joined.sliced(replayed);
    }
    return replayed >= 0 || m_errorText.isEmpty();
}

// Kept apart from the decoding steps, which stay small enough to be inlined.
CGridEventDecoder::Step CGridEventDecoder::corrupt(const char16_t* format, qint32 value) {
    m_errorText = kFormat(format, value);
    return Step::kCorrupt;
}

inline bool CGridEventDecoder::readInt32(qsizetype& at, qint32& value) const {
    // A short read leaves at and value untouched, so the caller can retry the whole event later.
    if (m_size - at < qsizetype(sizeof value)) {
        return false;
    }
    // memcpy makes no demand on the alignment of the int and reads it in the host's byte order.
    std::memcpy(&value, m_bytes + at, sizeof value);
    at += qsizetype(sizeof value);
    return true;
}

inline CGridEventDecoder::Step CGridEventDecoder::readString(qsizetype& at, QStringView& text) {
    qint32 length = 0;
    if (!readInt32(at, length)) {
        return Step::kNeedMore;
    }
    return readUnits(at, length, text);
}

inline CGridEventDecoder::Step CGridEventDecoder::readUnits(qsizetype& at, qint32 length,
                                                            QStringView& text) {
    // The cap bounds the byte count below: at most 64 Mi units, so 128 MiB.
    if (length < 0 || length > kMaxStringUnits) {
        return corrupt(u"grid pipe: bad string length %d", length);
    }
    const qsizetype bytes = qsizetype(length) * qsizetype(sizeof(char16_t));
    if (m_size - at < bytes) {
        return Step::kNeedMore;
    }
    // Every field has an even length and every block starts at an aligned
    // address, so string units always start at an even address.
    text = QStringView(reinterpret_cast<const char16_t*>(m_bytes + at), length);
    at += bytes;
    return Step::kDone;
}

qsizetype CGridEventDecoder::replay(const char* bytes, qsizetype size, IGridEventSink& sink) {
    // A copy of the reset count, so that a Reset by the sink in any callback, even one inside a
    // group, ends the loop before it reads bytes that may be gone.
    const quint64 resets = m_resets;
    m_bytes = bytes;
    m_size = size;
    qsizetype replayed = 0;
    for (;;) {
        // Each try starts at the end of the last whole event, so a cut event is retried from its
        // kind on the next Feed.
        qsizetype at = replayed;
        switch (decodeOne(at, m_event)) {
            case Step::kDone:
                replayed = at;
                // A group reaches the sink as one event only if the sink takes it; otherwise it is
                // expanded into its start and end events.
                if (m_event.kind != CGridEvent::kGroup || sink.TakesGroup(m_event)) {
                    sink.OnGridEvent(m_event);
                } else {
                    replayGroupAsEvents(m_event, sink, resets);
                }
                if (resets != m_resets) {
                    return -1;
                }
                // replayed already covers the event in hand, so Feed keeps only the bytes after
                // it.
                if (m_paused) {
                    return replayed;
                }
                break;
            case Step::kNeedMore:
                // The cut tail from replayed on is what Feed keeps for the next block.
                return replayed;
            case Step::kCorrupt:
                return -1;
        }
    }
}

CGridEventDecoder::Step CGridEventDecoder::decodeOne(qsizetype& at, CGridEvent& event) {
    qint32 kind = 0;
    if (!readInt32(at, kind)) {
        return Step::kNeedMore;
    }
    if (kind != CGridEvent::kStart && kind != CGridEvent::kEnd && kind != CGridEvent::kFailed &&
        kind != CGridEvent::kGroup) {
        return corrupt(u"grid pipe: unknown event kind %d", kind);
    }
    event.kind = static_cast<CGridEvent::Kind>(kind);
    // m_event is reused, and start events carry no text, so an older event's text must not linger.
    event.text = {};
    // Wire order: name, then text for end and failure events, parent, attributes, and for a group
    // its children and its own text last.
    Step step = readString(at, event.name);
    if (step == Step::kDone &&
        (event.kind == CGridEvent::kEnd || event.kind == CGridEvent::kFailed)) {
        step = readString(at, event.text);
    }
    if (step == Step::kDone) {
        step = readString(at, event.parent);
    }
    if (step == Step::kDone) {
        step = decodeAttributes(at, event);
    }
    if (step == Step::kDone && event.kind == CGridEvent::kGroup) {
        step = decodeGroupChildren(at, event);
    }
    return step;
}

CGridEventDecoder::Step CGridEventDecoder::decodeAttributes(qsizetype& at, CGridEvent& event) {
    qint32 count = 0;
    if (!readInt32(at, count)) {
        return Step::kNeedMore;
    }
    if (count < 0 || count > kMaxAttributes) {
        return corrupt(u"grid pipe: bad attribute count %d", count);
    }
    // resize, not clear, keeps the vector's room across events; each pair is overwritten below.
    event.attributes.resize(static_cast<size_t>(count));
    for (auto& [name, value] : event.attributes) {
        Step step = readString(at, name);
        if (step == Step::kDone) {
            step = readString(at, value);
        }
        if (step != Step::kDone) {
            return step;
        }
    }
    return Step::kDone;
}

CGridEventDecoder::Step CGridEventDecoder::decodeGroupChildren(qsizetype& at, CGridEvent& event) {
    Step step = readString(at, event.childName);
    if (step == Step::kDone) {
        step = readString(at, event.childParent);
    }
    if (step != Step::kDone) {
        return step;
    }
    qint32 count = 0;
    if (!readInt32(at, count)) {
        return Step::kNeedMore;
    }
    // A group of zero children counts as corrupt too.
    if (count < 1 || count > kMaxGroupChildren) {
        return corrupt(u"grid pipe: bad group size %d", count);
    }
    event.childTexts.resize(static_cast<size_t>(count));
    // The widened texts are rebuilt for each group; a retry after kNeedMore starts them over.
    m_widened.clear();
    m_widenedTexts.clear();
    for (size_t child = 0; child < event.childTexts.size(); ++child) {
        step = readChildText(at, child, event.childTexts[child]);
        if (step != Step::kDone) {
            return step;
        }
    }
    // The texts that came a byte a unit, now that their units move no more.
    for (const auto& [child, offset] : m_widenedTexts) {
        QStringView& text = event.childTexts[child];
        text = QStringView(m_widened).sliced(offset, text.size());
    }
    // The group's own text follows all its children.
    return readString(at, event.text);
}

// A text of UTF-16 units is read in place; one of a byte a unit is widened
// into the decoder's own room, and only its length is set here.
inline CGridEventDecoder::Step CGridEventDecoder::readChildText(qsizetype& at, size_t child,
                                                                QStringView& text) {
    qint32 length = 0;
    if (!readInt32(at, length)) {
        return Step::kNeedMore;
    }
    // A negative length marks a text of a byte a unit: -5 means 5 Latin-1 bytes.
    if (length >= 0) {
        return readUnits(at, length, text);
    }
    if (length < -kMaxStringUnits) {
        return corrupt(u"grid pipe: bad string length %d", length);
    }
    const qsizetype count = -qsizetype(length);
    // The bytes taken include padding, so that the next field starts where the writer put it.
    const qsizetype padded = gridpipe::Latin1TextBytes(count);
    if (m_size - at < padded) {
        return Step::kNeedMore;
    }
    const qsizetype offset = qsizetype(m_widened.size());
    m_widened.resize(m_widened.size() + size_t(count));
    for (qsizetype unit = 0; unit < count; ++unit) {
        // Each byte becomes the UTF-16 unit of the same value, as Latin-1 maps.
        m_widened[size_t(offset + unit)] = static_cast<unsigned char>(m_bytes[at + unit]);
    }
    m_widenedTexts.emplace_back(child, offset);
    // Of the right length; where its units are is set once they move no more.
    text = QStringView(m_widened).sliced(offset, count);
    at += padded;
    return Step::kDone;
}

void CGridEventDecoder::replayGroupAsEvents(const CGridEvent& group, IGridEventSink& sink,
                                            quint64 resets) {
    CGridEvent& part = m_groupPart;
    auto replay = [&](CGridEvent::Kind kind, QStringView name, QStringView text,
                      QStringView parent) {
        part.kind = kind;
        part.name = name;
        part.text = text;
        part.parent = parent;
        sink.OnGridEvent(part);
        // Only the element's start carries attributes; the children and the ends go without them.
        part.attributes.clear();
        // Returns false once the sink reset the decoder, which stops the expansion; replay then
        // sees the changed count and returns -1.
        return resets == m_resets;
    };
    // Copied because the sink receives part, not group.
    part.attributes = group.attributes;
    if (!replay(CGridEvent::kStart, group.name, {}, group.parent)) {
        return;
    }
    for (const QStringView text : group.childTexts) {
        if (!replay(CGridEvent::kStart, group.childName, {}, group.childParent) ||
            !replay(CGridEvent::kEnd, group.childName, text, group.childParent)) {
            return;
        }
    }
    replay(CGridEvent::kEnd, group.name, group.text, group.parent);
}
