#pragma once

// The connection record of one server entry of the World View: where the
// server is, who logs in, what kind of server it said it is, and the panel of
// the first component that the server's login reply sent for the entry
// itself. A server item owns one. The full session object (login, menus, drop
// rules, requests) extends this record and replaces Clone and FetchDocument.

#include "framework/guardedptr.h"
#include "framework/kprops.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <memory>
#include <utility>
#include <vector>

class CContextMenu;
class CMyDropInfoList;
class CMyTree;
class QTreeWidgetItem;

// The panel that a server's first component describes; it is shown for the
// server entry instead of becoming a child item.
struct ServerEntryPanel {
    int ImageIdx = 0;
    quint64 PanelParts = 0;
    int PanelDialog = 0;
    QString TreeURL;
    int RefreshSecs = 0;
    KPROPS Parts{100, 10};

    void CopyFrom(const ServerEntryPanel& other);
};

// Guarded: what keeps a connection across an event loop holds a
// CGuardedPtr, which reads null once the server entry went.
class CServerConnection : public CGuardedObject {
public:
    static constexpr int kDefaultWebPort = 80;
    static constexpr QStringView kDefaultProtocol = u"http";
    // The type of a server entry that has never logged in.
    static constexpr char16_t kServerTypeUnknown = u'.';

    CServerConnection() = default;
    virtual ~CServerConnection();
    CServerConnection(const CServerConnection&) = delete;
    CServerConnection& operator=(const CServerConnection&) = delete;

    // A copy of the settings (not of a login's state); the session object
    // returns a copy of its own kind.
    virtual std::unique_ptr<CServerConnection> Clone() const;

    // Fetches a URL of this server synchronously; a URL without a scheme gets
    // the base URL in front. False with `errorText` set on failure.
    virtual bool FetchDocument(const QString& url, QString& reply, QString& errorText);

    // The session's side, which the full session object fills in; a bare
    // record has no login, menus or rules.
    // The named menu of the login reply (a trailing ".menu" ignored), the
    // session's empty menu when it has none; null without a session.
    virtual CContextMenu* GetItemMenu(const QString& menuName);
    // Client-side logout; with a tree and the server's item the item is reset.
    virtual int LogoutSession(CMyTree* tree, QTreeWidgetItem* item);
    // The drag-and-drop rules of the login reply; null without a session.
    virtual const CMyDropInfoList* GetDropRulesList() const { return nullptr; }
    // What the item debugger shows of a session.
    struct SessionFacts {
        QString startURL;
        qint64 loginTime = 0;        // seconds since the epoch, 0 when not logged in
        qint64 lastRequestTime = 0;  // seconds since the epoch
        std::vector<std::pair<QString, int>> menus;  // name and number of items
    };
    virtual SessionFacts GetSessionFacts() const;

    // The URL itself when it has a scheme, else the base URL and the URL.
    QString AbsoluteURL(const QString& url) const;

    // "protocol://host" with ":port" unless the port is 80; with credentials
    // and a user name "protocol://user:password@host", the two percent-encoded.
    QString GetBaseURL(bool withCredentials) const;

    QString Host;
    QString Protocol = kDefaultProtocol.toString();
    int WebPort = kDefaultWebPort;
    QString User;
    QString Password;
    // One letter; '.' until a login names the server product, and the zero
    // character when a World View file gave none.
    QChar ServerType = QChar(kServerTypeUnknown);
    // The server wants the client's date and time with its requests.
    bool ClientDateTimeInfo = false;
    bool LoggedIn = false;
    bool LoginExpired = false;
    ServerEntryPanel Panel;

protected:
    // Copies the settings that a copy of a server entry carries.
    void CopySettingsFrom(const CServerConnection& other);
};

// Makes a fresh connection of the full session kind. The session object's
// floor provides it and the application installs it, so that every server
// entry, however it was made, can log in.
using ServerConnectionMaker = std::unique_ptr<CServerConnection> (*)();
// Installs the maker (null removes it) and returns the one it replaces.
ServerConnectionMaker SetServerConnectionMaker(ServerConnectionMaker maker);
// A fresh connection from the installed maker. Without one, a World View
// stands alone: its server entries are bare records that cannot log in.
std::unique_ptr<CServerConnection> NewServerConnection();
