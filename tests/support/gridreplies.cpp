/*
 * Builds grid replies of 20 columns: text cells, cells with entities, or rows held in attributes.
 * It also sums their characters in two ways that must agree. DirectParseChecksum feeds the bytes
 * to expat, whose callbacks add names, attributes and text. GridChecksumReceiver takes the
 * CGridEvents that the bridge's grid stream yields and adds them through
 * GridFieldChecksum::Add(event). The receiver is registered with the bridge for its lifetime and
 * quits its event loop when the stream ends or an error box comes.
 */
#include "support/gridreplies.h"

#include <expat.h>

#include <algorithm>
#include <array>

namespace {

constexpr int kColumns = 20;

// Reads XML_Char as 16-bit; names and attributes end in a NUL, so the view finds its own length.
QStringView viewOf(const XML_Char* text) {
    return QStringView(reinterpret_cast<const char16_t*>(text));
}

// The attribute array alternates name and value and ends in a null pointer; both name and value
// are added.
void XMLCALL addStart(void* checksum, const XML_Char* name, const XML_Char** attributes) {
    auto& sum = *static_cast<GridFieldChecksum*>(checksum);
    ++sum.elements;
    sum.Add(viewOf(name));
    for (; *attributes != nullptr; ++attributes) {
        sum.Add(viewOf(*attributes));
    }
}

// Only the name; the element's text arrives through addText.
void XMLCALL addEnd(void* checksum, const XML_Char* name) {
    static_cast<GridFieldChecksum*>(checksum)->Add(viewOf(name));
}

// Text may come in several pieces per element; the checksum adds per character, so the split does
// not change it.
void XMLCALL addText(void* checksum, const XML_Char* text, int length) {
    static_cast<GridFieldChecksum*>(checksum)->Add(
        QStringView(reinterpret_cast<const char16_t*>(text), length));
}

QByteArray header() {
    QByteArray reply =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<grid pid=\"4711\" menu=\"nodes.menu\">\n"
        "<grid-props><num-cols>20</num-cols><expected-rows>0</expected-rows>"
        "<field-chooser>1</field-chooser></grid-props>\n<headers>\n";
    // Column 1 is marked as the key, column 3 as an address, and all others as [L]; num-cols above
    // must equal kColumns.
    for (int column = 1; column <= kColumns; ++column) {
        reply += "<col><colname>field" + QByteArray::number(column) + "</colname><colhead>Field " +
                 QByteArray::number(column) + "</colhead><colprops>" +
                 (column == 1   ? "[PKEY][S]"
                  : column == 3 ? "[IP]"
                                : "[L]") +
                 "</colprops></col>\n";
    }
    return reply + "</headers>\n";
}

// The text of one cell: what the columns of a node table hold.
QByteArray cellText(int row, int column) {
    const QByteArray r = QByteArray::number(row);
    switch (column % 10) {
        case 0:
            return "node-" + r + ".example.net";
        case 1:
            return QByteArray::number(row * 7919 % 100003);
        case 2:
            return "10." + QByteArray::number(row / 65536 % 256) + '.' +
                   QByteArray::number(row / 256 % 256) + '.' + QByteArray::number(row % 256);
        case 3:
            return row % 7 == 0 ? "Down" : "Up";
        case 4:
            // Row 12345 gives 2345/100.0, shown as 23.45.
            return QByteArray::number((row % 10000) / 100.0, 'f', 2);
        case 5:
            return "2026-12-" + QByteArray::number(10 + row % 18) +
                   " 17:" + QByteArray::number(10 + row % 50) + ":0" + QByteArray::number(row % 10);
        case 6:
            // Every 500th row, row 0 included, holds escaped entities; other rows use the last two
            // digits of the row, so row 7 gives Ethernet0/7.
            return row % 500 == 0 ? "R&amp;D &lt;core&gt;" : "Ethernet0/" + r.right(2);
        case 7:
            // An empty cell, so the stream must cope with an element that has no text.
            return "";
        case 8:
            return "GigabitEthernet" + QByteArray::number(column) + "/0/" + r.right(1) +
                   " uplink to core";
        default:
            return "Rack " + QByteArray::number(row % 40) + ", shelf " +
                   QByteArray::number(column) + ", north hall";
    }
}

// The callback fills the shared scratch array and returns a reference to it. The reserve assumes
// about 28 bytes a cell.
QByteArray cellRows(int rows, const QByteArray& (*text)(int, int, QByteArray&)) {
    QByteArray reply = header() + "<data>\n";
    reply.reserve(reply.size() + qsizetype(rows) * kColumns * 28);
    QByteArray scratch;
    for (int row = 0; row < rows; ++row) {
        reply += "<r>";
        for (int column = 0; column < kColumns; ++column) {
            reply += "<c>";
            reply += text(row, column, scratch);
            reply += "</c>";
        }
        reply += "</r>\n";
    }
    return reply + "</data>\n</grid>\n";
}

}  // namespace

