#pragma once

// Small text operations on XML replies that need no parser.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The text of the first element named `tag`: with `whole` the element with
// its start and end tags, otherwise the text between them. Only a whole
// element name matches ("message" never matches "messages"), and the end tag
// must follow the start tag; otherwise the result is empty.
QString XmlSimpleValue(const QString& text, const QString& tag, bool whole);
// Whether the UTF-8 bytes hold an element named `tag`, matched as above,
// without decoding them (a World View may be hundreds of megabytes).
bool XmlHoldsElement(QByteArrayView utf8, QByteArrayView tag);

// What an escaped text makes of a control character (below U+0020).
enum class XmlControlCharacters {
    // Copied as it is.
    Kept,
    // A tab, line feed or carriage return becomes a character reference, so
    // that an attribute value reads back unchanged (a parser turns a bare one
    // into a blank); any other is left out, as no XML document can hold it.
    Referenced,
};

// Appends the text escaped for an XML attribute value or element text: "&",
// quotes, apostrophes, "<" and ">" as entities, control characters as
// `controls` says. The runs between the characters it escapes go in whole,
// so that a writer of millions of values makes no string per value.
void AppendXmlEscaped(QString& out, QStringView text,
                      XmlControlCharacters controls = XmlControlCharacters::Kept);
// The text escaped so, its control characters kept.
QString XmlEscape(const QString& text);

// The document that a reader parses: the inside of a "SOAP:Body" element
// when the text carries one, and without the leading XML declaration (the
// parser is told the encoding itself).
QString XmlPrepareDocument(QString text);
