#pragma once

// The writing side of the tree pipe on the download thread: the bytes of a
// tree reply read into events as they arrive (CTreeStreamParser), whatever
// they completed handed to the reader at once, so that a reply that comes
// slowly shows as it comes.

#include "net/namedpipe.h"
#include "net/treeevents.h"
#include "net/treestreamparser.h"

#include <atomic>

class CTreeReplyWriter {
public:
    CTreeReplyWriter();

    // Opens a new pipe for one reply; the client end goes to the reader.
    bool Open() { return m_pipe.Open(QStringLiteral("treepipe")); }
    CNamedPipe TakeClientEnd() { return m_pipe.TakeClientEnd(); }
    bool IsConnected() const { return m_pipe.IsConnected(); }
    // Whether the reader's end is in place (see CNamedPipe::Connect).
    bool Connect() { return m_pipe.Connect(); }

    // Reads the next bytes of the reply and hands on the events they
    // completed; false once the reply was refused or the reader went away.
    bool Write(const char* bytes, qint64 count);
    // The reply ended: it is complete, or refused as cut.
    void Finish();
    void Close() { m_pipe.Close(); }
    // Raised by another thread, stops the parse and ends a write that waits
    // on a full pipe.
    void SetAbortFlag(const std::atomic<bool>* abort);

private:
    bool handOn();

    CNamedPipe m_pipe;
    CTreeEventWriter m_events;
    CTreeStreamParser m_parser;
};
