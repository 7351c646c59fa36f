#include "net/grideventwriter.h"

#include "net/grideventdecoder.h"

#include <algorithm>
#include <cstring>

namespace {

using gridpipe::FieldBytes;
using gridpipe::kInt32Bytes;
using gridpipe::Put;
// The attribute bytes of an event without attributes: a count of 0.
const QByteArray kNoAttributes(kInt32Bytes, '\0');

// Attribute bytes, which are empty for an element without attributes.
char* Put(char* out, const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return out;
    }
    std::memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()));
    return out + bytes.size();
}

}  // namespace

void CGridAttributeBlock::Clear() {
    m_bytes.resize(0);
    m_count = 0;
}

void CGridAttributeBlock::Add(QStringView name, QStringView value) {
    const qsizetype at = m_bytes.size();
    m_bytes.resize(at + FieldBytes(name) + FieldBytes(value));
    Put(Put(m_bytes.data() + at, name), value);
    ++m_count;
}

bool CGridEventWriter::Open() {
    reset();
    return m_pipe.Open(QStringLiteral("gridpipe"));
}

void CGridEventWriter::reset() {
    m_used = 0;
    m_blockSent = false;
    m_latestAt = -1;
    m_latestCopy = kNoAttributes;
    m_latestBytes = m_latestCopy.size();
    m_open = {};
}

// Blocks the reader gave back are filled again; a single event larger than
// a block makes its block as large as it needs.
void CGridEventWriter::grow(qsizetype count) {
    if (m_used == 0 && m_block.capacity() == 0) {
        m_block = m_pipe.SpareBlock();
    }
    const qsizetype needed = m_used + count;
    const qsizetype capacity = m_block.capacity();
    m_block.resize(std::max({needed <= capacity ? capacity : std::max(needed, 2 * capacity),
                             qsizetype(kBlockBytes + kBlockBytes / 2)}));
    m_bytes = m_block.data();
}

// Writes the kind and the texts of an event, with room for `more` bytes
// after them; returns where those go.
template <class... Texts>
char* CGridEventWriter::writeHeader(qint32 kind, qsizetype more, Texts... texts) {
    const qsizetype total = kInt32Bytes + more + (FieldBytes(texts) + ...);
    char* out = Put(room(total), kind);
    ((out = Put(out, texts)), ...);
    return out;
}

void CGridEventWriter::noteLatestAttributes(qsizetype at) {
    m_latestAt = at;
    m_latestBytes = m_used - at;
}

void CGridEventWriter::WriteStart(QStringView name, QStringView parent,
                                  const CGridAttributeBlock& attributes) {
    if (!m_pipe.IsConnected() || startInGroup(name, parent, attributes.m_count != 0)) {
        return;
    }
    const qsizetype at = m_used;
    writeStartEvent(name, parent, attributes.m_bytes.constData(), attributes.m_bytes.size(),
                    attributes.m_count);
    holdStart(at, m_latestAt);
}

void CGridEventWriter::writeStartEvent(QStringView name, QStringView parent,
                                       const char* attributeBytes, qsizetype attributeLength,
                                       qint32 count) {
    char* out = writeHeader(CGridEvent::kStart, kInt32Bytes + attributeLength, name, parent);
    const qsizetype attributesAt = out - m_bytes;
    out = Put(out, count);
    if (attributeLength > 0) {
        std::memcpy(out, attributeBytes, static_cast<size_t>(attributeLength));
    }
    commit(out + attributeLength);
    noteLatestAttributes(attributesAt);
}

// Each attribute goes straight from expat's buffer into the block: a grid
// reply has millions of them.
void CGridEventWriter::startElement(QStringView name, QStringView parent,
                                    const char16_t* const* attributePairs) {
    if (!m_pipe.IsConnected() || startInGroup(name, parent, attributePairs[0] != nullptr)) {
        return;
    }
    const qsizetype at = m_used;
    const qsizetype countAt = writeHeader(CGridEvent::kStart, kInt32Bytes, name, parent) - m_bytes;
    m_used = countAt + kInt32Bytes;
    qint32 count = 0;
    for (const char16_t* const* pair = attributePairs; pair[0] != nullptr; pair += 2, ++count) {
        const QStringView attributeName = TerminatedView(pair[0]);
        const QStringView value = TerminatedView(pair[1]);
        commit(Put(Put(room(FieldBytes(attributeName) + FieldBytes(value)), attributeName), value));
    }
    Put(m_bytes + countAt, count);
    noteLatestAttributes(countAt);
    holdStart(at, countAt);
}

