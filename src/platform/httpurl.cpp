#include "platform/httpurl.h"

#include "framework/kformat.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <utility>

namespace {

bool isValidUrlCharacter(unsigned char byte) {
    if (byte <= 0x20 || byte >= 0x7F) {
        return false;
    }
    switch (byte) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            return false;
        default:
            return true;
    }
}

struct UrlHandleFree {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

struct CurlTextFree {
    void operator()(char* text) const { curl_free(text); }
};

QString urlPart(CURLU* handle, CURLUPart part, unsigned int flags = 0) {
    char* raw = nullptr;
    if (curl_url_get(handle, part, &raw, flags) != CURLUE_OK) {
        return {};
    }
    const std::unique_ptr<char, CurlTextFree> text(raw);
    return QString::fromUtf8(text.get());
}

HttpService serviceOfScheme(const QString& scheme) {
    for (const HttpService service : {kHttpServiceHttp, kHttpServiceHttps, kHttpServiceFtp}) {
        if (HttpSchemeName(service) == scheme) {
            return service;
        }
    }
    return kHttpServiceNone;
}

// The parts of an http:, https: or ftp: URL already encoded; none when it
// does not split or names no usable host.
std::optional<HttpUrlParts> splitUrl(const QByteArray& encoded) {
    const std::unique_ptr<CURLU, UrlHandleFree> handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, encoded.constData(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    HttpUrlParts parts;
    parts.service = serviceOfScheme(urlPart(handle.get(), CURLUPART_SCHEME));
    parts.server = urlPart(handle.get(), CURLUPART_HOST);
    // The host name comes back with its %XX escapes decoded; one that still
    // holds a "%" (from "%%" or "%25") names no host and would decode again,
    // to another server, once written back into a URL.
    if (parts.service == kHttpServiceNone || parts.server.isEmpty() ||
        parts.server.contains(u'%')) {
        return std::nullopt;
    }
    parts.port = urlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).toInt();
    parts.objectPath = urlPart(handle.get(), CURLUPART_PATH);
    const QString query = urlPart(handle.get(), CURLUPART_QUERY);
    if (!query.isEmpty()) {
        parts.objectPath += u'?' + query;
    }
    return parts;
}

QString textOfParts(const HttpUrlParts& parts) {
    return kFormat(u"%s://%s:%d%s", HttpSchemeName(parts.service), parts.server, parts.port,
                   parts.objectPath);
}

void cutAtQuery(QString& text) {
    const qsizetype mark = text.indexOf(u'?');
    if (mark >= 0) {
        text.truncate(mark);
    }
}

}  // namespace

QByteArray HttpEncodeUrl(const QString& url) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = url.toUtf8();
    QByteArray encoded;
    encoded.reserve(bytes.size());
    for (const char character : bytes) {
        const auto byte = static_cast<unsigned char>(character);
        if (isValidUrlCharacter(byte)) {
            encoded.append(character);
        } else {
            encoded.append('%').append(hex[byte >> 4]).append(hex[byte & 0x0F]);
        }
    }
    return encoded;
}

QString HttpSchemeName(HttpService service) {
    switch (service) {
        case kHttpServiceHttp:
            return QStringLiteral("http");
        case kHttpServiceHttps:
            return QStringLiteral("https");
        case kHttpServiceFtp:
            return QStringLiteral("ftp");
        case kHttpServiceNone:
            break;
    }
    return {};
}

HttpUrl::HttpUrl(QString text) : m_text(std::move(text)) {
    // A host written with %XX escapes is read as a name first and decoded
    // after: "%34" gives "4", which written back reads as the number
    // 0.0.0.4. The parts are those that the URL written from them splits
    // to, so that every request made from them reaches the same server;
    // parts that do not settle name no server.
    std::optional<HttpUrlParts> parts = splitUrl(HttpEncodeUrl(m_text));
    for (int round = 0; parts && round < 2; ++round) {
        std::optional<HttpUrlParts> again = splitUrl(HttpEncodeUrl(textOfParts(*parts)));
        if (again == parts) {
            m_parts = std::move(*parts);
            return;
        }
        parts = std::move(again);
    }
}

HttpUrl::HttpUrl(HttpUrlParts parts) {
    if (parts.service == kHttpServiceNone || parts.server.isEmpty()) {
        return;
    }
    m_text = textOfParts(parts);
    m_parts = std::move(parts);
}

HttpUrl HttpUrl::WithoutQuery() const {
    HttpUrl cut = *this;
    cutAtQuery(cut.m_text);
    cutAtQuery(cut.m_parts.objectPath);
    return cut;
}
