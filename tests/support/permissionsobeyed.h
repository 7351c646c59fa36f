#pragma once

// While it lives, the thread that made it meets the permissions of files
// and folders as any user does, root too: the capabilities that let root
// pass them leave the thread's effective set, and come back when the object
// goes. Capabilities belong to each thread, so the program's other threads
// keep theirs. A thread without them changes nothing.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class PermissionsObeyed {
public:
    PermissionsObeyed() {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) {
            return;
        }
        __user_cap_data_struct obeying[kWords] = {m_saved[0], m_saved[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
            obeying[capability / 32].effective &= ~(1U << (capability % 32));
        }
        m_dropped = ::syscall(SYS_capset, &m_header, obeying) == 0;
    }
    ~PermissionsObeyed() {
        if (m_dropped) {
            ::syscall(SYS_capset, &m_header, m_saved);
        }
    }
    PermissionsObeyed(const PermissionsObeyed&) = delete;
    PermissionsObeyed& operator=(const PermissionsObeyed&) = delete;

private:
    static constexpr int kWords = 2;
    // Process id 0: the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[kWords]{};
    bool m_dropped = false;
};
