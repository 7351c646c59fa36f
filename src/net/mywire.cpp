/*
 * Sends one request per connection through CHttpRequest and reads its reply in chunks of at most
 * m_bufferSize bytes. OpenConnection shapes the request with ShapeWireRequest, sends it over FTP
 * or over HTTP (asking for proxy credentials and retrying on a 407), and leaves the connection
 * open. GetStream then feeds the chunks to this wire's expat parser, or CaptureDocument collects
 * them as UTF-8 text. While a request waits or a reply is read, messages are pumped at most once
 * per kPumpInterval, and the cancel flag, the aborted thread and the caller's stop check are
 * consulted. Errors go to m_errorText, which a failed open keeps past its own closing.
 */
#include "net/mywire.h"

#include "framework/klog.h"
#include "resources/strings.h"
#include "settings/datetimeformat.h"
#include "settings/urltext.h"

#include <QStringDecoder>

namespace {

// A query longer than this travels as the body of a POST.
constexpr qsizetype kLongestGetQuery = 1999;
// The POST body is logged up to this many characters, followed by an ellipsis when it is longer.
constexpr qsizetype kLoggedBodyLength = 200;
// Bytes each read takes while draining the unread body of a 407 reply, before the request is sent
// again.
constexpr qint64 kDrainChunk = 50;
constexpr auto kPumpInterval = std::chrono::seconds(1);
constexpr unsigned kUserAgentString = 57344;
constexpr unsigned kNameNotResolvedString = 103;
// A transport error's text is cut to this many characters.
constexpr int kLongestTransportError = 1024;

// A query holding this action is sent as a POST body however short it is, and a body holding it is
// left out of the URL trail.
const QString& cancelAction() {
    static const QString action = QStringLiteral("Action=CancelRequest");
    return action;
}

// What a browser sends; the web translation pages expect it.
constexpr const char16_t* kBrowserHeaders[] = {
    u"User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 1.0.3705)",
    (u"Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
     u"application/vnd.ms-powerpoint, application/vnd.ms-excel, application/msword, */*"),
    u"Accept-Language: ru",
    u"Content-Type: application/x-www-form-urlencoded",
    u"Accept-Encoding: gzip, deflate",
};

}  // namespace

// A non-empty postData always makes a POST to the URL as given. Otherwise the query after the
// first '?' moves into a POST body when it is longer than kLongestGetQuery or carries the cancel
// action. A 2500-character query goes as the body of a POST to the URL without it, while one of
// exactly 1999 characters stays a GET. A URL without '?' is a GET.
WireRequestShape ShapeWireRequest(const HttpUrl& url, const QString& postData) {
    if (!postData.isEmpty()) {
        return {url, postData, true};
    }
    const qsizetype mark = url.Text().indexOf(u'?');
    if (mark >= 0) {
        const QString query = url.Text().mid(mark + 1);
        if (query.size() > kLongestGetQuery || query.contains(cancelAction())) {
            return {url.WithoutQuery(), query, true};
        }
    }
    return {url, {}, false};
}

QString NetUserAgent() {
    return LoadResourceString(kUserAgentString);
}

// Every World View server entry is a wire, and most never send a request:
// the parser and the read buffer are made when first needed.
CMyWire::CMyWire() : CWireXmlReader(u"CMyWire"), CExpatImpl<CMyWire>(ParserTiming::OnFirstChunk) {}

CMyWire::~CMyWire() {
    CloseConnection();
}

void CMyWire::SetBufferSize(int size) {
    m_bufferSize = std::clamp(size, 1, kBufferSize);
}

bool CMyWire::CheckFullURL(const QString& url) {
    if (IsURL(url)) {
        return true;
    }
    m_errorText = kFormat(u"BUG(CMyWire): invalid FullURL: %s", url);
    return false;
}

void CMyWire::pumpMessages() {
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastPump >= kPumpInterval) {
        m_lastPump = now;
        WireServices().PumpMessages();
    }
}

// The reply stops for any of three things: the global cancel flag, an aborted thread, or the
// caller's stop check when one is set.
bool CMyWire::keepReading() const {
    return WireServices().CancelFlag() == 0 && !WireServices().IsAbortedThread() &&
           !(m_stopCheck && m_stopCheck());
}

