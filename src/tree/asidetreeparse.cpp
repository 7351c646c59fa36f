/*
 * Parses a document on a thread of its own and passes the encoded event blocks to the thread that
 * calls Take. The thread feeds the source through CTreeStreamParser into a CTreeEventWriter. The
 * writer's sink queues each block under m_lock and signals m_written. Take waits for blocks or the
 * end, then swaps the queue out. m_stop is set by the destructor. It aborts the parser, and the
 * sink returns false once it is set.
 */
#include "tree/asidetreeparse.h"

#include "net/treeevents.h"

#include <algorithm>
#include <utility>

namespace {

// Hands on `length` units a piece at a time through `feed` (start, count,
// last), until it refuses a piece or the last has gone.
template <class Feed>
void FeedInPieces(qsizetype length, qsizetype pieceUnits, Feed feed) {
    qsizetype at = 0;
    bool last = false;
    while (!last) {
        // A length of 10 in pieces of 4 feeds (0,4), (4,4) and then (8,2) as the last. A length of
        // 0 feeds one empty last piece, so the parser still gets its final call.
        const qsizetype count = std::min(pieceUnits, length - at);
        last = at + count == length;
        if (!feed(at, count, last)) {
            return;
        }
        at += count;
    }
}

}  // namespace

CAsideSource TextSource(QString text) {
    return {CTreeStreamParser::Input::Utf16Text,
            [text = std::move(text)](CTreeStreamParser& parser) {
                // The piece size is counted in UTF-16 units: 262144 bytes / 2 = 131072 characters.
                FeedInPieces(text.size(), kAsidePieceBytes / qsizetype{sizeof(char16_t)},
                             [&](qsizetype at, qsizetype count, bool last) {
                                 return parser.Feed(QStringView(text).sliced(at, count), last);
                             });
            },
            {}};
}

CAsideSource Utf8Source(QByteArray utf8) {
    return {CTreeStreamParser::Input::Utf8Bytes,
            [utf8 = std::move(utf8)](CTreeStreamParser& parser) {
                FeedInPieces(utf8.size(), kAsidePieceBytes,
                             [&](qsizetype at, qsizetype count, bool last) {
                                 return parser.Feed(utf8.constData() + at, count, last);
                             });
            },
            {}};
}

CAsideTreeParse::CAsideTreeParse(CAsideSource source)
    : m_thread([this, source = std::move(source)] { parse(source); }) {}

CAsideTreeParse::~CAsideTreeParse() {
    // Set before join, so both the parser's abort flag and the sink see it and the thread can end.
    m_stop = true;
    m_thread.join();
}

std::vector<QByteArray> CAsideTreeParse::Take(std::chrono::milliseconds wait, bool& ended) {
    std::unique_lock lock(m_lock);
    // Returns as soon as blocks exist or the parse has ended; otherwise it returns after `wait`,
    // possibly with no blocks.
    m_written.wait_for(lock, wait, [this] { return !m_blocks.empty() || m_ended; });
    ended = m_ended;
    return std::exchange(m_blocks, {});
}

void CAsideTreeParse::parse(const CAsideSource& source) {
    CTreeEventWriter writer([this](QByteArray block) {
        const std::lock_guard lock(m_lock);
        m_blocks.push_back(std::move(block));
        m_written.notify_one();
        return !m_stop;
    });
    CTreeStreamParser parser(source.input, writer);
    parser.SetAbortFlag(&m_stop);
    source.feed(parser);
    // The last partial block is flushed before m_ended is set, so a Take that reports the end has
    // already handed over every block.
    writer.Flush();
    const std::lock_guard lock(m_lock);
    m_ended = true;
    m_written.notify_one();
}
