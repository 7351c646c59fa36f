/*
 * Counts every attach and close in m_stream, so that readAvailable, after handing blocks to the
 * sink, reports an end only for the stream it read from.
 */
#include "net/treeeventreader.h"

CTreeEventReader::CTreeEventReader(ITreeEventSink& sink, QObject* parent)
    : QObject(parent),
      m_sink(sink),
      m_listener(new CPipeListener([this] { readAvailable(); }, this)) {}

void CTreeEventReader::Attach(CNamedPipe clientEnd) {
    ++m_stream;
    m_listener->Listen(std::move(clientEnd));
}

void CTreeEventReader::Close() {
    ++m_stream;
    m_listener->Stop();
}

void CTreeEventReader::readAvailable() {
    const quint64 stream = m_stream;
    m_blocks.clear();
    const bool open = m_listener->Pipe().ReadBlocks(m_blocks);
    if (!m_blocks.empty()) {
        m_sink.OnTreeBlocks(m_blocks);
    }
    // The sink may have dropped the stream, or taken another, meanwhile.
    if (!open && stream == m_stream) {
        Close();
        m_sink.OnTreeStreamEnd();
    }
}
