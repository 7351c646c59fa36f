#pragma once

// Clicks, with the real pointer, the Cancel button of a grid print job's
// window once the window shows a label that matches (and the moment has
// come, when a test names one), and keeps the label shown then and the page
// the job was at; and the page it was at when the Cancel reached it, which
// on a busy machine may come pages after the click was sent.

#include "support/xinput.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

class PrintCancelClick {
public:
    PrintCancelClick(const QRegularExpression& label, std::function<int()> pageNow,
                     std::function<bool()> moment = {})
        : m_label(label), m_pageNow(std::move(pageNow)), m_moment(std::move(moment)) {
        m_watch.setInterval(20);
        QObject::connect(&m_watch, &QTimer::timeout, [this] { clickWhenShown(); });
        m_watch.start();
    }

    bool clicked = false;
    QString shown;
    int pageAtTheClick = -1;
    int pageAtTheCancel = -1;
    // The window clicked, while it lasts.
    QPointer<QProgressDialog> dialog;

private:
    void clickWhenShown() {
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (clicked || progress == nullptr || !progress->isVisible() ||
            !m_label.match(progress->labelText()).hasMatch() || (m_moment && !m_moment())) {
            return;
        }
        shown = progress->labelText();
        pageAtTheClick = m_pageNow();
        const QPushButton* cancel = progress->findChild<QPushButton*>();
        if (cancel == nullptr) {
            ADD_FAILURE() << "the job's window has no Cancel button";
            return;
        }
        dialog = progress;
        QObject::connect(progress, &QProgressDialog::canceled, progress,
                         [this] { pageAtTheCancel = m_pageNow(); });
        clicked = clickAt(cancel->mapToGlobal(cancel->rect().center()));
    }

    QRegularExpression m_label;
    std::function<int()> m_pageNow;
    std::function<bool()> m_moment;
    QTimer m_watch;
};
