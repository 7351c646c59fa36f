/*
 * Turns expat's callbacks into handler calls: a start tag pushes its name as written and refills
 * the attribute set, text gathers into the innermost element's buffer, and an end tag pops, checks
 * that the names match and passes the trimmed text on. Names go through a cache that makes each
 * as-written and lower-case pair once. The default handlers act on messages, actions, progress
 * commands and server job ids through WireServices, and the cancel flag is checked at every
 * callback.
 */
#include "net/wirexmlreader.h"

#include "framework/kformat.h"
#include "framework/klog.h"
#include "net/xmltext.h"

#include <algorithm>

namespace {

QString fromXml(const XML_Char* text) {
    return text != nullptr ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text))
                           : QString();
}

// Called before a push or after a pop, so it gives the enclosing element as written, empty at the
// root.
QString parentOf(const XmlElementStack& stack) {
    return stack.empty() ? QString() : stack.back();
}

bool isProgressCommand(QStringView name) {
    return name.startsWith(u"pbar-");
}

bool isServerJob(QStringView name) {
    return name == u"tree" || name == u"grid";
}

// Takes the lower-cased type attribute: "Warning" arrives as warning and gives kPopupWarning,
// while an empty or unknown type gives kPopupInformation.
int popupTypeOfMessage(const QString& type) {
    if (type == u"warning") {
        return kPopupWarning;
    }
    if (type == u"error") {
        return kPopupError;
    }
    if (type == u"yesno") {
        return kPopupYesNo;
    }
    if (type == u"okcancel") {
        return kPopupOkCancel;
    }
    return kPopupInformation;
}

}  // namespace

CWireXmlReader::CWireXmlReader(QStringView className) : m_className(className.toString()) {}

bool CWireXmlReader::HandlesElement(QStringView name) {
    return name == u"message" || name == u"curl" || isProgressCommand(name) || isServerJob(name);
}

CWireXmlReader::~CWireXmlReader() = default;

int CWireXmlReader::ElementKind(const QString&) const {
    return 0;
}

bool CWireXmlReader::cancelled() const {
    if (WireServices().CancelFlag() == 0) {
        return false;
    }
    kDebugLog(u"%s: ignoring XML data...\n", m_className);
    return true;
}

CWireXmlReader::KnownNameRef CWireXmlReader::knownName(const XML_Char* rawName) {
    if (rawName == nullptr) {
        // A null name maps to an empty kept entry, which XMLOnStartElement skips as a nameless
        // element.
        static const KnownName kNone;
        return KnownNameRef::Kept(kNone);
    }
    return knownName(QStringView(reinterpret_cast<const char16_t*>(rawName)));
}

CWireXmlReader::KnownNameRef CWireXmlReader::knownName(QStringView raw) {
    // A reply of thousands of elements spells the same few names again and
    // again: each is made once, in either case, not once per element.
    constexpr size_t kMaxKnownNames = 64;
    // Lookup compares names as written, so Item and item are two entries sharing one lower form.
    for (const KnownName& known : m_knownNames) {
        if (known.asWritten == raw) {
            return KnownNameRef::Kept(known);
        }
    }
    const QString name = raw.toString();
    const QString lower = name.toLower();
    KnownName made{name, lower, HandlesElement(lower), ElementKind(lower)};
    // The first 64 distinct names are kept; a deque leaves earlier entries in place as it grows,
    // so Kept references stay valid. Later names are made per call and owned by the returned ref.
    if (m_knownNames.size() < kMaxKnownNames) {
        return KnownNameRef::Kept(m_knownNames.emplace_back(std::move(made)));
    }
    return KnownNameRef::Made(std::move(made));
}

// Resets the state of one document; the name cache is kept and carries over to the next.
void CWireXmlReader::XMLOnParserCreated() {
    m_state = 0;
    m_stack.clear();
    m_characterData.clear();
    m_parseError.clear();
}

void CWireXmlReader::XMLOnParseError(const QString& message) {
    m_parseError = message;
    kWarningLog(u"%s: XML rejected: %s", m_className, message);
}

bool CWireXmlReader::XMLOnStartElement(const XML_Char* rawName, const XML_Char** attributes) {
    const KnownNameRef known = knownName(rawName);
    const QString& name = known->asWritten;
    if (kDebugLevel(0) > 1) {
        kDebugLog(u"%s::XMLOnStartElement: <%s>...", m_className, name);
    }
    // A raised cancel flag makes this and every later callback answer false, which stops the
    // parse.
    if (cancelled()) {
        return false;
    }
    if (name.isEmpty()) {
        return true;
    }
    // The stack counts open elements, so with 256 open the next start is refused: the 257th level
    // fails, as in CTreeStreamParser.
    if (m_stack.size() >= kMaxElementDepth) {
        XMLOnParseError(kFormat(u"elements nested more than %u deep at <%s>",
                                static_cast<unsigned>(kMaxElementDepth), name));
        return false;
    }
    const QString parent = parentOf(m_stack);
    m_stack.push_back(name);
    m_characterData.clear();
    // Attributes are replaced at each start tag, so a parent's end tag sees its last child's
    // attributes, not its own.
    m_attributes.Clear();
    for (const XML_Char** pair = attributes; pair != nullptr && pair[0] != nullptr; pair += 2) {
        m_attributes.Add(knownName(pair[0])->lower, fromXml(pair[1]), {}, {});
    }
    // The handler's result is not used; a handler cannot stop the parse from here.
    XMLHandleStartTag(known->lower, m_attributes, parent, m_stack);
    m_state = 'S';
    return true;
}

