#pragma once

// The status bar's four panes, addressed by their indicator ids: 0 the
// message pane that stretches, then the user@server, row counter and
// progress panes, each as wide as its width text in the string table or
// its own text, whichever is wider. The
// message pane shows the program's own text, or the prompt of the menu item
// or button under the pointer while it is highlighted.

#include <QStatusBar>

#include <array>

class QLabel;
class QProgressBar;

class CStatusBar : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int kMessagePane = 0;
    static constexpr int kUserPane = 32834;
    static constexpr int kRowCounterPane = 32811;
    static constexpr int kProgressPane = 32812;
    static constexpr std::array<int, 4> kIndicators{kMessagePane, kUserPane, kRowCounterPane,
                                                    kProgressPane};

    explicit CStatusBar(QWidget* parent = nullptr);

    // The pane number (0 to 3) of an indicator id, -1 for another id.
    static int PaneOfIndicator(int indicatorId);

    // False for an unknown pane number.
    bool SetPaneText(int pane, const QString& text);
    // The text a pane shows now, a prompt included.
    QString PaneText(int pane) const;
    // What a stopped or failed piece of work left in the message pane: it
    // stays when the busy time ends, until the next text.
    void ShowOutcome(const QString& text);
    // The end of the busy time empties the message pane, but for an outcome.
    void ClearBusyText();
    // A prompt in the message pane over its own text, until EndPrompt.
    void ShowPrompt(const QString& prompt);
    void EndPrompt();
    QLabel* Pane(int pane) const;

    // The progress control inside the progress pane while a server job runs;
    // null when none is shown.
    QProgressBar* ShowProgressControl();
    void HideProgressControl();
    QProgressBar* ProgressControl() const { return m_progress; }

private:
    static void fitPane(QLabel& label, int width);

    std::array<QLabel*, 4> m_panes{};
    // The width each pane's width text gives it.
    std::array<int, 4> m_widths{};
    // The message pane's own text, shown again when a prompt ends.
    QString m_messageText;
    bool m_messageIsOutcome = false;
    QProgressBar* m_progress = nullptr;
};
