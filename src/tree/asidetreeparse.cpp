#include "tree/asidetreeparse.h"

#include "net/treeevents.h"

#include <utility>

CAsideSource TextSource(QString text) {
    return {CTreeStreamParser::Input::Utf16Text,
            [text = std::move(text)](CTreeStreamParser& parser) {
                parser.Feed(QStringView(text), true);
            },
            {}};
}

CAsideSource Utf8Source(QByteArray utf8) {
    return {CTreeStreamParser::Input::Utf8Bytes,
            [utf8 = std::move(utf8)](CTreeStreamParser& parser) {
                parser.Feed(utf8.constData(), utf8.size(), true);
            },
            {}};
}

CAsideTreeParse::CAsideTreeParse(CAsideSource source)
    : m_thread([this, source = std::move(source)] { parse(source); }) {}

CAsideTreeParse::~CAsideTreeParse() {
    m_stop = true;
    m_thread.join();
}

std::vector<QByteArray> CAsideTreeParse::Take(std::chrono::milliseconds wait, bool& ended) {
    std::unique_lock lock(m_lock);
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
    writer.Flush();
    const std::lock_guard lock(m_lock);
    m_ended = true;
    m_written.notify_one();
}
