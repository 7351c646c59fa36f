/*
 * Builds the XML bodies of the fake server's login answers and scripts them under
 * FakeVelnixServer::kServicesPath, keyed by the "Action=..." prefix of the query or POST body.
 * Xml() writes each set fact in a fixed order inside one "cmi" element, with extraXml in front,
 * and the scripting helpers hand the finished replies to FakeVelnixServer::Script, so later calls
 * for the same action queue further replies. RequestsOf reads the server's request log back with
 * the same prefix rule.
 */
#include "support/fakeloginreplies.h"

namespace {

// The text goes in unescaped, which is what lets the tree and the other sections carry inner XML;
// a set but empty value still yields an empty element.
void addElement(QByteArray& xml, const char* name, const std::optional<QByteArray>& text) {
    if (text) {
        // For example "poller-count" with "2" appends "<poller-count>2</poller-count>" and a
        // newline.
        xml += '<' + QByteArray(name) + '>' + *text + "</" + QByteArray(name) + ">\n";
    }
}

}  // namespace

QByteArray FakeLoginReply::Xml() const {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cmi>\n";
    xml += extraXml;
    addElement(xml, "message", message);
    addElement(xml, "cmi-version", cmiVersion);
    addElement(xml, "server-type", serverType);
    addElement(xml, "server-version", serverVersion);
    addElement(xml, "server-info", serverInfo);
    addElement(xml, "server-status", serverStatus);
    addElement(xml, "poller-count", pollerCount);
    addElement(xml, "server-message", serverMessage);
    addElement(xml, "server-options", serverOptions);
    addElement(xml, "server-help-url", helpUrl);
    addElement(xml, "server-help-voice-url", voiceHelpUrl);
    // The four sections are plain arrays that convert to a set optional, so their elements are
    // always written, empty ones included.
    addElement(xml, "tree", tree);
    addElement(xml, "context-menus", contextMenus);
    addElement(xml, "drag-info-list", dragInfoList);
    addElement(xml, "additional_filter", additionalFilter);
    return xml + "</cmi>\n";
}

// "Home" comes first because the server's entry takes the tree's first item for itself.
QByteArray FakeLoginReply::ServerTree(const QByteArray& items) {
    return "<item label='Home'/>" + items;
}

namespace fakelogin {

void ScriptLogin(FakeVelnixServer& server, const FakeLoginReply& reply) {
    // Script appends, so a second ScriptLogin queues a reply that the second and all later logins
    // get.
    server.Script(FakeVelnixServer::kServicesPath, kLoginQuery,
                  FakeVelnixServer::Reply::Xml(reply.Xml()));
}

void ScriptLoginStatus(FakeVelnixServer& server, int status) {
    FakeVelnixServer::Reply reply;
    reply.status = status;
    reply.body = "<html><body>refused</body></html>";
    reply.header("Content-Type", "text/html");
    // Only 401 carries the Basic challenge; other statuses send just the HTML page.
    if (status == 401) {
        reply.header("WWW-Authenticate", "Basic realm=\"Velnix\"");
    }
    server.Script(FakeVelnixServer::kServicesPath, kLoginQuery, reply);
}

void ScriptCmiLogAndCancel(FakeVelnixServer& server) {
    const auto empty = FakeVelnixServer::Reply::Xml("<cmi/>");
    server.Script(FakeVelnixServer::kServicesPath, kCmiLogQuery, empty);
    server.Script(FakeVelnixServer::kServicesPath, kCancelQuery, empty);
}

void ScriptLoggingIn(FakeVelnixServer& server, const FakeLoginReply& reply) {
    ScriptCmiLogAndCancel(server);
    ScriptLogin(server, reply);
}

std::vector<FakeVelnixServer::Request> RequestsOf(const FakeVelnixServer& server,
                                                  const QByteArray& action) {
    std::vector<FakeVelnixServer::Request> found;
    for (const FakeVelnixServer::Request& request : server.Requests()) {
        // The body stands in whenever the query is empty, whatever the method, and the match is by
        // prefix, so "Action=Login" also picks up any action whose name begins with it.
        const QByteArray& text = request.query.isEmpty() ? request.body : request.query;
        if (text.startsWith(action)) {
            found.push_back(request);
        }
    }
    return found;
}

}  // namespace fakelogin
