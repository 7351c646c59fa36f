/*
 * Reads a tree document's element events, either from a text parsed here a piece at a time or from
 * blocks pushed in from a reply. Both sources end up in one queue of event blocks, and a cursor
 * hands out the front block's events one by one. NextEvent drains the cursor, then opens the next
 * block, then parses more text, and only then reports waiting or refusal.
 */
#include "tree/treeread.h"

#include "tree/myitem.h"

#include <QTreeWidgetItem>

#include <algorithm>

CTreeRead::CTreeRead(QString text)
    : m_writer([this](QByteArray block) {
          // Every block the parser writes is queued; returning true accepts it.
          m_blocks.push_back(std::move(block));
          return true;
      }),
      m_text(std::move(text)) {
    // The parser is made in the body, after m_text is set; having a parser is what marks the read
    // as a text rather than a reply.
    m_parser.emplace(CTreeStreamParser::Input::Utf16Text, m_writer);
}

// A reply has no parser, so its writer refuses any block it is given.
CTreeRead::CTreeRead() : m_writer([](QByteArray) { return false; }) {}

// A read that never ended owns what it set aside.
CTreeRead::~CTreeRead() {
    qDeleteAll(build.pending);
    qDeleteAll(previousChildren);
}

void CTreeRead::Push(std::vector<QByteArray>& blocks) {
    for (QByteArray& block : blocks) {
        m_blocks.push_back(std::move(block));
    }
    blocks.clear();
}

bool CTreeRead::parseNextPiece(qsizetype characters) {
    if (!m_parser.has_value() || m_parsed > m_text.size()) {
        return false;
    }
    // Example: with a text of 10 characters, 8 already parsed and characters = 5, end is 10 and
    // the piece is fed as the last one.
    const qsizetype end = m_parsed + std::min(characters, m_text.size() - m_parsed);
    m_parser->Feed(QStringView(m_text).sliced(m_parsed, end - m_parsed), end == m_text.size());
    m_writer.Flush();
    // Past the end once the last piece was read.
    m_parsed = end == m_text.size() ? end + 1 : end;
    return true;
}

CTreeRead::Next CTreeRead::NextEvent(CTreeEvent& event, qsizetype characters, bool& parsedPiece) {
    for (;;) {
        if (m_cursor.has_value() && m_cursor->Next(event)) {
            if (event.kind == treeevents::kComplete) {
                return Next::Complete;
            }
            if (event.kind == treeevents::kFailure) {
                m_error = event.name.toString();
                return Next::Refused;
            }
            return Next::Event;
        }
        if (m_cursor.has_value()) {
            // A cursor that ran out of events while damaged refuses the document rather than
            // moving on.
            if (m_cursor->Damaged()) {
                m_error = QStringLiteral("the tree reply's events are damaged");
                return Next::Refused;
            }
            m_cursor.reset();
            // The cursor reads from the front block, so it is reset before that block is popped.
            m_blocks.pop_front();
        }
        if (!m_blocks.empty()) {
            m_cursor.emplace(m_blocks.front());
            continue;
        }
        if (parseNextPiece(characters)) {
            parsedPiece = true;
            continue;
        }
        if (IsReply() && !m_replyEnded) {
            return Next::Waiting;
        }
        // A text read to its end, or a reply that ended, without its
        // document's end was cut or stopped.
        if (IsReply()) {
            m_error = QStringLiteral("the reply broke off");
        }
        return Next::Refused;
    }
}
