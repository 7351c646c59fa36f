#pragma once

// The reading side of the tree pipe on the UI thread: hands the blocks of
// one tree reply's events (net/treeevents.h) to its sink as they arrive,
// and tells it when the writer has closed its end.

#include "net/pipelistener.h"

#include <QByteArray>

#include <vector>

class ITreeEventSink {
public:
    virtual ~ITreeEventSink() = default;
    // The blocks that arrived, in order; the sink takes them.
    virtual void OnTreeBlocks(std::vector<QByteArray>& blocks) = 0;
    // The writer closed its end: no block follows.
    virtual void OnTreeStreamEnd() = 0;
};

class CTreeEventReader : public QObject {
public:
    explicit CTreeEventReader(ITreeEventSink& sink, QObject* parent = nullptr);

    // Starts reading the reply behind a client end; a reply still being read
    // is dropped without an end report.
    void Attach(CNamedPipe clientEnd);
    void Close();
    bool IsReading() const { return m_listener->IsListening(); }

private:
    void readAvailable();

    ITreeEventSink& m_sink;
    CPipeListener* m_listener;
    std::vector<QByteArray> m_blocks;
    // Counts the streams attached and closed.
    quint64 m_stream = 0;
};