// Mirrors what the direct parse adds. An end event gives its name and text. A start event gives
// its name and attributes and counts one element. A group gives its own start, then each child's
// start name, end name and text, and then its own end name and text.
void GridFieldChecksum::Add(const CGridEvent& event) {
    Add(event.name);
    if (event.kind == CGridEvent::kEnd) {
        Add(event.text);
        return;
    }
    ++elements;
    for (const auto& [name, value] : event.attributes) {
        Add(name);
        Add(value);
    }
    if (event.kind != CGridEvent::kGroup) {
        return;
    }
    for (const QStringView text : event.childTexts) {
        ++elements;
        // Twice, since expat reports the child's name at both its start and its end.
        Add(event.childName);
        Add(event.childName);
        Add(text);
    }
    Add(event.name);
    Add(event.text);
}

GridChecksumReceiver::GridChecksumReceiver(CNetUiBridge& bridge) : m_bridge(bridge) {
    m_bridge.SetReceiver(this);
}

GridChecksumReceiver::~GridChecksumReceiver() {
    m_bridge.SetReceiver(nullptr);
}

void GridChecksumReceiver::OnGridDataReady(quint16, CNamedPipe clientEnd) {
    m_reader.Attach(std::move(clientEnd));
}

void GridChecksumReceiver::OnErrorBox(const QString& text, const QString&) {
    errorBox = text;
    m_loop.quit();
}

void GridChecksumReceiver::OnGridEvent(const CGridEvent& event) {
    // A group stands for its own start and end plus a start and end per child, so 3 children make
    // 2 + 6 = 8 events.
    events += event.kind == CGridEvent::kGroup ? 2 + 2 * event.childTexts.size() : 1;
    checksum.Add(event);
}

void GridChecksumReceiver::OnGridStreamEnd(bool whole) {
    intact = whole;
    m_loop.quit();
}

// Parses in pieces of pieceBytes, which must be positive, marks the last piece final and stops at
// the first error. A 10-byte reply in pieces of 4 goes as 4, 4 and then a final 2.
bool DirectParseChecksum(const QByteArray& reply, qsizetype pieceBytes,
                         GridFieldChecksum& checksum) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &checksum);
    XML_SetElementHandler(parser, addStart, addEnd);
    XML_SetCharacterDataHandler(parser, addText);
    bool parsed = true;
    for (qsizetype at = 0; parsed && at < reply.size(); at += pieceBytes) {
        const qsizetype length = std::min(pieceBytes, reply.size() - at);
        parsed = XML_Parse(parser, reply.constData() + at, static_cast<int>(length),
                           at + length == reply.size()) == XML_STATUS_OK;
    }
    XML_ParserFree(parser);
    return parsed;
}

QByteArray MakeTextCellGridReply(int rows) {
    return cellRows(rows, [](int row, int column, QByteArray& text) -> const QByteArray& {
        return text = cellText(row, column);
    });
}

// Decodes only the three entities that cellText can emit.
QString TextCellGridReplyText(int row, int column) {
    return QString::fromUtf8(cellText(row, column))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

QByteArray MakeEntityGridReply(int rows) {
    static const std::array<QByteArray, 6> texts = {"M&#252;nchen &amp; K&#xF6;ln",
                                                    "\xe6\x9d\xb1\xe4\xba\xac &lt;HQ&gt;",
                                                    "&quot;quoted&quot; &apos;too&apos;",
                                                    "  \xc2\xa0padded\xc2\xa0  ",
                                                    "\xf0\x9f\x93\xa1 uplink",
                                                    "caf\xc3\xa9"};
    return cellRows(rows, [](int row, int column, QByteArray& text) -> const QByteArray& {
        // Cycles through the six texts by row plus column, so neighbouring cells differ: row 1,
        // column 2 takes index 3.
        return text = texts[static_cast<size_t>(row + column) % texts.size()];
    });
}

QByteArray MakeAttributeGridReply(int rows) {
    QByteArray reply = header() + "<data>\n";
    for (int row = 0; row < rows; ++row) {
        // Every third row, starting with row 0, is marked as a warning.
        reply += "<row property=\"" + QByteArray(row % 3 == 0 ? "warning" : "normal") + '"';
        for (int column = 0; column < kColumns; ++column) {
            // No cellText contains a double quote, and its entities are valid inside attributes.
            reply += " c" + QByteArray::number(column) + "=\"" + cellText(row, column) + '"';
        }
        reply += "/>\n";
    }
    return reply + "</data>\n</grid>\n";
}
