#pragma once

// Logs in to every World View server whose label or host name holds a text
// (every server when it is empty), a few at a time, showing progress and
// going on past failures. Entries without a user name or password try the
// default administrator account, kept in memory for the run only.

#include "server/loginsender.h"
#include "server/mysystem.h"
#include "server/serverhandle.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>

class CMyTree;
class QTreeWidgetItem;

// The progress display of a login to all servers.
class CLoginProgress {
public:
    virtual ~CLoginProgress() = default;
    virtual void Start(const QString& title, int estimate) = 0;
    virtual void Step() = 0;
    virtual void SetActionText(const QString& text) = 0;
    virtual bool IsCancelled() = 0;
    virtual void End() = 0;
};

class CLoginAll {
public:
    static constexpr int kMostAtOnce = 4;
    // The account tried where an entry names none: memory only, never stored.
    static QString DefaultUser() { return QStringLiteral("admin"); }
    static QString DefaultPassword() { return QStringLiteral("plovern"); }

    CLoginAll(CMyTree& tree, CLoginProgress& progress);
    ~CLoginAll();
    CLoginAll(const CLoginAll&) = delete;
    CLoginAll& operator=(const CLoginAll&) = delete;

    // The matching servers in the item's subtree (null: the first root item's).
    static int CountMatchingSystems(CMyTree& tree, const QString& text, QTreeWidgetItem* item);
    // The whole run; returns when every login started has ended.
    void LoginAllMatching(const QString& text, const QString& defaultUser = DefaultUser(),
                          const QString& defaultPassword = DefaultPassword());

    // After the run: "label: error" of each failed login, and the most
    // logins that waited for their servers at once.
    const QStringList& Failures() const { return m_failures; }
    int PeakInFlight() const { return m_peakInFlight; }

private:
    // Every progress step and text, box and login may run the window's
    // events, which may delete servers or replace the World View: the run
    // keeps handles, and an entry gone meanwhile is left out.
    struct Pending {
        CServerHandle entry;
        QString label;
    };

    void handleServer(const CServerHandle& entry);
    void say(const QString& text);
    void startMore();
    void finish(const Pending& pending, const CLoginRequest& request, const CLoginResult& result);

    CMyTree& m_tree;
    CLoginProgress& m_progress;
    QString m_defaultUser;
    QString m_defaultPassword;
    std::deque<Pending> m_waiting;
    int m_inFlight = 0;
    int m_peakInFlight = 0;
    int m_attempted = 0;
    QStringList m_failures;
    // Declared last: destroyed first, it stops the logins under way before
    // what their results would reach goes.
    CLoginSender m_sender{kMostAtOnce};
};
