/*
 * Turns a tree reply fed in pieces into events on a CTreeEventWriter through an expat parser whose
 * static callbacks find the object through expat's user data. Byte input first loses a byte order
 * mark and leading white space. parse then hands the rest to expat and turns its outcome into the
 * writer's complete or failure event. The callbacks track depth and the SOAP envelope rule, lower
 * attribute names when needed, and gather only the innermost element's text.
 */
#include "net/treestreamparser.h"

#include "framework/kformat.h"
#include "net/expatimpl.h"
#include "net/wireservices.h"
#include "net/wirexmlreader.h"

#include <algorithm>

namespace {

// Elements read between two looks at the cancel flags.
constexpr unsigned kElementsPerLook = 256;

// Encoding names handed to XML_ParserCreate; given there, expat reads the input in that encoding
// whatever the document declares.
constexpr XML_Char kUtf8[] = {'U', 'T', 'F', '-', '8', 0};
constexpr XML_Char kUtf16[] = {'U', 'T', 'F', '-', '1', '6', 'L', 'E', 0};

// Expat's strings are read as null-terminated UTF-16 throughout, so a view ends at the first zero
// unit.
QStringView viewOf(const XML_Char* text) {
    return QStringView(reinterpret_cast<const char16_t*>(text));
}

// Non-ASCII characters count too, since toLower may change them; only other names skip the
// lowering path.
bool needsLowering(QStringView name) {
    return std::any_of(name.begin(), name.end(),
                       [](QChar c) { return c.unicode() >= 0x80 || (c >= u'A' && c <= u'Z'); });
}

bool isLeadingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

CTreeStreamParser::CTreeStreamParser(Input input, CTreeEventWriter& writer) : m_writer(writer) {
    m_parser = XML_ParserCreate(input == Input::Utf8Bytes ? kUtf8 : kUtf16);
    if (m_parser != nullptr) {
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &CTreeStreamParser::onStart, &CTreeStreamParser::onEnd);
    }
    // The SOAP rule is the reader's for a reply's bytes; a text comes prepared.
    m_soap = input == Input::Utf8Bytes ? Soap::Undecided : Soap::None;
}

CTreeStreamParser::~CTreeStreamParser() {
    if (m_parser != nullptr) {
        XML_ParserFree(m_parser);
    }
}

bool CTreeStreamParser::Feed(const char* bytes, qsizetype length, bool final) {
    QByteArrayView rest(bytes, length);
    if (!skipLeadingSpace(rest)) {
        return false;
    }
    return parse(rest.data(), static_cast<int>(rest.size()), final);
}

bool CTreeStreamParser::Feed(QStringView text, bool final) {
    return parse(reinterpret_cast<const char*>(text.utf16()),
                 static_cast<int>(text.size() * qsizetype{sizeof(char16_t)}), final);
}

// A byte order mark counts only at the very start; its bytes may come in
// different pieces.
bool CTreeStreamParser::skipLeadingSpace(QByteArrayView& bytes) {
    // Example: pieces EF, then BB BF '<', count the mark up to 3 across both pieces and drop it,
    // and '<' starts the document; EF then '<' leaves 1 counted, so that single byte goes to expat
    // ahead of '<'.
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    constexpr int kMarkBytes = 3;
    while (!m_inDocument && !bytes.isEmpty()) {
        const char c = bytes.front();
        if (m_markBytes >= 0 && m_markBytes < kMarkBytes && c == kByteOrderMark[m_markBytes]) {
            ++m_markBytes;
            bytes = bytes.sliced(1);
            continue;
        }
        if (m_markBytes > 0 && m_markBytes < kMarkBytes) {
            // The start of a mark that is none: the parser reads its bytes.
            m_inDocument = true;
            return parse(kByteOrderMark, m_markBytes, false);
        }
        // A full mark or any other byte rules out a later mark, so a mark after white space starts
        // the document.
        m_markBytes = -1;
        if (!isLeadingSpace(c)) {
            m_inDocument = true;
            break;
        }
        bytes = bytes.sliced(1);
    }
    return true;
}

bool CTreeStreamParser::parse(const char* bytes, int length, bool final) {
    // A piece of text holds no element at which the parse would look: a stop
    // is seen before the next piece, not at the document's end.
    if (StopAsked() || !m_error.isEmpty() || m_writer.Failed()) {
        return false;
    }
    // Reported through the writer once; m_error set here makes every later parse return false at
    // the first check.
    if (m_parser == nullptr) {
        refuse(QStringLiteral("expat could not create a parser"));
        m_writer.Failure(m_error);
        return false;
    }
    if (XML_Parse(m_parser, bytes, length, final ? 1 : 0) == XML_STATUS_OK) {
        return !final || m_writer.Complete();
    }
    // A refusal already carries its message, and stop() aborts expat without being an error, so
    // expat's own text is taken only for an error it found itself.
    if (m_error.isEmpty() && !m_stopped) {
        m_error = expatdetail::ErrorText(m_parser);
    }
    if (!m_error.isEmpty()) {
        m_writer.Failure(m_error);
    }
    return false;
}

bool CTreeStreamParser::stopWanted() const {
    return (m_abort != nullptr && m_abort->load()) || WireServices().CancelFlag() != 0;
}

bool CTreeStreamParser::StopAsked() {
    // Between two pieces the parser is not parsing: there is nothing to stop.
    m_stopped = m_stopped || stopWanted();
    return m_stopped;
}