bool CWireXmlReader::XMLOnCharacterData(const XML_Char* text, int length) {
    if (cancelled()) {
        return false;
    }
    if (m_stack.empty()) {
        kDebugLog(u"XMLOnCharacterData: ignoring floating XML data (stack is empty)...\n");
        return true;
    }
    // Text is collected only right after a start tag or more text; after a child's end ('E') the
    // parent's later text is dropped.
    if (m_state != 'S' && m_state != 'M') {
        return true;
    }
    QString piece = QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
    // Leading white space is cut only while nothing is gathered yet: "\n  ab" then " cd" gathers
    // "ab cd", and an all-space first piece leaves the next one still trimmed.
    if (m_characterData.isEmpty()) {
        const qsizetype firstVisible =
            std::find_if(piece.cbegin(), piece.cend(), [](QChar c) { return !c.isSpace(); }) -
            piece.cbegin();
        piece.remove(0, firstVisible);
    }
    m_characterData += piece;
    XMLHandleCharacterData(m_stack.back(), piece, m_attributes, m_stack);
    m_state = 'M';
    return true;
}

bool CWireXmlReader::XMLOnEndElement(const XML_Char* rawName) {
    const KnownNameRef known = knownName(rawName);
    const QString& name = known->asWritten;
    if (kDebugLevel(0) > 1) {
        kDebugLog(u"%s::XMLOnEndElement: <%s>...", m_className, name);
    }
    if (cancelled()) {
        return false;
    }
    if (m_stack.empty()) {
        kDebugLog(u"XMLOnEndElement: ignoring floating XML end tag (stack is empty)...\n");
        return true;
    }
    // The element is popped even when the names differ; on a mismatch the box is shown, the end
    // handler is skipped and the parse goes on.
    const QString opened = m_stack.back();
    m_stack.pop_back();
    if (opened != name) {
        WireServices().PopupMessage(
            kFormat(u"Malformed XML: <%s> was closed with </%s>.", opened, name), kPopupError);
        return true;
    }
    XMLHandleEndTag(known->lower, m_characterData.trimmed(), m_attributes, parentOf(m_stack),
                    m_stack);
    m_characterData.clear();
    m_state = 'E';
    return true;
}

bool CWireXmlReader::XMLBeginParse() {
    return WireServices().CancelFlag() == 0;
}

QString CWireXmlReader::XMLPrepareDocument(const QString& text) const {
    return XmlPrepareDocument(text);
}

bool CWireXmlReader::XMLEndParse(bool parsed) {
    // A raised cancel flag wins over an owner's error text, and that wins over the parse result,
    // so a cancelled parse shows no box.
    if (WireServices().CancelFlag() != 0) {
        return false;
    }
    if (!m_errorText.isEmpty()) {
        WireServices().PopupMessage(QStringLiteral("XML Error: ") + m_errorText, kPopupError);
        return false;
    }
    return parsed;
}

int CWireXmlReader::XMLHandleStartTag(const QString& name, const KPROPS& attributes,
                                      const QString& parent, const XmlElementStack& stack) {
    if (name == u"message" || name == u"curl") {
        return 1;  // acted on at the end tag, when the text is complete
    }
    if (isProgressCommand(name)) {
        return handleProgressCommand(name, attributes, parent, stack);
    }
    if (isServerJob(name)) {
        bool valid = false;
        // Attribute names arrive lowered, so PID= in the reply is found as pid; a value that is
        // not a number, or is 0, registers nothing.
        const quint32 pid = attributes.GetValue(QStringLiteral("pid")).toUInt(&valid);
        if (valid && pid != 0) {
            m_pid = pid;
            addServerPid(pid);
        }
    }
    return 0;
}

int CWireXmlReader::XMLHandleEndTag(const QString& name, const QString& text,
                                    const KPROPS& attributes, const QString& parent,
                                    const XmlElementStack& stack) {
    if (name == u"message") {
        const QString type = attributes.GetValue(QStringLiteral("type")).toLower();
        WireServices().PopupMessage(text, popupTypeOfMessage(type));
        return 1;
    }
    if (name == u"curl") {
        WireServices().DispatchCurl(text);
        return 1;
    }
    if (isProgressCommand(name)) {
        return WireServices().HandlePbarEndTag(name, text, attributes, parent, stack);
    }
    if (isServerJob(name)) {
        if (m_pid != 0) {
            removeServerPid(m_pid);
            m_pid = 0;
        }
        return 1;
    }
    return 0;
}

void CWireXmlReader::addServerPid(quint32 pid) {
    // this is the owner key, so removeServerPid withdraws only what this reader registered.
    WireServices().AddServerPid(this, pid);
}

void CWireXmlReader::removeServerPid(quint32 pid) {
    WireServices().RemoveServerPid(this, pid);
}

int CWireXmlReader::handleProgressCommand(const QString& name, const KPROPS& attributes,
                                          const QString& parent, const XmlElementStack& stack) {
    return WireServices().HandlePbarTag(name, attributes, parent, stack);
}

int CWireXmlReader::XMLHandleCharacterData(const QString&, const QString&, const KPROPS&,
                                           const XmlElementStack&) {
    return 0;
}