void CGridEventWriter::holdStart(qsizetype at, qsizetype attributesAt) {
    m_open = {};
    m_open.state = OpenState::kHeld;
    m_open.at = at;
    m_open.attributesAt = attributesAt;
    m_open.startEnd = m_used;
}

void CGridEventWriter::WriteEnd(QStringView name, QStringView text, QStringView parent,
                                const CGridAttributeBlock& attributes) {
    if (!m_pipe.IsConnected() || endInGroup(text, attributes.m_count != 0)) {
        return;
    }
    char* out =
        writeHeader(CGridEvent::kEnd, kInt32Bytes + attributes.m_bytes.size(), name, text, parent);
    commit(Put(Put(out, attributes.m_count), attributes.m_bytes));
    sendFullBlock();
}

void CGridEventWriter::endElement(QStringView name, QStringView text, QStringView parent) {
    if (!m_pipe.IsConnected() || endInGroup(text, false)) {
        return;
    }
    writeEndEvent(name, text, parent);
}

void CGridEventWriter::writeEndEvent(QStringView name, QStringView text, QStringView parent) {
    // The header may move the block: the latest attributes are found after it.
    char* out = writeHeader(CGridEvent::kEnd, m_latestBytes, name, text, parent);
    if (m_latestBytes == kInt32Bytes) {
        commit(Put(out, qint32(0)));  // no attributes, as in most of a grid
    } else {
        const char* latest = m_latestAt >= 0 ? m_bytes + m_latestAt : m_latestCopy.constData();
        std::memcpy(out, latest, static_cast<size_t>(m_latestBytes));
        commit(out + m_latestBytes);
    }
    sendFullBlock();
}

bool CGridEventWriter::startInGroup(QStringView name, QStringView parent, bool hasAttributes) {
    switch (m_open.state) {
        case OpenState::kNone:
            return false;
        case OpenState::kHeld:
            if (hasAttributes) {
                m_open.state = OpenState::kNone;
                return false;
            }
            beginGroup(name, parent);
            return true;
        case OpenState::kGroup:
            break;
    }
    if (m_open.childOpen) {
        // A child with a child of its own: the group is none, and the child
        // may be one.
        ungroup();
        return startInGroup(name, parent, hasAttributes);
    }
    if (!hasAttributes && takesChildStart(name, parent)) {
        return true;
    }
    ungroup();
    return false;
}

bool CGridEventWriter::endInGroup(QStringView text, bool hasAttributes) {
    switch (m_open.state) {
        case OpenState::kNone:
            return false;
        case OpenState::kHeld:
            m_open.state = OpenState::kNone;
            return false;
        case OpenState::kGroup:
            break;
    }
    if (hasAttributes) {
        ungroup();
        return endInGroup(text, hasAttributes);
    }
    if (!takesChildEnd(text)) {
        endGroup(text);
    }
    return true;
}

void CGridEventWriter::trimGroupChildText() {
    const qsizetype unitBytes = m_open.childLatin1 ? 1 : qsizetype(sizeof(char16_t));
    while (!GroupChildTextIsEmpty() && QChar(lastUnit()).isSpace()) {
        m_used -= unitBytes;
    }
}

void CGridEventWriter::widenChildText() {
    const qsizetype textAt = m_open.childTextAt + kInt32Bytes;
    const qsizetype count = m_used - textAt;
    room(count);
    gridpipe::WidenLatin1InPlace(m_bytes + textAt, count);
    m_used += count;
    m_open.childLatin1 = false;
}

// The start event in the block becomes the group's head: its kind changes
// and the first child's name and parent follow it, then the count of the
// children, which their texts follow.
void CGridEventWriter::beginGroup(QStringView name, QStringView parent) {
    Put(m_bytes + m_open.at, qint32(CGridEvent::kGroup));
    m_childName.assign(name.utf16(), static_cast<size_t>(name.size()));
    m_childParent.assign(parent.utf16(), static_cast<size_t>(parent.size()));
    char* out = Put(Put(room(FieldBytes(name) + FieldBytes(parent) + kInt32Bytes), name), parent);
    m_open.countAt = out - m_bytes;
    commit(Put(out, qint32(0)));
    m_open.state = OpenState::kGroup;
    m_open.children = 0;
    startChild();
}

void CGridEventWriter::endGroup(QStringView text) {
    commit(Put(room(FieldBytes(text)), text));
    Put(m_bytes + m_open.countAt, m_open.children);
    m_open.state = OpenState::kNone;
    // The latest start was the last child's, which had no attributes.
    m_latestAt = -1;
    m_latestBytes = kInt32Bytes;
    sendFullBlock();
}