bool CTreeStreamParser::keepGoing() {
    // m_elementsUntilLook starts at 0, so the first element looks at once; after each look 256
    // more pass before the next, e.g. looks at elements 1, 258 and 515.
    if (m_elementsUntilLook-- == 0) {
        m_elementsUntilLook = kElementsPerLook;
        if (stopWanted()) {
            stop();
        }
    }
    return !m_stopped && !m_writer.Failed();
}

void CTreeStreamParser::stop() {
    m_stopped = true;
    // XML_FALSE aborts rather than suspends, so the current XML_Parse returns an error that parse
    // does not report.
    XML_StopParser(m_parser, XML_FALSE);
}

void CTreeStreamParser::refuse(const QString& message) {
    m_error = message;
    if (m_parser != nullptr) {
        XML_StopParser(m_parser, XML_FALSE);
    }
}

bool CTreeStreamParser::startsShown(QStringView name) {
    static constexpr QStringView kBody = u"SOAP:Body";
    // The first element decides: written with the literal prefix SOAP: it is taken as an envelope;
    // otherwise the whole document is shown.
    if (m_soap == Soap::Undecided) {
        m_soap = name.startsWith(u"SOAP:") ? Soap::Outside : Soap::None;
    }
    if (m_soap == Soap::Outside && name == kBody) {
        m_soap = Soap::Inside;
        m_bodyDepth = m_depth;
        return false;
    }
    return m_soap == Soap::None || m_soap == Soap::Inside;
}

bool CTreeStreamParser::endsShown() {
    // Example: Envelope at depth 0, Body at 1 (m_bodyDepth 1), a child at 2; at Body's end m_depth
    // is still 2 before the decrement, so the rule moves to After and nothing later is shown.
    if (m_soap == Soap::Inside && m_depth == m_bodyDepth + 1) {
        m_soap = Soap::After;
        return false;
    }
    return m_soap == Soap::None || m_soap == Soap::Inside;
}

void CTreeStreamParser::onStart(void* parser, const XML_Char* name, const XML_Char** attributes) {
    auto& self = *static_cast<CTreeStreamParser*>(parser);
    if (!self.keepGoing()) {
        return;
    }
    const QStringView written = viewOf(name);
    // Checked before the increment, so with 256 elements open the next start is refused, as in
    // CWireXmlReader.
    if (self.m_depth >= CWireXmlReader::kMaxElementDepth) {
        self.refuse(kFormat(u"elements nested more than %u deep at <%s>",
                            static_cast<unsigned>(CWireXmlReader::kMaxElementDepth),
                            written.toString()));
        return;
    }
    const bool shown = self.startsShown(written);
    ++self.m_depth;
    // Text gathered for the enclosing element is dropped here, so an element with children ends
    // with empty text.
    self.m_text.clear();
    self.takeText(true);
    if (shown) {
        self.writeStart(written, attributes);
    }
}

void CTreeStreamParser::writeStart(QStringView name, const XML_Char** attributes) {
    quint32 count = 0;
    bool lowering = false;
    for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2) {
        ++count;
        lowering = lowering || needsLowering(viewOf(pair[0]));
    }
    if (!lowering) {
        m_writer.Start(name, count);
        for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2) {
            m_writer.Attribute(viewOf(pair[0]), viewOf(pair[1]));
        }
        return;
    }
    // Two names that differ only in case are one attribute once lowered.
    m_lowered.clear();
    // Example: ID="1" then id="2" both lower to id; the second updates the first entry's index, so
    // one attribute id=2 goes out in the first place.
    for (int i = 0; attributes[2 * i] != nullptr; ++i) {
        QString lowered = viewOf(attributes[2 * i]).toString().toLower();
        const auto same = std::find_if(m_lowered.begin(), m_lowered.end(),
                                       [&](const auto& entry) { return entry.first == lowered; });
        if (same != m_lowered.end()) {
            same->second = i;
        } else {
            m_lowered.emplace_back(std::move(lowered), i);
        }
    }
    m_writer.Start(name, static_cast<quint32>(m_lowered.size()));
    for (const auto& [lowered, index] : m_lowered) {
        m_writer.Attribute(lowered, viewOf(attributes[2 * index + 1]));
    }
}

void CTreeStreamParser::onEnd(void* parser, const XML_Char* name) {
    auto& self = *static_cast<CTreeStreamParser*>(parser);
    if (self.m_stopped || !self.m_error.isEmpty()) {
        return;
    }
    const bool shown = self.endsShown();
    --self.m_depth;
    // A writer refusing an end stops expat, and parse then returns false for the piece.
    if (shown && !self.m_writer.End(viewOf(name), QStringView(self.m_text).trimmed())) {
        self.stop();
    }
    self.m_text.clear();
    self.takeText(false);
}

void CTreeStreamParser::onText(void* parser, const XML_Char* text, int length) {
    auto& self = *static_cast<CTreeStreamParser*>(parser);
    // length counts UTF-16 units; one element's text may come in several calls, so it is appended.
    self.m_text.append(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length));
}

void CTreeStreamParser::takeText(bool take) {
    // Without a handler the parser neither converts nor hands on the text,
    // mostly the line breaks and indents between one item and the next.
    XML_SetCharacterDataHandler(m_parser, take ? &CTreeStreamParser::onText : nullptr);
}
