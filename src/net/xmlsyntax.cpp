/*
 * Checks whether a text is well-formed XML by feeding the prepared document to an expat parser in
 * pieces. It returns expat's error text at the first piece that fails, or an empty text when every
 * piece parses.
 */
#include "net/xmlsyntax.h"

#include "net/expatimpl.h"
#include "net/xmltext.h"

#include <algorithm>
#include <memory>

namespace {

// One mebibyte per XML_Parse call keeps each length within the int that XML_Parse takes.
constexpr qsizetype kChunkBytes = 1 << 20;

}  // namespace

QString XmlSyntaxError(const QString& text) {
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
        expatdetail::CreateParser(nullptr, nullptr, nullptr, nullptr), &XML_ParserFree);
    if (parser == nullptr) {
        return QStringLiteral("expat could not create a parser");
    }
    // Without its declaration the document is read as UTF-8.
    const QByteArray bytes = XmlPrepareDocument(text).toUtf8();
    qsizetype at = 0;
    do {
        const qsizetype length = std::min(kChunkBytes, bytes.size() - at);
        // The piece that reaches the end is flagged final so that expat reports what is left open.
        // An empty text still makes one final call of length zero.
        const bool last = at + length == bytes.size();
        if (XML_Parse(parser.get(), bytes.constData() + at, static_cast<int>(length),
                      last ? 1 : 0) != XML_STATUS_OK) {
            return expatdetail::ErrorText(parser.get());
        }
        at += length;
    } while (at < bytes.size());
    return {};
}
