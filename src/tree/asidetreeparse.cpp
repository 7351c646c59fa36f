#include "tree/asidetreeparse.h"

#include "net/treeevents.h"

#include <utility>

CAsideTreeParse::CAsideTreeParse(QString text)
    : m_thread([this, text = std::move(text)] {
          parse(CTreeStreamParser::Input::Utf16Text,
                [&text](CTreeStreamParser& parser) { parser.Feed(QStringView(text), true); });
      }) {}

CAsideTreeParse::CAsideTreeParse(QByteArray utf8)
    : m_thread([this, utf8 = std::move(utf8)] {
          parse(CTreeStreamParser::Input::Utf8Bytes, [&utf8](CTreeStreamParser& parser) {
              parser.Feed(utf8.constData(), utf8.size(), true);
          });
      }) {}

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

void CAsideTreeParse::parse(CTreeStreamParser::Input input,
                            const std::function<void(CTreeStreamParser&)>& feed) {
    CTreeEventWriter writer([this](QByteArray block) {
        const std::lock_guard lock(m_lock);
        m_blocks.push_back(std::move(block));
        m_written.notify_one();
        return !m_stop;
    });
    CTreeStreamParser parser(input, writer);
    parser.SetAbortFlag(&m_stop);
    feed(parser);
    writer.Flush();
    const std::lock_guard lock(m_lock);
    m_ended = true;
    m_written.notify_one();
}
