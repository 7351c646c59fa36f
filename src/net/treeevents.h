#pragma once

// The tree pipe's stream: a tree reply read into element events, in blocks
// that go from the download thread to the UI thread whole, by ownership. The
// blocks are never written again once handed over, so what the tree builds
// from a reply may keep its texts where they lie (an item's attributes) for
// as long as it holds the block.
//
// An event is a run of 16-bit units, and a text is its length (two units,
// low half first) followed by its units:
//   start     kStart, element name as written, attribute count (two units),
//             then each attribute's name (in lower case) and value
//   end       kEnd, element name as written, the element's own text trimmed
//   complete  kComplete: the document was read whole; nothing follows
//   failure   kFailure, why the document could not be read; nothing follows
// Each event lies whole in one block. A stream that ends without a complete
// or failure event broke off.

#include <QByteArray>
#include <QString>

#include <cstring>
#include <functional>
#include <utility>

namespace treeevents {
enum Kind : char16_t { kStart = 1, kEnd = 2, kComplete = 3, kFailure = 4 };
}  // namespace treeevents

// The attributes of a start event, read where they lie.
class CTreeAttributeList {
public:
    struct Attribute {
        QStringView name;
        QStringView value;
    };

    class Iterator {
    public:
        explicit Iterator(const char16_t* at, quint32 left) : m_at(at), m_left(left) {}
        Attribute operator*() const;
        Iterator& operator++();
        bool operator!=(const Iterator& other) const { return m_left != other.m_left; }

    private:
        const char16_t* m_at;
        quint32 m_left;
    };

    CTreeAttributeList() = default;
    // `first` is the first attribute's name; the caller has checked that
    // the `count` attributes lie whole in the block.
    CTreeAttributeList(const char16_t* first, quint32 count) : m_first(first), m_count(count) {}

    int Count() const { return static_cast<int>(m_count); }
    Iterator begin() const { return Iterator(m_first, m_count); }
    Iterator end() const { return Iterator(nullptr, 0); }
    // The value of the first attribute of exactly that name; empty when none.
    QStringView Value(QStringView name) const;

private:
    const char16_t* m_first = nullptr;
    quint32 m_count = 0;
};

// A start event's attributes kept together with the block they lie in.
class CSharedTreeAttributes {
public:
    CSharedTreeAttributes() = default;
    // `list` lies in `block`, the block a cursor read it from.
    CSharedTreeAttributes(QByteArray block, CTreeAttributeList list)
        : m_block(std::move(block)), m_list(list) {}

    const CTreeAttributeList& List() const { return m_list; }

private:
    QByteArray m_block;
    CTreeAttributeList m_list;
};

struct CTreeEvent {
    treeevents::Kind kind = treeevents::kComplete;
    QStringView name;               // start and end; a failure's message
    QStringView text;               // end
    CTreeAttributeList attributes;  // start
};

// Reads the events of one block in order.
class CTreeEventCursor {
public:
    explicit CTreeEventCursor(const QByteArray& block);
    // The next event; false at the end of the block, or when what follows
    // is not an event (`Damaged` then tells).
    bool Next(CTreeEvent& event);
    bool Damaged() const { return m_damaged; }

private:
    bool text(QStringView& text);
    bool count(quint32& count);

    const char16_t* m_at;
    const char16_t* m_end;
    bool m_damaged = false;
};

// Writes events into blocks and hands each block on once it is full, or
// when told to.
class CTreeEventWriter {
public:
    // A block goes on once it holds this many bytes.
    static constexpr qsizetype kBlockBytes = 128 * 1024;
    // Takes a block; false when the reader went away.
    using BlockSink = std::function<bool(QByteArray)>;

    explicit CTreeEventWriter(BlockSink sink) : m_sink(std::move(sink)) {}

    // A start event: then exactly `count` calls of Attribute.
    void Start(QStringView name, quint32 count);
    void Attribute(QStringView name, QStringView value);
    bool End(QStringView name, QStringView text);
    bool Complete();
    bool Failure(QStringView message);
    // Hands on what the block holds; false when the reader went away.
    bool Flush();
    bool Failed() const { return m_failed; }

private:
    // Inline, so that the fixed-size writes of a count or a kind are plain
    // stores rather than calls: an item is a dozen of them.
    void units(const char16_t* units, qsizetype count) {
        const qsizetype bytes = count * qsizetype{sizeof(char16_t)};
        if (m_block.size() - m_used < bytes) {
            grow(bytes);
        }
        if (bytes != 0) {
            std::memcpy(m_data + m_used, units, static_cast<size_t>(bytes));
        }
        m_used += bytes;
    }
    void unit(char16_t unit) { units(&unit, 1); }
    void count(quint32 count);
    void text(QStringView text);
    // Makes room for `bytes` more after what the block holds.
    void grow(qsizetype bytes);
    // The event just written is whole: the block goes on once full.
    bool eventWritten();

    BlockSink m_sink;
    // Sized to its room: the events are copied in place rather than
    // appended, which cost a call into the container for every name and
    // value. Only its first m_used bytes hold events.
    QByteArray m_block;
    // m_block's bytes, taken once it grows: data() looks whether it must
    // detach every time.
    char* m_data = nullptr;
    qsizetype m_used = 0;
    // A block starts with the room its predecessor filled: a reply handed on
    // as it arrives fills a few tens of kilobytes a block, and the items that
    // keep their attributes in it keep no unused room alive with them.
    qsizetype m_startBytes = 0;
    bool m_failed = false;
};
