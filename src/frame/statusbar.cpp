/*
 * Builds and runs the status bar's four label panes. The message pane stretches; the three
 * indicator panes are permanent and get a fixed width taken from their width texts. The message
 * pane's own text is kept apart from what it shows, so a prompt can cover it and EndPrompt can
 * restore it. An outcome flag lets ClearBusyText spare a result that should outlast the busy time.
 */
#include "frame/statusbar.h"

#include "resources/strings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar59393"));
    // Pane numbers follow kIndicators, and kMessagePane is 0 as an indicator id too, so pane 0 is
    // the message pane.
    for (size_t pane = 0; pane < m_panes.size(); ++pane) {
        auto* label = new QLabel(this);
        label->setProperty("controlId", kIndicators[pane]);
        if (pane == 0) {
            // A minimum width of 1 lets a long message be cut instead of widening the window.
            label->setMinimumWidth(1);
            addWidget(label, 1);
        } else {
            // The width texts hold underscores and bars only; their width is
            // the pane's, whatever the font.
            const QString widthText = LoadResourceString(static_cast<unsigned>(kIndicators[pane]));
            m_widths[pane] = label->fontMetrics().horizontalAdvance(widthText);
            label->setFixedWidth(m_widths[pane]);
            label->setFrameShape(QFrame::StyledPanel);
            addPermanentWidget(label);
        }
        m_panes[pane] = label;
    }
}

int CStatusBar::PaneOfIndicator(int indicatorId) {
    for (size_t pane = 0; pane < kIndicators.size(); ++pane) {
        if (kIndicators[pane] == indicatorId) {
            return static_cast<int>(pane);
        }
    }
    return -1;
}

QLabel* CStatusBar::Pane(int pane) const {
    return pane >= 0 && pane < static_cast<int>(m_panes.size()) ? m_panes[static_cast<size_t>(pane)]
                                                                : nullptr;
}

bool CStatusBar::SetPaneText(int pane, const QString& text) {
    QLabel* label = Pane(pane);
    if (label == nullptr) {
        return false;
    }
    if (pane == kMessagePane) {
        m_messageText = text;
        // Any new message text ends an outcome; ShowOutcome sets the flag again after this call.
        m_messageIsOutcome = false;
    }
    label->setText(text);
    if (pane != kMessagePane) {
        fitPane(*label, m_widths[static_cast<size_t>(pane)]);
    }
    return true;
}

// A text wider than the pane's width text widens the pane, which keeps that
// width until it is emptied: a row counter's text grows with its digits and
// must neither show cut nor make the panes beside it jump at every tick.
void CStatusBar::fitPane(QLabel& label, int width) {
    if (label.text().isEmpty()) {
        label.setFixedWidth(width);
    } else if (label.sizeHint().width() > label.minimumWidth()) {
        label.setFixedWidth(std::max(width, label.sizeHint().width()));
    }
}

void CStatusBar::ShowOutcome(const QString& text) {
    SetPaneText(kMessagePane, text);
    m_messageIsOutcome = true;
}

void CStatusBar::ClearBusyText() {
    if (!m_messageIsOutcome) {
        SetPaneText(kMessagePane, QString());
    }
}

void CStatusBar::ShowPrompt(const QString& prompt) {
    // The label is set directly, bypassing SetPaneText, so m_messageText and the outcome flag are
    // left as they were for EndPrompt.
    Pane(kMessagePane)->setText(prompt);
}

void CStatusBar::EndPrompt() {
    Pane(kMessagePane)->setText(m_messageText);
}

QString CStatusBar::PaneText(int pane) const {
    const QLabel* label = Pane(pane);
    return label != nullptr ? label->text() : QString();
}

QProgressBar* CStatusBar::ShowProgressControl() {
    if (m_progress == nullptr) {
        // The progress pane is pane 3; a layout is given to its label so the bar fills it, less a
        // one-pixel margin.
        QLabel* pane = Pane(PaneOfIndicator(kProgressPane));
        auto* layout = pane->layout() != nullptr ? pane->layout() : new QHBoxLayout(pane);
        layout->setContentsMargins(1, 1, 1, 1);
        m_progress = new QProgressBar(pane);
        m_progress->setTextVisible(false);
        layout->addWidget(m_progress);
    }
    m_progress->show();
    return m_progress;
}

void CStatusBar::HideProgressControl() {
    // The control is destroyed, not hidden, so the next ShowProgressControl makes a new one.
    delete m_progress;
    m_progress = nullptr;
}
