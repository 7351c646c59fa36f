#include "settings/urltext.h"

#include <QStringList>
#include <QUrl>

#include <array>

namespace {

constexpr QByteArrayView kUrlEscaped = " \"#%&+<>[\\]^`{|}~";

}  // namespace

bool IsURL(const QString& text) {
    static const std::array<QString, 6> kPrefixes{
        QStringLiteral("http://"), QStringLiteral("https://"),  QStringLiteral("ftp://"),
        QStringLiteral("file://"), QStringLiteral("telnet://"), QStringLiteral("javascript:")};
    for (const QString& prefix : kPrefixes) {
        if (text.startsWith(prefix)) {
            return true;
        }
    }
    return text == u"about:blank";
}

QString EscapeHashMarks(const QString& text) {
    QString escaped = text;
    return escaped.replace(u'#', QStringLiteral("%23"));
}

QString EscapeURLChars(const QString& text) {
    // A comma stays when the piece it starts holds an "@".
    const QStringList pieces = text.split(u',');
    QString escaped = PercentEncodeOnly(pieces.front(), kUrlEscaped);
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        escaped += pieces[i].contains(u'@') ? QStringLiteral(",") : QStringLiteral("%2C");
        escaped += PercentEncodeOnly(pieces[i], kUrlEscaped);
    }
    return escaped;
}

QString EscapeQueryValue(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!\"$'()*,/:;<=>?@[\\]^`{|}"));
}

QString PercentEncodeOnly(const QString& text, QByteArrayView escaped) {
    // QUrl keeps the unreserved characters and those it is told to; it is
    // told every byte but the escaped ones, and always escapes these.
    QByteArray kept;
    kept.reserve(256);
    for (int byte = 0; byte < 256; ++byte) {
        if (!escaped.contains(static_cast<char>(byte))) {
            kept += static_cast<char>(byte);
        }
    }
    return QString::fromUtf8(QUrl::toPercentEncoding(text, kept, escaped.toByteArray()));
}