void CMyWire::prepareRequest(const HttpUrl& url, const QString& user, const QString& password) {
    // A new request for every send. The session's proxy credentials from an earlier 407 are
    // applied to it again.
    m_request = std::make_unique<CHttpRequest>();
    m_request->SetUrl(url);
    m_request->SetCredentials(user, password);
    m_request->SetProxyCredentials(m_proxyUser, m_proxyPassword);
    // While the request waits, the UI stays responsive; only the reads of a
    // reply stop for the cancel flag, so a cancel request still goes out.
    m_request->SetWaitHook([this] {
        pumpMessages();
        return m_reading ? keepReading()
                         : !WireServices().IsAbortedThread() && !(m_stopCheck && m_stopCheck());
    });
}

// A name that did not resolve gets the resource's message; any other error gets its own text, cut
// to kLongestTransportError characters. Only a failed name lookup or a failed transfer counts as
// the server being unreachable.
void CMyWire::takeTransportError() {
    const HttpError error = m_request->Error();
    m_errorText = error == HttpError::NameNotResolved
                      ? LoadResourceString(kNameNotResolvedString)
                      : m_request->ErrorText().left(kLongestTransportError);
    m_serverUnreachable = error == HttpError::NameNotResolved || error == HttpError::Transfer;
}

// Drains the 407 reply's unread body in kDrainChunk reads before the request is sent again.
// Credentials the user gives stay in the wire for the session, so every later request carries them
// until CloseSession. Answers false when the user declines.
bool CMyWire::askProxyCredentials() {
    kDebugLog(u"CMyWire::OpenConnection(): flushing unread data...");
    char scrap[kDrainChunk];
    qint64 count = 0;
    while ((count = m_request->Read(scrap, kDrainChunk)) > 0) {
        kDebugLog(u"-- got %d bytes", static_cast<int>(count));
    }
    QString user;
    QString password;
    if (!WireServices().AskProxyCredentials(m_request->Proxy(), user, password)) {
        kDebugLog(u"CMyWire::OpenConnection(): USER CANCELLED: let HTTP-407 fail the QVX login.");
        return false;
    }
    kDebugLog(u"CMyWire::OpenConnection(): force RETRY of the request...");
    m_proxyUser = user;
    m_proxyPassword = password;
    m_request->SetProxyCredentials(user, password);
    return true;
}

// Sends until a reply other than a 407 comes back. Any 2xx opens the connection, and any other
// status fails with the text HTTP-<status>. A 407 asks for proxy credentials and loops for as many
// rounds as the user keeps answering. status holds the last status received.
CMyWire::Outcome CMyWire::sendHttp(const WireRequestShape& shape, const QString& user,
                                   const QString& password, bool browserHeaders, int& status) {
    const HttpUrlParts& parts = shape.url.Parts();
    kDebugLog(u"Wire: HTTP Connecting to: %s on port %d as '%s'\n", parts.server, parts.port, user);
    prepareRequest(shape.url, user, password);
    m_request->SetMethod(shape.post ? HttpMethod::Post : HttpMethod::Get);
    // For a GET the body is empty, so only a POST carries bytes, encoded as UTF-8.
    m_request->SetBody(shape.body.toUtf8());
    m_request->SetUserAgent(NetUserAgent());
    if (browserHeaders) {
        for (const char16_t* header : kBrowserHeaders) {
            m_request->AddHeader(QString::fromUtf16(header));
        }
    }
    for (;;) {
        if (!m_request->Send()) {
            takeTransportError();
            return Outcome::Failed;
        }
        status = m_request->StatusCode();
        m_rawHeaders = m_request->RawHeaders();
        kDebugLog(u"CMyWire::OpenConnection(): got HTTP-%u:\n%s\n", status, m_rawHeaders);
        if (status >= 200 && status <= 299) {
            return Outcome::Open;
        }
        if (status != 407) {
            m_errorText = kFormat(u"HTTP-%u", status);
            kDebugLog(u"Wire: %s\n", m_errorText);
            return Outcome::Failed;
        }
        // Kept when the user declines, so the failure reads HTTP-407 rather than an unknown error.
        if (m_errorText.isEmpty()) {
            m_errorText = QStringLiteral("HTTP-407");
        }
        if (!askProxyCredentials()) {
            return Outcome::Failed;
        }
    }
}

// An FTP request gets no status check and no proxy round: a send that succeeds counts as status
// 200.
CMyWire::Outcome CMyWire::sendFtp(const HttpUrl& url, const QString& user, const QString& password,
                                  int& status) {
    const HttpUrlParts& parts = url.Parts();
    kDebugLog(u"Wire: FTP Connecting to: %s on port %d as '%s'\n", parts.server, parts.port, user);
    prepareRequest(url, user, password);
    if (!m_request->Send()) {
        takeTransportError();
        return Outcome::Failed;
    }
    status = 200;
    return Outcome::Open;
}

