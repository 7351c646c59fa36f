#include "net/xmltext.h"

#include "framework/klog.h"

#include <optional>
#include <utility>

namespace {

// Whether the character after a tag's name ends the name.
bool endsElementName(QChar next) {
    return next == u'>' || next == u'/' || next.isSpace();
}

bool endsElementName(char next) {
    return endsElementName(QChar::fromLatin1(next));
}

// Where the first start tag beginning with `opening` ("<" and the element's
// name) begins in the text, a QString or UTF-8 bytes; -1 without one.
template <class Text, class Opening>
qsizetype findStartTag(const Text& text, const Opening& opening) {
    for (qsizetype at = text.indexOf(opening); at >= 0; at = text.indexOf(opening, at + 1)) {
        const qsizetype after = at + opening.size();
        if (after < text.size() && endsElementName(text.at(after))) {
            return at;
        }
    }
    return -1;
}

// What the character becomes in an escaped text: none when it goes in as
// it is, an empty text when it is left out.
std::optional<QStringView> escapedForm(char16_t c, XmlControlCharacters controls) {
    static constexpr std::pair<char16_t, QStringView> kEscapes[] = {
        {u'&', u"&amp;"}, {u'"', u"&quot;"}, {u'\'', u"&apos;"}, {u'<', u"&lt;"},
        {u'>', u"&gt;"},  {u'\t', u"&#9;"},  {u'\n', u"&#10;"},  {u'\r', u"&#13;"},
    };
    if (c < 0x20 && controls == XmlControlCharacters::Kept) {
        return std::nullopt;
    }
    for (const auto& [character, escaped] : kEscapes) {
        if (character == c) {
            return escaped;
        }
    }
    return c < 0x20 ? std::optional(QStringView()) : std::nullopt;
}

}  // namespace

QString XmlSimpleValue(const QString& text, const QString& tag, bool whole) {
    const qsizetype start = findStartTag(text, u'<' + tag);
    if (start < 0) {
        return {};
    }
    const QString closing = QStringLiteral("</") + tag + u'>';
    const qsizetype end = text.indexOf(closing, start);
    if (end < 0) {
        return {};
    }
    if (whole) {
        return text.mid(start, end - start + closing.size());
    }
    const qsizetype contentStart = text.indexOf(u'>', start);
    if (contentStart < 0 || contentStart > end) {
        kDebugLog(u"XmlSimpleValue(): BADLY FORMED XML: %s> ... %s\n", u'<' + tag, closing);
        return {};
    }
    return text.mid(contentStart + 1, end - contentStart - 1);
}

bool XmlHoldsElement(QByteArrayView utf8, QByteArrayView tag) {
    const qsizetype start = findStartTag(utf8, '<' + tag.toByteArray());
    return start >= 0 && utf8.indexOf("</" + tag.toByteArray() + '>', start) >= 0;
}

void AppendXmlEscaped(QString& out, QStringView text, XmlControlCharacters controls) {
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Every character escaped lies at or below ">": most of a text is
        // passed by this one comparison.
        if (c > u'>') {
            continue;
        }
        const std::optional<QStringView> escaped = escapedForm(c, controls);
        if (!escaped) {
            continue;
        }
        out += text.sliced(run, i - run);
        out += *escaped;
        run = i + 1;
    }
    out += text.sliced(run);
}

QString XmlEscape(const QString& text) {
    QString escaped;
    AppendXmlEscaped(escaped, text);
    return escaped;
}

QString XmlPrepareDocument(QString text) {
    static const QString soapBody = QStringLiteral("SOAP:Body");
    static const QString soapBodyStart = u'<' + soapBody;
    // A text handed over whole loses its declaration in place: a World View
    // of tens of megabytes is not copied for it.
    QString document = std::move(text);
    if (findStartTag(document, soapBodyStart) >= 0) {
        document = XmlSimpleValue(document, soapBody, false);
    }
    // A declaration is valid only at the very start; one further in is data
    // that expat must see (and reject).
    const QStringView content = QStringView(document).trimmed();
    if (content.startsWith(u"<?xml") && content.size() > 5 && content.at(5).isSpace()) {
        const qsizetype declarationEnd = document.indexOf(u"?>");
        if (declarationEnd >= 0) {
            document.remove(0, declarationEnd + 2);
        }
    }
    return document;
}
