#include "grid/celltextarena.h"

#include <algorithm>

QString CCellTextArena::Take(QStringView text) {
    const qsizetype units = text.size() + 1;
    if (text.isEmpty() || units > kChunkUnits / 8) {
        return text.toString();
    }
    if (m_chunk.isNull() || kChunkUnits - m_used < units) {
        m_chunk = QString(kChunkUnits, Qt::Uninitialized);
        m_used = 0;
    }
    // Written past the texts given out, which no string reads: a string
    // that shares the chunk reads its own units only and copies them
    // before it changes them while the arena still holds the chunk. So the
    // units go through the chunk's own pointer; a detaching write would
    // replace the chunk.
    QString::DataPointer& chunk = m_chunk.data_ptr();
    char16_t* at = chunk.data() + m_used;
    std::copy(text.utf16(), text.utf16() + text.size(), at);
    at[text.size()] = u'\0';
    QString::DataPointer shared = chunk;
    shared.ptr = at;
    shared.size = text.size();
    m_used += units;
    return QString(std::move(shared));
}

void CCellTextArena::Clear() {
    m_chunk.clear();
    m_used = 0;
}