// Each call starts from a closed connection. On success m_serviceType is set, so IsConnected holds
// until CloseConnection.
bool CMyWire::OpenConnection(const QString& url, const QString& user, const QString& password,
                             const QString& postData, bool browserHeaders) {
    CloseConnection();
    if (!CheckFullURL(url)) {
        kDebugLog(u"Wire: %s\n", m_errorText);
        return false;
    }
    const WireRequestShape shape = ShapeWireRequest(HttpUrl(url), postData);
    // A GET has an empty body, so every GET URL is recorded; only a POST whose body carries the
    // cancel action is left out.
    if (!shape.body.contains(cancelAction())) {
        WireServices().RecordUrlTrail(shape.post ? QStringLiteral("[PostData] ") + shape.body
                                                 : shape.url.Text());
    }

    m_errorText.clear();
    m_serverUnreachable = false;
    int status = 0;
    Outcome outcome = Outcome::Failed;
    // An invalid URL fails before anything is sent and leaves m_serviceType unset, so the wire
    // stays unconnected.
    if (!shape.url.IsValid()) {
        m_errorText = kFormat(u"Invalid URL: %s", shape.url.Text());
    } else {
        m_serviceType = shape.url.Parts().service;
        kDebugLog(u"MyWire: %s\n", shape.url.Text());
        if (shape.post) {
            kDebugLog(u"[PostData] %.200s%s\n", shape.body,
                      shape.body.size() > kLoggedBodyLength ? u"..." : u"");
        }
        outcome = m_serviceType == kHttpServiceFtp
                      ? sendFtp(shape.url, user, password, status)
                      : sendHttp(shape, user, password, browserHeaders, status);
    }

    if (outcome == Outcome::Open) {
        m_errorText.clear();  // a 407 answered with new credentials is no error
        kDebugLog(u"Wire: connection open.\n");
        return true;
    }
    // Taken before closing, because CloseConnection of an open connection clears m_errorText and
    // m_httpStatus; both are set again after it.
    const QString error =
        m_errorText.isEmpty() ? QStringLiteral("OpenConnection(): Unknown Error") : m_errorText;
    CloseConnection();
    m_errorText = error;
    m_httpStatus = status;
    kDebugLog(u"Wire: %s\n", error);
    return false;
}

// The buffer is one byte longer than kBufferSize so that readReply can end each chunk with a zero.
// A read asks for at most m_bufferSize bytes, which SetBufferSize keeps between 1 and kBufferSize.
qint64 CMyWire::readChunk() {
    if (!m_buffer) {
        m_buffer = std::make_unique<char[]>(kBufferSize + 1);
    }
    const qint64 count = m_request->Read(m_buffer.get(), m_bufferSize);
    kDebugLog(u"Wire: got %d bytes\n", static_cast<int>(count));
    pumpMessages();
    // A negative count shows the request's error text to the user unless the transfer was
    // cancelled; the caller gets the count either way.
    if (count < 0) {
        kDebugLog(u"Wire: bailing (negative nRead).\n");
        if (m_request->Error() != HttpError::Cancelled) {
            WireServices().PopupMessage(m_request->ErrorText(), kPopupError);
        }
    }
    return count;
}

// m_reading switches the wait hook to honour the cancel flag while the reply is read. The end of
// the reply (0) succeeds. A failed read, a refused chunk or a stop after any chunk fails, and
// m_reading is reset on every way out.
bool CMyWire::readReply(const std::function<bool(qint64)>& consume) {
    m_reading = true;
    bool success = true;
    for (;;) {
        const qint64 count = readChunk();
        if (count <= 0) {
            success = count == 0;
            break;
        }
        m_buffer[count] = 0;
        if (!consume(count)) {
            success = false;
            break;
        }
        pumpMessages();
        success = keepReading();
        if (!success) {
            break;
        }
    }
    m_reading = false;
    return success;
}

bool CMyWire::GetStream() {
    if (!IsConnected()) {
        kDebugLog(u"Wire: trying to get stream when NOT CONNECTED.\n");
        return false;
    }
    bool empty = true;
    const bool read = readReply([this, &empty](qint64 count) {
        empty = false;
        return ParseChunk(m_buffer.get(), static_cast<int>(count), false);
    });
    // An empty reply holds no document to finish; any other must be complete.
    return read && (empty || ParseChunk("", 0, true));
}

