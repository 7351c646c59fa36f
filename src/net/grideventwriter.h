#pragma once

// The writing side of the grid pipe: a grid reply parsed into start and end
// events, each event a run of fields in the stream's layout (32-bit
// little-endian integers; a string is its length in UTF-16 units, then, when
// not 0, its units). Each event is written once, into a block of about
// 128 KiB that goes to the reader whole, by ownership, so a reply of millions
// of fields costs a few hundred wake-ups of the reader and no copy; blocks
// end between events, and the reader still joins an event that a block cuts.
//
// An element whose children are all attribute-less elements of one name
// without children of their own (a row of cells) goes out as one group
// event: its start, the children's texts in order, and its end. A grid row
// is then a handful of fields instead of two events per cell, on both sides
// of the pipe. The group stands for exactly the events it replaces (see
// CGridEvent::kGroup), so a reader may replay it as those events.

#include "net/gridpipefields.h"
#include "net/namedpipe.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <string>

// A text that ends at its first null unit. The names and values of a grid
// reply are short: counting their units here beats a call to a general
// string-length function.
inline QStringView TerminatedView(const char16_t* text) {
    const char16_t* end = text;
    while (*end != 0) {
        ++end;
    }
    return QStringView(text, end - text);
}

// An attribute list already in the stream's layout (the count, then the
// name and value of each attribute), built by the caller.
class CGridAttributeBlock {
public:
    void Clear();
    // Appends an attribute; the caller keeps the names unique.
    void Add(QStringView name, QStringView value);
    int Count() const { return m_count; }

private:
    friend class CGridEventWriter;
    QByteArray m_bytes;
    qint32 m_count = 0;
};

class CGridEventWriter {
public:
    // A block goes out once it holds this much.
    static constexpr int kBlockBytes = 128 * 1024;

    // Opens a new pipe for one reply; the client end goes to the reader.
    bool Open();
    CNamedPipe TakeClientEnd() { return m_pipe.TakeClientEnd(); }
    bool IsConnected() const { return m_pipe.IsConnected(); }
    // Whether the reader's end is in place (see CNamedPipe::Connect).
    bool Connect() { return m_pipe.Connect(); }

    // Events in the stream's layout; nothing is written while not connected.
    void WriteStart(QStringView name, QStringView parent, const CGridAttributeBlock& attributes);
    // A start event whose attributes come as expat hands them over: names
    // and values alternating, ended by a null. The names are written as
    // given, so the caller makes sure that they are in lower case.
    // A cell of a row goes into the row's group inline: a grid reply has
    // millions of them.
    void WriteStart(QStringView name, QStringView parent, const char16_t* const* attributePairs) {
        if (attributePairs[0] == nullptr && takesChildStart(name, parent)) {
            return;
        }
        startElement(name, parent, attributePairs);
    }
    void WriteEnd(QStringView name, QStringView text, QStringView parent,
                  const CGridAttributeBlock& attributes);
    // A caller that knows that the next start is another child of the open
    // group (it has no attributes, and the name and parent of the first)
    // may say so, and hand the child's text over as it arrives, straight
    // into the block; its end drops the text's trailing white space.
    bool IsGroupChildOpen() const { return m_open.state == OpenState::kGroup && m_open.childOpen; }
    bool CanTakeGroupChild() const {
        return m_open.state == OpenState::kGroup && !m_open.childOpen;
    }
    void StartGroupChild() { startChild(); }
    bool GroupChildTextIsEmpty() const {
        return m_used == m_open.childTextAt + gridpipe::kInt32Bytes;
    }
    void AppendGroupChildText(QStringView piece) {
        if (piece.isEmpty()) {
            return;
        }
        if (m_open.childLatin1) {
            if (gridpipe::FitsLatin1(piece)) {
                gridpipe::NarrowToLatin1(room(piece.size()), piece);
                m_used += piece.size();
                return;
            }
            widenChildText();
        }
        const auto bytes = static_cast<size_t>(piece.size()) * 2;
        gridpipe::CopyShort(room(qsizetype(bytes)), reinterpret_cast<const char*>(piece.utf16()),
                            bytes);
        m_used += qsizetype(bytes);
    }
    void EndGroupChild() {
        if (!GroupChildTextIsEmpty() && QChar(lastUnit()).isSpace()) {
            trimGroupChildText();
        }
        endChild();
    }
    // An end event with the attributes of the latest start event.
    void WriteEnd(QStringView name, QStringView text, QStringView parent) {
        if (!takesChildEnd(text)) {
            endElement(name, text, parent);
        }
    }
    // Tells the reader that the reply could not be read on, and why.
    void WriteFailure(QStringView reason);

    // Sends the fields gathered so far; false once the reader went away.
    bool Flush();
    // Sends what is left and closes the end: the reader sees the stream end.
    void Close();
    // Raised by another thread, ends a write that waits on a full pipe.
    void SetAbortFlag(const std::atomic<bool>* abort) { m_pipe.SetAbortFlag(abort); }

