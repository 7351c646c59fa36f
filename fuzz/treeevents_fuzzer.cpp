// The tree pipe's events: a tree reply's bytes (after the input's first
// byte, which picks a piece size) read into events whole and in pieces of
// that size, as the download thread reads a reply that arrives in pieces.
// How the reply is cut must not change its events. The input is also read
// as a block of events, which must stop at its end however damaged.

#include "net/treeevents.h"
#include "net/treestreamparser.h"
#include "support/fuzzsupport.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace {

QStringList EventsOf(const std::vector<QByteArray>& blocks) {
    QStringList events;
    for (const QByteArray& block : blocks) {
        CTreeEventCursor cursor(block);
        CTreeEvent event;
        while (cursor.Next(event)) {
            QString line = QString::number(event.kind) + u' ' + event.name.toString() + u' ' +
                           event.text.toString();
            for (const CTreeAttributeList::Attribute attribute : event.attributes) {
                line += u' ' + attribute.name.toString() + u'=' + attribute.value.toString();
            }
            events << line;
        }
        if (cursor.Damaged()) {
            std::abort();  // the writer never writes a damaged block
        }
    }
    return events;
}

// The reply read in pieces of `piece` bytes.
QStringList ReadReply(const char* bytes, size_t size, size_t piece) {
    std::vector<QByteArray> blocks;
    CTreeEventWriter writer([&blocks](QByteArray block) {
        blocks.push_back(std::move(block));
        return true;
    });
    CTreeStreamParser parser(CTreeStreamParser::Input::Utf8Bytes, writer);
    size_t at = 0;
    while (at + piece < size && parser.Feed(bytes + at, qsizetype(piece), false)) {
        at += piece;
        writer.Flush();
    }
    if (at + piece >= size) {
        parser.Feed(bytes + at, qsizetype(size - at), true);
    }
    writer.Flush();
    return EventsOf(blocks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray block(reinterpret_cast<const char*>(data), qsizetype(size));
    CTreeEventCursor cursor(block);
    CTreeEvent event;
    while (cursor.Next(event)) {
        for (const CTreeAttributeList::Attribute attribute : event.attributes) {
            static_cast<void>(attribute);
        }
    }
    if (size == 0) {
        return 0;
    }
    const size_t piece = std::max<size_t>(1, data[0]);
    const char* reply = reinterpret_cast<const char*>(data + 1);
    // A refused reply may be found refused at a later piece than at once:
    // the events it read before that differ, the failure does not.
    const QStringList whole = ReadReply(reply, size - 1, size);
    const QStringList pieces = ReadReply(reply, size - 1, piece);
    const bool complete = !whole.isEmpty() && whole.back().startsWith(u"3 ");
    if (complete != (!pieces.isEmpty() && pieces.back().startsWith(u"3 ")) ||
        (complete && whole != pieces)) {
        std::abort();
    }
    return 0;
}