// The connection and the read run under the busy guard, and a raised cancel flag stops the call
// before anything is sent. On success text holds the whole reply decoded from UTF-8; on any
// failure it stays empty and m_errorText says why.
bool CMyWire::CaptureDocument(const QString& url, const QString& user, const QString& password,
                              QString& text, bool browserHeaders) {
    text.clear();
    if (!CheckFullURL(url)) {
        return false;
    }
    const CWireBusy busy;
    if (WireServices().CancelFlag() != 0) {
        return false;
    }
    if (!OpenConnection(url, user, password, {}, browserHeaders)) {
        kDebugLog(u"CMyWire::OpenConnection(): FAILED");
        return false;
    }
    QByteArray captured;
    bool tooLong = false;
    const bool success = readReply([this, &captured, &tooLong](qint64 count) {
        // Checked before the bytes are kept: an endless reply must not grow
        // the program until it is killed.
        tooLong = count > m_captureLimit - captured.size();
        if (tooLong) {
            return false;
        }
        captured.append(m_buffer.get(), count);
        if (kDebugLevel(0) > 1) {
            kDebugLog(u"Wire: added chunk to captured document ...\n");
        }
        return true;
    });
    // Why the reply was not read whole: the limit, or the transfer's own
    // reason (a reply that broke off), which goes with the connection.
    QString failure;
    if (tooLong) {
        failure =
            kFormat(u"The reply is larger than %s: it was not read.", FormatBytes(m_captureLimit));
    } else if (!success && m_request->Error() != HttpError::Cancelled) {
        failure = m_request->ErrorText();
    }
    // Drops the request, so its error text has to be taken before this. Closing also clears
    // m_errorText, so the failure is set after it.
    CloseConnection();
    if (!success) {
        m_errorText = failure;
        kDebugLog(u"Wire: %s\n", m_errorText);
        return false;
    }
    // Invalid UTF-8 fails the whole capture instead of replacing the bad bytes, and text stays
    // empty.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(captured);
    if (decoder.hasError()) {
        m_errorText = kFormat(u"MultiByteToWideChar() failed: %s",
                              QStringLiteral("the reply is not valid UTF-8"));
        return false;
    }
    text = std::move(decoded);
    return true;
}

// force lets a request through a raised cancel flag. A synchronous request opens, parses and
// closes here, and the parser exists only around GetStream. Every other kind goes to the async
// dispatcher under this wire's requester id and always answers false.
bool CMyWire::GetData(int kind, const QString& url, const QString& user, const QString& password,
                      const QString& postData, bool force) {
    if (!CheckFullURL(url)) {
        return false;
    }
    if (WireServices().CancelFlag() != 0 && !force) {
        return false;
    }
    if (kind == kSynchronous) {
        if (!OpenConnection(url, user, password, postData, false) || !IsConnected()) {
            return false;
        }
        Create();
        const bool streamed = GetStream();
        Destroy();
        CloseConnection();
        return streamed;
    }
    kDebugLog(u"Closing client pipe before GetData()...");
    WireServices().StartAsyncRequest(kind, m_requesterId, url, user, password);
    return false;
}

// Always answers 1. An unconnected wire only drops its request and keeps its error text, status
// and headers, so the outcome of a failed open survives later closes. A connected wire also resets
// those and its buffer size.
int CMyWire::CloseConnection() {
    if (!IsConnected()) {
        m_request.reset();
        return 1;
    }
    kDebugLog(u"Wire: closing connection...\n");
    m_request.reset();
    m_serviceType = kHttpServiceNone;
    m_httpStatus = 0;
    m_bufferSize = kBufferSize;
    m_rawHeaders.clear();
    m_errorText.clear();
    return 1;
}

// With the credentials cleared, the next 407 asks the user again.
void CMyWire::CloseSession() {
    CloseConnection();
    m_proxyUser.clear();
    m_proxyPassword.clear();
}

// An exception element shows its class and message in an error box and is consumed here. Every
// other element goes on to the base reader.
int CMyWire::XMLHandleEndTag(const QString& name, const QString& text, const KPROPS& attributes,
                             const QString& parent, const XmlElementStack& stack) {
    if (name == u"exception") {
        WireServices().PopupMessage(kFormat(u"%s: %s", attributes.GetValue(QStringLiteral("class")),
                                            attributes.GetValue(QStringLiteral("message"))),
                                    kPopupError);
        return 1;
    }
    return CWireXmlReader::XMLHandleEndTag(name, text, attributes, parent, stack);
}