    // A group grows no larger than this: a longer run of leaves goes out as
    // plain events, so that the reader is not kept waiting for it.
    static constexpr qsizetype kMostGroupBytes = kBlockBytes;

private:
    // The innermost open element while it may still become a group: its
    // start event is in the block, which is not sent past it until the
    // element ends or turns out not to be a group.
    enum class OpenState : quint8 {
        kNone,   // no element may become a group
        kHeld,   // the element has no children yet
        kGroup,  // its start event was made a group, whose children follow
    };
    struct OpenElement {
        OpenState state = OpenState::kNone;
        bool childOpen = false;      // a child of the group has started but not ended
        qsizetype at = 0;            // where its event begins in the block
        qsizetype attributesAt = 0;  // its attribute count
        qsizetype startEnd = 0;      // the end of its start event
        qsizetype countAt = 0;       // the group's child count, then the texts
        qsizetype childTextAt = 0;   // the text of the open child
        bool childLatin1 = true;     // whose units went in a byte each so far
        qint32 children = 0;
    };

    void startElement(QStringView name, QStringView parent, const char16_t* const* attributePairs);
    void endElement(QStringView name, QStringView text, QStringView parent);
    // The next child of the open group starts: true when it is one, which
    // has no attributes and the name and parent of the group's first.
    bool takesChildStart(QStringView name, QStringView parent) {
        if (m_open.state != OpenState::kGroup || m_open.childOpen ||
            !gridpipe::SameUnits(name, m_childName) ||
            !gridpipe::SameUnits(parent, m_childParent)) {
            return false;
        }
        startChild();
        return true;
    }
    // A child's text field goes into the block at its start; its length is
    // set at its end.
    void startChild() {
        m_open.childOpen = true;
        m_open.childTextAt = m_used;
        m_open.childLatin1 = true;
        commit(gridpipe::Put(room(gridpipe::kInt32Bytes), qint32(0)));
    }
    // The open child of the group ends with its text.
    bool takesChildEnd(QStringView text) {
        if (m_open.state != OpenState::kGroup || !m_open.childOpen) {
            return false;
        }
        AppendGroupChildText(text);
        endChild();
        return true;
    }
    // Ends the open child: its text's length goes in front of it. A group
    // that grew too large goes out as plain events, and its element's
    // later children too.
    void endChild() {
        const qsizetype textBytes = m_used - m_open.childTextAt - gridpipe::kInt32Bytes;
        qint32 length = static_cast<qint32>(textBytes / qsizetype(sizeof(char16_t)));
        if (m_open.childLatin1) {
            length = -static_cast<qint32>(textBytes);
            if (gridpipe::Latin1TextBytes(textBytes) != textBytes) {
                *room(1) = '\0';
                ++m_used;
            }
        }
        gridpipe::Put(m_bytes + m_open.childTextAt, length);
        ++m_open.children;
        m_open.childOpen = false;
        if (m_used - m_open.at > kMostGroupBytes) {
            ungroup();
        }
    }
    char16_t lastUnit() const {
        if (m_open.childLatin1) {
            return static_cast<unsigned char>(m_bytes[m_used - 1]);
        }
        char16_t last = 0;
        std::memcpy(&last, m_bytes + m_used - sizeof last, sizeof last);
        return last;
    }
    // The open child's text so far, a byte a unit, as UTF-16 units.
    void widenChildText();
    void trimGroupChildText();
    void writeStartEvent(QStringView name, QStringView parent, const char* attributeBytes,
                         qsizetype attributeLength, qint32 count);
    void writeEndEvent(QStringView name, QStringView text, QStringView parent);
    void holdStart(qsizetype at, qsizetype attributesAt);
    // Takes a start into the open group; false when it must be written as a
    // plain event (which may have ended the group).
    bool startInGroup(QStringView name, QStringView parent, bool hasAttributes);
    // Takes an end into the open group; false when it must be written as a
    // plain event.
    bool endInGroup(QStringView text, bool hasAttributes);
    void beginGroup(QStringView name, QStringView parent);
    void endGroup(QStringView text);
    // Writes the open group as the plain events it stands for; a child that
    // has started is left held.
    void ungroup();
    // Leaves the open element as the plain events written so far.
    void release();

    // Room for `count` more bytes after the fields gathered so far.
    char* room(qsizetype count) {
        if (m_block.size() - m_used < count) {
            grow(count);
        }
        return m_bytes + m_used;
    }
    void grow(qsizetype count);
    // Counts the bytes up to `end` as gathered.
    void commit(const char* end) { m_used = end - m_bytes; }
    template <class... Texts>
    char* writeHeader(qint32 kind, qsizetype more, Texts... texts);
    void noteLatestAttributes(qsizetype at);
    // Sends the block once it is full and no group may still take its end.
    void sendFullBlock() {
        if (m_used >= kBlockBytes && m_open.state == OpenState::kNone) {
            sendBlock(kBlockBytes);
        }
    }
    bool sendBlock(qsizetype atLeast);
    void reset();

    CNamedPipe m_pipe;
    // The block being filled: its first m_used bytes are fields, the rest
    // is room for more. Its bytes, which this writer alone holds until the
    // block goes out, are reached without asking the block each time
    // whether it is shared: a grid reply writes tens of millions of fields.
    QByteArray m_block;
    char* m_bytes = nullptr;
    qsizetype m_used = 0;
    // Whether a block of this reply went out yet.
    bool m_blockSent = false;
    // The attributes of the latest start event, for the end event that
    // repeats them: where they are in the block, or, once that block went
    // out, a copy (m_latestAt is then -1).
    qsizetype m_latestAt = -1;
    qsizetype m_latestBytes = 0;
    QByteArray m_latestCopy;
    OpenElement m_open;
    // The open group's child name and parent, for the children that follow.
    std::u16string m_childName;
    std::u16string m_childParent;
};
