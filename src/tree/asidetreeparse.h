#pragma once

// A World View's whole document parsed into tree events (net/treeevents.h)
// on a thread of its own, as the download thread parses a reply: the UI
// thread takes the blocks of events as they are written and reads them into
// items meanwhile. Parsed between the turns that read its items, a text of
// 200,000 servers cost the UI thread a third of its reading.

#include "net/treestreamparser.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A document is handed to the parser this many bytes at a time: a stop
// (the cancel flag, a read dropped) is seen between two pieces.
inline constexpr qsizetype kAsidePieceBytes = 256 * 1024;

// Where a document parsed aside comes from.
struct CAsideSource {
    CTreeStreamParser::Input input = CTreeStreamParser::Input::Utf8Bytes;
    // Runs on the parse's thread: hands the parser the document a piece at
    // a time, its last piece as the final one; it stops early once the
    // parser refuses more, and a feed that waits for its input stops once
    // the parser's StopAsked() says so.
    std::function<void(CTreeStreamParser&)> feed;
    // Asked once the parse has ended: why the source refuses what it handed
    // on (it could not be read, or not as it must be), in words for the
    // user; empty when it refuses nothing. None: it never refuses.
    std::function<QString()> refusal;
};

// A text prepared for the parser (XmlPrepareDocument).
CAsideSource TextSource(QString text);
// A document's UTF-8 bytes as a file holds them, read as a reply's bytes
// are: never decoded into a text, which for a World View of tens of
// megabytes cost more than the parse.
CAsideSource Utf8Source(QByteArray utf8);

class CAsideTreeParse {
public:
    // Starts parsing what the source's feed hands on.
    explicit CAsideTreeParse(CAsideSource source);
    // Stops a parse that goes on and waits for its thread.
    ~CAsideTreeParse();
    CAsideTreeParse(const CAsideTreeParse&) = delete;
    CAsideTreeParse& operator=(const CAsideTreeParse&) = delete;

    // The blocks written since the last call, once one is there or `wait`
    // has passed; `ended` tells whether the parse has written its last.
    std::vector<QByteArray> Take(std::chrono::milliseconds wait, bool& ended);

private:
    void parse(const CAsideSource& source);

    std::mutex m_lock;
    std::condition_variable m_written;
    std::vector<QByteArray> m_blocks;
    bool m_ended = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