void CGridEventWriter::ungroup() {
    const OpenElement group = m_open;
    const std::u16string childName = m_childName;
    const std::u16string childParent = m_childParent;
    // The open child's text so far is dropped: a child with children has
    // none, as text after a child is never kept.
    const qsizetype textsAt = group.countAt + kInt32Bytes;
    const qsizetype textsEnd = group.childOpen ? group.childTextAt : m_used;
    const QByteArray texts(m_bytes + textsAt, textsEnd - textsAt);
    Put(m_bytes + group.at, qint32(CGridEvent::kStart));
    m_used = group.startEnd;
    m_open.state = OpenState::kNone;
    for (qsizetype at = 0; at < texts.size();) {
        qint32 length = 0;
        std::memcpy(&length, texts.constData() + at, sizeof length);
        const char* field = texts.constData() + at + kInt32Bytes;
        QString widened;
        QStringView text;
        if (length >= 0) {
            text = QStringView(reinterpret_cast<const char16_t*>(field), length);
            at += kInt32Bytes + qsizetype(length) * 2;
        } else {
            widened = QString::fromLatin1(field, -qsizetype(length));
            text = widened;
            at += kInt32Bytes + gridpipe::Latin1TextBytes(-qsizetype(length));
        }
        writeStartEvent(childName, childParent, nullptr, 0, 0);
        writeEndEvent(childName, text, childParent);
    }
    if (group.childOpen) {
        const qsizetype at = m_used;
        writeStartEvent(childName, childParent, nullptr, 0, 0);
        holdStart(at, m_latestAt);
    }
}

void CGridEventWriter::release() {
    if (m_open.state == OpenState::kGroup) {
        ungroup();
    }
    m_open.state = OpenState::kNone;
}

// An element without children yet goes out: the server may keep the reply
// waiting after it (a grid's start, which names the job that a cancel
// stops). A group being filled, a row whose cells arrive, stays behind.
bool CGridEventWriter::Flush() {
    if (m_open.state == OpenState::kHeld) {
        m_open.state = OpenState::kNone;
    }
    const qsizetype ready = m_open.state == OpenState::kNone ? m_used : m_open.at;
    return ready > 0 ? sendBlock(1) : m_pipe.WakeReader();
}

// Hands the gathered fields to the reader once they fill a block, or at
// once with `atLeast` 1, which also wakes the reader for every block that
// waits. The latest attributes are kept first, for an end event still to
// come. An element that may still become a group stays behind, at the start
// of the next block.
bool CGridEventWriter::sendBlock(qsizetype atLeast) {
    const qsizetype ready = m_open.state == OpenState::kNone ? m_used : m_open.at;
    if (ready < atLeast || ready == 0) {
        return m_pipe.IsConnected();
    }
    if (m_latestAt >= 0 && m_latestAt < ready) {
        m_latestCopy = QByteArray(m_bytes + m_latestAt, m_latestBytes);
        m_latestAt = -1;
    }
    QByteArray block = std::exchange(m_block, QByteArray());
    m_bytes = nullptr;
    const qsizetype kept = m_used - ready;
    m_used = 0;
    if (kept > 0) {
        std::memcpy(room(kept), block.constData() + ready, static_cast<size_t>(kept));
        m_used = kept;
        for (qsizetype* at : {&m_open.at, &m_open.attributesAt, &m_open.startEnd, &m_open.countAt,
                              &m_open.childTextAt}) {
            *at -= ready;
        }
        if (m_latestAt >= 0) {
            m_latestAt -= ready;
        }
    }
    block.resize(ready);
    // The reply's first block wakes the reader at once: its rows show while
    // the writer parses on, however long the system keeps it from its turn.
    const bool wakeNow = atLeast < kBlockBytes || !m_blockSent;
    m_blockSent = true;
    return wakeNow ? m_pipe.WriteBlock(std::move(block)) : m_pipe.QueueBlock(std::move(block));
}

void CGridEventWriter::WriteFailure(QStringView reason) {
    if (!m_pipe.IsConnected()) {
        return;
    }
    release();
    char* out = writeHeader(CGridEvent::kFailed, kInt32Bytes, QStringView(), reason, QStringView());
    commit(Put(out, qint32(0)));
}

void CGridEventWriter::Close() {
    release();
    Flush();
    m_pipe.Close();
    reset();
}
