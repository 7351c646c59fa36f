/*
 * Turns World View items and the data grid's selection into clipboard records and back.
 * CClipboardWriter appends little-endian integers and UTF-16LE texts to a growing byte array;
 * CClipboardReader walks a borrowed byte view with an offset and answers std::nullopt where the
 * bytes run short. The tree-side functions first copy an item's label and server settings into
 * plain ClipboardServer and ClipboardFolder values, then let a writer serialize them behind a
 * 12-byte header. SetClipboardRecord puts the finished record on mime data and adds the password
 * hint when the first four bytes name a kind that carries servers.
 */
#include "tree/clipboarditem.h"

#include "tree/mytree.h"
#include "tree/treenode.h"

#include <QMimeData>
#include <QtEndian>

#include <unistd.h>

namespace {

// A folder name field is 2 × 301 = 602 bytes.
constexpr int kFolderNameBytes = 2 * ClipboardServer::kNameUnits;
// A grid record is the 12-byte header plus rows and columns, 4 bytes each: 20 bytes.
constexpr int kGridRecordSize = ClipboardHeader::kSize + 8;

}  // namespace

// Writing ------------------------------------------------------------------

quint32 CClipboardWriter::ThisProcessId() {
    // POSIX getpid, cast to the header's unsigned 32-bit field.
    return static_cast<quint32>(::getpid());
}

void CClipboardWriter::AppendInt(qint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    m_bytes.append(bytes, 4);
}

void CClipboardWriter::AppendHeader(qint32 kind, quint32 itemId) {
    AppendInt(kind);
    AppendInt(static_cast<qint32>(ThisProcessId()));
    AppendInt(static_cast<qint32>(itemId));
}

// Writes exactly 2 × units bytes whatever the text's length, so every field sits at a fixed place.
// With units 51, a 60-unit text keeps 50 units (100 bytes) and the last 2 bytes stay zero; an
// empty text gives 102 zero bytes.
void CClipboardWriter::appendField(const QString& text, int units) {
    // The last unit always stays a zero so that readers find the end.
    const QString kept = text.left(units - 1);
    const qsizetype start = m_bytes.size();
    // The field is first filled with zeros, so whatever the text does not cover already reads as
    // the terminator.
    m_bytes.append(2 * units, '\0');
    char* out = m_bytes.data() + start;
    for (QChar unit : kept) {
        qToLittleEndian(unit.unicode(), out);
        out += 2;
    }
}

// The order here (name, host, port, user, password) is the order ReadServer reads back, 2 × (301 +
// 101 + 51 + 51) + 4 = 1012 bytes in all.
void CClipboardWriter::AppendServer(const ClipboardServer& server) {
    appendField(server.name, ClipboardServer::kNameUnits);
    appendField(server.host, ClipboardServer::kHostUnits);
    AppendInt(server.webPort);
    appendField(server.user, ClipboardServer::kUserUnits);
    appendField(server.password, ClipboardServer::kPasswordUnits);
}

// Recursive: each nested folder writes its own 'F', name and closing 'E', so the tags nest the way
// ReadFolderStream's stack of open folders expects.
void CClipboardWriter::AppendFolder(const ClipboardFolder& folder) {
    AppendInt(kClipFolder);
    appendField(folder.name, ClipboardServer::kNameUnits);
    for (const ClipboardFolder::Child& child : folder.children) {
        if (const auto* server = std::get_if<ClipboardServer>(&child.item)) {
            AppendInt(kClipServer);
            AppendServer(*server);
        } else {
            AppendFolder(std::get<ClipboardFolder>(child.item));
        }
    }
    AppendInt(kClipEnd);
}

// Unlike appendField there is no fixed size and no terminator: "abc" gives the count 3 and then 6
// bytes.
void CClipboardWriter::AppendText(const QString& text) {
    AppendInt(static_cast<qint32>(text.size()));
    const qsizetype start = m_bytes.size();
    m_bytes.append(2 * text.size(), '\0');
    char* out = m_bytes.data() + start;
    for (QChar unit : text) {
        qToLittleEndian(unit.unicode(), out);
        out += 2;
    }
}

// Reading ------------------------------------------------------------------

