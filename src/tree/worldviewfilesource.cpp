#include "tree/worldviewfilesource.h"

#include <QByteArrayView>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The most bytes of one character that a piece may end within.
constexpr qsizetype kMaxCutCharacter = 3;

// What the feed found, for the verdict once the parse has ended.
struct Reading {
    QString path;
    bool whole = false;
    bool treeStart = false;
    bool treeEnd = false;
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

// The file's bytes as they come, without waiting for ever on a file that
// is slow to come: a pipe whose writer holds it open may never send more.
class PieceReader {
public:
    explicit PieceReader(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~PieceReader() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    bool IsOpen() const { return m_fd >= 0; }

    // Up to `size` bytes; 0 at the file's end; -1 on an error, or once the
    // parser is asked to stop while the reader waits.
    qint64 Read(char* into, qsizetype size, CTreeStreamParser& parser) const {
        for (;;) {
            pollfd readable{m_fd, POLLIN, 0};
            const int ready = ::poll(&readable, 1, kWaitMs);
            if (ready < 0 && errno != EINTR) {
                return -1;
            }
            if (ready <= 0) {
                if (parser.StopAsked()) {
                    return -1;
                }
                continue;
            }
            const ssize_t count = ::read(m_fd, into, static_cast<size_t>(size));
            if (count >= 0) {
                return count;
            }
            if (errno != EAGAIN && errno != EINTR) {
                return -1;
            }
        }
    }

private:
    // How long one wait for the file lasts.
    static constexpr int kWaitMs = 100;
    int m_fd;
};

void feedFile(Reading& reading, CTreeStreamParser& parser) {
    const PieceReader file(reading.path);
    if (!file.IsOpen()) {
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(kAsidePieceBytes + kMaxCutCharacter));
    TagSeeker tags;
    qsizetype carried = 0;
    for (;;) {
        const qint64 count = file.Read(buffer.data() + carried, kAsidePieceBytes, parser);
        if (count < 0) {
            return;
        }
        char* const fresh = buffer.data() + carried;
        const qsizetype length = carried + (std::remove(fresh, fresh + count, '\r') - fresh);
        const bool last = count == 0;
        const qsizetype whole = last ? length : wholeCharacters(buffer.data(), length);
        const QByteArrayView piece(buffer.data(), whole);
        if (!piece.isValidUtf8()) {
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
            [reading] { return reading->whole && reading->treeStart && reading->treeEnd; }};
}

bool IsReadOnce(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 &&
           (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode));
}
