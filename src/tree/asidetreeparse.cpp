#include "tree/asidetreeparse.h"

#include "net/treeevents.h"
#include "net/treestreamparser.h"

#include <utility>

CAsideTreeParse::CAsideTreeParse(QString text)
    : m_thread([this, text = std::move(text)] { parse(text); }) {}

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

void CAsideTreeParse::parse(const QString& text) {
    CTreeEventWriter writer([this](QByteArray block) {
        const std::lock_guard lock(m_lock);
        m_blocks.push_back(std::move(block));
        m_written.notify_one();
        return !m_stop;
    });
    CTreeStreamParser parser(CTreeStreamParser::Input::Utf16Text, writer);
    parser.SetAbortFlag(&m_stop);
    parser.Feed(QStringView(text), true);
    writer.Flush();
    const std::lock_guard lock(m_lock);
    m_ended = true;
    m_written.notify_one();
}