std::optional<qint32> CClipboardReader::ReadInt() {
    // With fewer than 4 bytes left the offset does not move.
    if (m_bytes.size() - m_offset < 4) {
        return std::nullopt;
    }
    const qint32 value = qFromLittleEndian<qint32>(m_bytes.data() + m_offset);
    m_offset += 4;
    return value;
}

std::optional<ClipboardHeader> CClipboardReader::ReadHeader() {
    // All 12 bytes are checked up front, so each of the three ReadInt calls below finds its four
    // bytes and the dereferences hold.
    if (m_bytes.size() - m_offset < ClipboardHeader::kSize) {
        return std::nullopt;
    }
    ClipboardHeader header;
    header.kind = *ReadInt();
    header.processId = static_cast<quint32>(*ReadInt());
    header.itemId = static_cast<quint32>(*ReadInt());
    return header;
}

// The offset always advances by the whole field, even when a zero ends the text early, so the next
// field is read at its fixed place.
std::optional<QString> CClipboardReader::readField(int units) {
    const qsizetype size = 2 * static_cast<qsizetype>(units);
    if (m_bytes.size() - m_offset < size) {
        return std::nullopt;
    }
    QString text;
    const char* in = m_bytes.data() + m_offset;
    for (int index = 0; index < units; ++index) {
        const char16_t unit = qFromLittleEndian<char16_t>(in + 2 * index);
        if (unit == 0) {
            break;
        }
        text.append(QChar(unit));
    }
    m_offset += size;
    return text;
}

std::optional<ClipboardServer> CClipboardReader::ReadServer() {
    // The 1012-byte check up front is what lets the five reads below be dereferenced without
    // checking each one.
    if (m_bytes.size() - m_offset < ClipboardServer::kSize) {
        return std::nullopt;
    }
    ClipboardServer server;
    server.name = *readField(ClipboardServer::kNameUnits);
    server.host = *readField(ClipboardServer::kHostUnits);
    server.webPort = *ReadInt();
    server.user = *readField(ClipboardServer::kUserUnits);
    server.password = *readField(ClipboardServer::kPasswordUnits);
    return server;
}

std::optional<QString> CClipboardReader::ReadFolderName() {
    return readField(ClipboardServer::kNameUnits);
}

std::optional<QString> CClipboardReader::ReadText() {
    const qsizetype start = m_offset;
    const std::optional<qint32> units = ReadInt();
    // The count is compared in units, with the remaining bytes halved: 8 bytes left and a count of
    // 5 gives 4 < 5, refused. On refusal the offset goes back to before the count, so nothing is
    // consumed.
    if (!units || *units < 0 || (m_bytes.size() - m_offset) / 2 < *units) {
        m_offset = start;
        return std::nullopt;
    }
    return readField(*units);
}

std::optional<ClipboardFolder> CClipboardReader::ReadFolderStream() {
    // A missing integer also fails this test, so a stream shorter than 4 bytes is refused.
    if (ReadInt() != kClipFolder) {
        return std::nullopt;
    }
    const std::optional<QString> outerName = ReadFolderName();
    if (!outerName) {
        return std::nullopt;
    }
    ClipboardFolder outermost;
    outermost.name = *outerName;
    // The open folders, the outermost first; its 'E' ends the stream, so
    // nothing read here ever lands above the drop place.
    std::vector<ClipboardFolder*> open{&outermost};
    // Pointers into a children vector stay usable because a folder gains children only while it is
    // the innermost open folder; a child opened earlier is already popped by the time its parent's
    // vector can grow again.
    while (!open.empty()) {
        const std::optional<qint32> tag = ReadInt();
        if (tag == kClipServer) {
            std::optional<ClipboardServer> server = ReadServer();
            if (!server) {
                return std::nullopt;
            }
            open.back()->children.push_back({std::move(*server)});
        } else if (tag == kClipFolder) {
            const std::optional<QString> name = ReadFolderName();
            if (!name) {
                break;
            }
            auto& children = open.back()->children;
            children.push_back({ClipboardFolder{*name, {}}});
            open.push_back(&std::get<ClipboardFolder>(children.back().item));
        } else if (tag == kClipEnd) {
            open.pop_back();
        } else {
            // A missing integer (the bytes ran out) lands here too, so a cut-off stream returns
            // the folders read so far.
            break;
        }
    }
    return outermost;
}

