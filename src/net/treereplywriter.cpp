/*
 * Parses each arriving piece of a tree reply as UTF-8; the events it completes are queued as pipe
 * blocks, flushed, and the reader is woken.
 */
#include "net/treereplywriter.h"

CTreeReplyWriter::CTreeReplyWriter()
    : m_events([this](QByteArray block) { return m_pipe.QueueBlock(std::move(block)); }),
      m_parser(CTreeStreamParser::Input::Utf8Bytes, m_events) {}

void CTreeReplyWriter::SetAbortFlag(const std::atomic<bool>* abort) {
    m_pipe.SetAbortFlag(abort);
    m_parser.SetAbortFlag(abort);
}

bool CTreeReplyWriter::Write(const char* bytes, qint64 count) {
    const bool read = m_parser.Feed(bytes, count, false);
    // handOn runs even after a refusal, so the failure event still reaches the reader.
    return handOn() && read;
}

void CTreeReplyWriter::Finish() {
    m_parser.Feed(nullptr, 0, true);
    handOn();
}

bool CTreeReplyWriter::handOn() {
    return m_events.Flush() && m_pipe.WakeReader();
}
