#include "net/netuibridge.h"

#include "framework/klog.h"
#include "ui/threadcallqueue.h"

std::shared_ptr<void> CNetRequestTicket::ReplyOnItsWay() const {
    if (onTheirWay == nullptr) {
        return nullptr;
    }
    ++*onTheirWay;
    return {nullptr, [count = onTheirWay](void*) { --*count; }};
}

CNetUiBridge::CNetUiBridge() : m_state(std::make_shared<State>()) {}

void CNetUiBridge::SetCallQueue(CThreadCallQueue* calls) {
    const std::lock_guard lock(m_state->mutex);
    m_state->calls = calls;
}

void CNetUiBridge::SetReceiver(INetUiReceiver* receiver) {
    const std::lock_guard lock(m_state->mutex);
    m_state->receiver = receiver;
}

void CNetUiBridge::SetLogout(INetLogout* logout) {
    const std::lock_guard lock(m_state->mutex);
    m_state->logout = logout;
}

// Queues the call to the UI thread, where it goes to whoever the member
// names then.
template <class Target>
void CNetUiBridge::postTo(Target* State::*target, const QString& what,
                          std::function<void(Target&)> call) {
    // Queued under the lock: once SetCallQueue has returned, nothing reaches
    // the queue it replaced, which the UI thread may then delete. Queuing
    // never calls back into the bridge.
    const std::lock_guard lock(m_state->mutex);
    if (m_state->calls == nullptr) {
        kWarningLog(u"No UI thread takes %s: dropped", what);
        return;
    }
    m_state->calls->Queue([state = m_state, target, what, call = std::move(call)] {
        Target* taker = nullptr;
        {
            const std::lock_guard lock(state->mutex);
            taker = (*state).*target;
        }
        if (taker == nullptr) {
            kWarningLog(u"No receiver takes %s: dropped", what);
            return;
        }
        call(*taker);
    });
}

void CNetUiBridge::PostGridDataReady(quint16 requesterId, CNamedPipe clientEnd,
                                     CNetRequestTicket ticket) {
    postDataReady(&INetUiReceiver::OnGridDataReady,
                  kFormat(u"the grid data of requester %u", requesterId), requesterId,
                  std::move(clientEnd), std::move(ticket));
}

void CNetUiBridge::PostTreeDataReady(quint16 requesterId, CNamedPipe clientEnd,
                                     CNetRequestTicket ticket) {
    postDataReady(&INetUiReceiver::OnTreeDataReady,
                  kFormat(u"the tree data of requester %u", requesterId), requesterId,
                  std::move(clientEnd), std::move(ticket));
}

void CNetUiBridge::postDataReady(void (INetUiReceiver::*dataReady)(quint16, CNamedPipe),
                                 const QString& what, quint16 requesterId, CNamedPipe clientEnd,
                                 CNetRequestTicket ticket) {
    // The queued call must be copyable; the pipe end travels behind a pointer.
    auto end = std::make_shared<CNamedPipe>(std::move(clientEnd));
    // Its request runs until the call has run or was dropped: a reply that
    // came whole while the window was busy waits for it.
    postTo<INetUiReceiver>(
        &State::receiver, what,
        [dataReady, what, requesterId, end, ticket,
         onItsWay = ticket.ReplyOnItsWay()](INetUiReceiver& receiver) {
            if (!ticket.IsCurrent()) {
                kDebugLog(u"%s, of a request since replaced or cancelled: dropped\n", what);
                return;
            }
            (receiver.*dataReady)(requesterId, std::move(*end));
        });
}

void CNetUiBridge::PostStatusText(const QString& text) {
    postTo<INetUiReceiver>(&State::receiver, kFormat(u"the status text \"%s\"", text),
                           [text](INetUiReceiver& receiver) { receiver.OnStatusText(text); });
}

void CNetUiBridge::PostErrorBox(const QString& text, const QString& caption) {
    postTo<INetUiReceiver>(
        &State::receiver, kFormat(u"the box \"%s\"", text),
        [text, caption](INetUiReceiver& receiver) { receiver.OnErrorBox(text, caption); });
}

void CNetUiBridge::PostUnauthorized(const CNetServerKey& server) {
    postTo<INetLogout>(&State::logout, kFormat(u"the logout of %s", server.ToString()),
                       [server](INetLogout& logout) { logout.LogoutUnauthorized(server); });
}
