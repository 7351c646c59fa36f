/*
 * Encodes and decodes the tree event format. CTreeEventWriter copies events as 16-bit units into a
 * growing block and hands each whole block to its sink. CTreeEventCursor walks one received block
 * event by event. CTreeAttributeList steps through a start event's attributes where they lie,
 * relying on the cursor having already checked their bounds.
 */
#include "net/treeevents.h"

#include <algorithm>

namespace {

constexpr quint32 kUnitsOfLength = 2;

// The low half comes first: units 0x0005 and 0x0001 give 0x10005.
quint32 lengthAt(const char16_t* at) {
    return static_cast<quint32>(at[0]) | (static_cast<quint32>(at[1]) << 16);
}

// The smallest room a block starts with.
constexpr qsizetype kFirstBlockBytes = 16 * 1024;

}  // namespace

CTreeAttributeList::Attribute CTreeAttributeList::Iterator::operator*() const {
    const quint32 nameLength = lengthAt(m_at);
    // Example: the attribute id="7" is the units 2,0,'i','d',1,0,'7'. The name starts two units
    // in, the value's length follows the name, and ++ then moves seven units on.
    const char16_t* value = m_at + kUnitsOfLength + nameLength;
    return {QStringView(m_at + kUnitsOfLength, nameLength),
            QStringView(value + kUnitsOfLength, lengthAt(value))};
}

CTreeAttributeList::Iterator& CTreeAttributeList::Iterator::operator++() {
    const char16_t* value = m_at + kUnitsOfLength + lengthAt(m_at);
    m_at = value + kUnitsOfLength + lengthAt(value);
    // Equality looks only at m_left, so the iterator matches end() once every attribute has been
    // stepped over, and m_at past the last one is never read.
    --m_left;
    return *this;
}

QStringView CTreeAttributeList::Value(QStringView name) const {
    for (const Attribute attribute : *this) {
        if (attribute.name == name) {
            return attribute.value;
        }
    }
    return {};
}

CTreeEventCursor::CTreeEventCursor(const QByteArray& block)
    : m_at(reinterpret_cast<const char16_t*>(block.constData())),
      m_end(m_at + block.size() / qsizetype{sizeof(char16_t)}) {}

bool CTreeEventCursor::count(quint32& count) {
    if (m_end - m_at < kUnitsOfLength) {
        return false;
    }
    count = lengthAt(m_at);
    m_at += kUnitsOfLength;
    return true;
}

bool CTreeEventCursor::text(QStringView& text) {
    quint32 length = 0;
    // Compared as an unsigned 64-bit value, so a text running past the block fails instead of
    // being read.
    if (!count(length) || static_cast<quint64>(m_end - m_at) < length) {
        return false;
    }
    text = QStringView(m_at, length);
    m_at += length;
    return true;
}

bool CTreeEventCursor::Next(CTreeEvent& event) {
    if (m_at >= m_end || m_damaged) {
        return false;
    }
    event = {};
    const char16_t kind = *m_at++;
    bool read = false;
    switch (kind) {
        case treeevents::kStart: {
            quint32 attributes = 0;
            // Each attribute is read here only to check that all of them lie whole in the block;
            // the list is then built on the first one's unit.
            read = text(event.name) && count(attributes);
            const char16_t* first = m_at;
            QStringView skipped;
            for (quint32 i = 0; read && i < attributes; ++i) {
                read = text(skipped) && text(skipped);
            }
            event.attributes = CTreeAttributeList(first, attributes);
            break;
        }
        case treeevents::kEnd:
            read = text(event.name) && text(event.text);
            break;
        case treeevents::kComplete:
            read = true;
            break;
        case treeevents::kFailure:
            read = text(event.name);
            break;
        default:
            break;
    }
    if (!read) {
        // The damage is sticky: after an unknown kind or a length past the block, every later Next
        // returns false.
        m_damaged = true;
        return false;
    }
    event.kind = static_cast<treeevents::Kind>(kind);
    return true;
}

void CTreeEventWriter::grow(qsizetype bytes) {
    // Example: a first block that needs 4 bytes gets 16 KiB. Later growth doubles the block,
    // unless the predecessor's filled size or the write's own need is larger.
    const qsizetype room =
        std::max({m_used + bytes, 2 * m_block.size(), m_startBytes, kFirstBlockBytes});
    // The bytes beyond m_used are written before they are read.
    m_block.resize(room);
    // resize may move the bytes, so the cached pointer is taken again.
    m_data = m_block.data();
}

void CTreeEventWriter::count(quint32 count) {
    const char16_t units[kUnitsOfLength] = {static_cast<char16_t>(count & 0xFFFF),
                                            static_cast<char16_t>(count >> 16)};
    this->units(units, kUnitsOfLength);
}

void CTreeEventWriter::text(QStringView text) {
    count(static_cast<quint32>(text.size()));
    units(text.utf16(), text.size());
}

void CTreeEventWriter::Start(QStringView name, quint32 count) {
    // No eventWritten here, because the attributes still follow. A block goes on only after an
    // end, complete or failure event, which keeps each start event and its attributes in one
    // block.
    unit(treeevents::kStart);
    text(name);
    this->count(count);
}

void CTreeEventWriter::Attribute(QStringView name, QStringView value) {
    text(name);
    text(value);
}

bool CTreeEventWriter::End(QStringView name, QStringView text) {
    unit(treeevents::kEnd);
    this->text(name);
    this->text(text);
    return eventWritten();
}

bool CTreeEventWriter::Complete() {
    unit(treeevents::kComplete);
    return Flush();
}

bool CTreeEventWriter::Failure(QStringView message) {
    unit(treeevents::kFailure);
    text(message);
    return Flush();
}

bool CTreeEventWriter::eventWritten() {
    // A block may exceed kBlockBytes by its last event, since it only goes on once that event is
    // whole.
    return m_used < kBlockBytes || Flush();
}

bool CTreeEventWriter::Flush() {
    if (m_used == 0 || m_failed) {
        return !m_failed;
    }
    m_block.truncate(m_used);
    // Example: a 40000-byte block makes the next block start at 45000 bytes; no start size exceeds
    // 147456 bytes.
    m_startBytes = std::min(m_used + m_used / 8, kBlockBytes + kBlockBytes / 8);
    m_used = 0;
    m_data = nullptr;
    // A refusal from the sink is kept, so every later Flush hands nothing on and returns false.
    m_failed = !m_sink(std::exchange(m_block, QByteArray()));
    return !m_failed;
}
