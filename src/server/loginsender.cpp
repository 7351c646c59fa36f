/*
 * Runs each login on a worker pool thread and queues its result back to the owner's thread through
 * m_results, so finished runs there.
 */
#include "server/loginsender.h"

#include <utility>

CLoginSender::CLoginSender(int mostAtOnce) : m_threads("login", mostAtOnce) {}

void CLoginSender::Send(const CLoginRequest& request, Finished finished) {
    auto login = [this, request, finished](const std::stop_token& stop) {
        const CLoginResult result =
            CMySystem::SendLogin(request, [stop] { return stop.stop_requested(); });
        // A login stopped with its sender has no one to hand its result to.
        if (!stop.stop_requested()) {
            m_results.Queue([finished, result] { finished(result); });
        }
    };
    // When the pool starts no thread, finished still runs, in a later turn, with a failed result.
    if (!m_threads.Run(std::move(login))) {
        CLoginResult failed;
        failed.errorText = QStringLiteral("No thread could be started for the login");
        m_results.Queue([finished = std::move(finished), failed] { finished(failed); });
    }
}