// The tree's side ----------------------------------------------------------

// The records are read where the items hold them: a copy or a drag of a
// folder makes no record of what it holds.
ClipboardServer ServerRecordOf(const QTreeWidgetItem* item) {
    ClipboardServer server;
    const CTreeNode* node = CTreeNode::NodeOf(item);
    // An item without a node gives an empty record with port 0; a node without server settings
    // gives the name alone.
    if (node == nullptr) {
        return server;
    }
    server.name = node->label();
    if (const std::optional<ServerSettingsView> settings = node->server()) {
        server.host = settings->host.toString();
        server.webPort = settings->port;
        server.user = settings->user.toString();
        server.password = settings->password.toString();
    }
    return server;
}

ClipboardFolder FolderRecordOf(const QTreeWidgetItem* item) {
    ClipboardFolder folder;
    if (const CTreeNode* node = CTreeNode::NodeOf(item)) {
        folder.name = node->label();
    }
    // Only server and folder children go in, recursively; any other kind of child is skipped, and
    // a null item gives an unnamed empty folder.
    for (int i = 0; item != nullptr && i < item->childCount(); ++i) {
        const QTreeWidgetItem* child = item->child(i);
        const int kind = CTreeNode::KindOf(child);
        if (kind == kKindSystem) {
            folder.children.push_back({ServerRecordOf(child)});
        } else if (kind == kKindFolder) {
            folder.children.push_back({FolderRecordOf(child)});
        }
    }
    return folder;
}

QByteArray TreeItemRecord(const CMyTree& tree, QTreeWidgetItem* item) {
    const CTreeNode* node = CTreeNode::NodeOf(item);
    if (node == nullptr) {
        return {};
    }
    CClipboardWriter writer;
    switch (node->kind()) {
        case kKindFolder:
            writer.AppendHeader(kClipFolder, node->itemId());
            writer.AppendFolder(FolderRecordOf(item));
            break;
        case kKindSystem:
            writer.AppendHeader(kClipServer, node->itemId());
            writer.AppendServer(ServerRecordOf(item));
            break;
        case kKindRoot: {
            QString xml;
            tree.WriteXML(xml, 0, nullptr);
            writer.AppendHeader(kClipWorldView, node->itemId());
            writer.AppendText(xml);
            break;
        }
        case kKindComponent:
        case kKindDirectory:
            writer.AppendHeader(node->kind(), node->itemId());
            break;
        default:
            // Kinds not listed return an empty array, which SetClipboardRecord still sets but
            // without the password hint.
            return {};
    }
    return writer.Bytes();
}

QByteArray GridSelectionRecord(const ClipboardGridSelection& selection) {
    CClipboardWriter writer;
    // The grid is no tree item, so its header carries item id 0.
    writer.AppendHeader(kClipGrid, 0);
    writer.AppendInt(selection.rows);
    writer.AppendInt(selection.columns);
    return writer.Bytes();
}

std::optional<ClipboardGridSelection> ReadGridSelection(QByteArrayView record) {
    if (record.size() < kGridRecordSize) {
        return std::nullopt;
    }
    CClipboardReader reader(record);
    if (reader.ReadHeader()->kind != kClipGrid) {
        return std::nullopt;
    }
    // Braced initializers are evaluated left to right, so rows is read before columns, as
    // GridSelectionRecord wrote them; the 20-byte check above covers both reads and the header.
    return ClipboardGridSelection{*reader.ReadInt(), *reader.ReadInt()};
}

void SetClipboardRecord(QMimeData& data, const QByteArray& record) {
    data.setData(QString::fromLatin1(kClipboardItemMime), record);
    // A record shorter than 4 bytes has no kind to look at.
    if (record.size() < 4) {
        return;
    }
    // Servers travel with their passwords in plain text.
    const qint32 kind = qFromLittleEndian<qint32>(record.constData());
    if (kind == kClipServer || kind == kClipFolder || kind == kClipWorldView) {
        data.setData(QString::fromLatin1(kPasswordManagerHintMime), QByteArrayLiteral("secret"));
    }
}
