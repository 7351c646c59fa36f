#pragma once

// The texts of received cells, copied one after another into large shared
// strings instead of a string each: a cell's text is a string that shares
// its chunk, so a grid of millions of cells makes one allocation per chunk,
// not per cell, and keeps each text with its ending null and no more. A
// chunk lives for as long as a text of it does.

#include <QString>
#include <QStringView>

class CCellTextArena {
public:
    // Units of a chunk; a text longer than an eighth of it is a string of
    // its own, so that little of a chunk's end goes unused.
    static constexpr qsizetype kChunkUnits = 32 * 1024;

    // A string with the text of `text`, which may be gone once this returns.
    QString Take(QStringView text);
    // Lets go of the chunk being filled; the texts taken keep theirs.
    void Clear();

private:
    QString m_chunk;
    qsizetype m_used = 0;  // the units of m_chunk that texts took
};
