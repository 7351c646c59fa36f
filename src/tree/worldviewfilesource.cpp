#include "tree/worldviewfilesource.h"

#include "platform/paths.h"
#include "settings/piecereader.h"
#include "settings/wholefile.h"
#include "tree/treetexts.h"

#include <QByteArrayView>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

QString ReadOnceNotUtf8Text() {
    return LookupText(
        QStringLiteral("A World View from a pipe is read once, as it comes: it must be "
                       "a whole World View in UTF-8."));
}

// Only logged: a file read again whole takes Latin-1.
QString NotUtf8Text() {
    return QStringLiteral("not UTF-8, read again whole as Latin-1");
}

// The most bytes of one character that a piece may end within.
constexpr qsizetype kMaxCutCharacter = 3;

// What the feed found, for the verdict once the parse has ended.
struct Reading {
    QString path;
    bool whole = false;
    bool treeStart = false;
    bool treeEnd = false;
    // Why the file could not be read as it must be; empty when it was, or
    // when the parser refused it (the parser says why).
    QString failure;
};

// How many of the bytes hold whole characters: a character cut at their
// end waits for the bytes that complete it.
qsizetype wholeCharacters(const char* bytes, qsizetype length) {
    qsizetype start = length;
    for (qsizetype back = 1; back <= kMaxCutCharacter + 1 && back <= length; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[length - back]);
        if ((byte & 0xC0) != 0x80) {
            start = length - back;
            break;
        }
    }
    if (start == length) {
        return length;
    }
    const auto lead = static_cast<unsigned char>(bytes[start]);
    const qsizetype size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return start + size > length ? start : length;
}

// Looks for the tree's tags in the pieces, also where one is cut between two.
class TagSeeker {
public:
    void See(QByteArrayView piece, Reading& reading) {
        const qsizetype reach = std::min(piece.size(), kLongestTag - 1);
        const QByteArray seam = m_tail + piece.first(reach).toByteArray();
        for (const QByteArrayView text : {QByteArrayView(seam), piece}) {
            reading.treeStart = reading.treeStart || text.contains("<tree>");
            reading.treeEnd = reading.treeEnd || text.contains("</tree>");
        }
        m_tail = (m_tail + piece.last(reach).toByteArray()).right(kLongestTag - 1);
    }

private:
    static constexpr qsizetype kLongestTag = 7;  // "</tree>"
    QByteArray m_tail;
};

void feedFile(Reading& reading, CTreeStreamParser& parser) {
    const CPieceReader file(reading.path);
    const auto stop = [&parser] { return parser.StopAsked(); };
    if (!file.IsOpen()) {
        reading.failure = FileErrorText(errno);
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(kAsidePieceBytes + kMaxCutCharacter));
    TagSeeker tags;
    qsizetype carried = 0;
    for (;;) {
        int error = 0;
        const qint64 count = file.Read(buffer.data() + carried, kAsidePieceBytes, stop, error);
        if (count < 0) {
            if (error != 0) {
                reading.failure = FileErrorText(error);
            }
            return;
        }
        char* const fresh = buffer.data() + carried;
        const qsizetype length = carried + (std::remove(fresh, fresh + count, '\r') - fresh);
        const bool last = count == 0;
        const qsizetype whole = last ? length : wholeCharacters(buffer.data(), length);
        const QByteArrayView piece(buffer.data(), whole);
        if (!piece.isValidUtf8()) {
            reading.failure = IsReadOnce(reading.path) ? ReadOnceNotUtf8Text() : NotUtf8Text();
            return;
        }
        tags.See(piece, reading);
        if (!parser.Feed(piece.data(), piece.size(), last)) {
            return;
        }
        if (last) {
            reading.whole = true;
            return;
        }
        carried = length - whole;
        std::memmove(buffer.data(), buffer.data() + whole, static_cast<size_t>(carried));
    }
}

}  // namespace

CAsideSource WorldViewFileSource(QString path) {
    auto reading = std::make_shared<Reading>();
    reading->path = std::move(path);
    return {CTreeStreamParser::Input::Utf8Bytes,
            [reading](CTreeStreamParser& parser) { feedFile(*reading, parser); },
            [reading] {
                if (!reading->whole || (reading->treeStart && reading->treeEnd)) {
                    return reading->failure;
                }
                return NoWorldViewTreeText();
            }};
}

QString NoWorldViewTreeText() {
    return LookupText(QStringLiteral("The file holds no World View tree."));
}
