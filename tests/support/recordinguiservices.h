/*
 * Builds real bridge, popup, timer, image-list and command-id objects owned by the test's services
 * object, and answers the busy and worker questions from plain fields.
 */
#pragma once

#include "tree/imagelists.h"
#include "ui/menucommandids.h"
#include "ui/popupmessages.h"
#include "ui/timerlist.h"
#include "ui/uibridge.h"
#include "ui/uiservices.h"

#include <QString>

#include <vector>

// The program's UI services while a test runs: boxes and status texts are
// recorded instead of shown, the busy counter counted. Installs itself for its
// lifetime.
class RecordingUiServices : public CUiServices {
public:
    struct Popup {
        QString text;
        int type = 0;
    };

    RecordingUiServices() {
        // Every box answers kAnswerOk at once, so code waiting on a box carries on without a
        // window.
        m_popups.SetPresenter([this](QWidget*, const QString&, const QString& text, int type) {
            popups.push_back({text, type});
            return kAnswerOk;
        });
        // The destructor installs nullptr, not whatever services were installed before this
        // object.
        SetUiServices(this);
    }
    ~RecordingUiServices() override { SetUiServices(nullptr); }

    CUiBridge& Bridge() override { return m_bridge; }
    CPopupMessages& Popups() override { return m_popups; }
    void SetStatusText(const QString& text, int) override { statusTexts.push_back(text); }
    // busy holds the nesting depth, and the new depth is returned, e.g. 1 after the first
    // BeginBusy.
    int BeginBusy() override { return ++busy; }
    int EndBusy() override { return --busy; }
    CTimerList& Timers() override { return m_timers; }
    CImageLists& ImageLists() override { return m_images; }
    CMenuCommandIds& MenuCommandIds() override { return m_commandIds; }
    bool IsAbortingWorker() const override { return false; }

    std::vector<Popup> popups;
    std::vector<QString> statusTexts;
    int busy = 0;

private:
    CUiBridge m_bridge;
    // m_bridge is declared before m_popups, so the bridge already exists when the popups take
    // their reference to it.
    CPopupMessages m_popups{m_bridge,
                            {.suppressed = [] { return false; },
                             .owner = []() -> QWidget* { return nullptr; },
                             .countError = [] {},
                             .cancelProgress = [] {}}};
    CTimerList m_timers;
    CImageLists m_images;
    CMenuCommandIds m_commandIds;
};
