#pragma once

// Probes for what is freed inside a nested loop: an item that says when it
// is freed, and a box's loop run from the caller's turn.

#include <QEventLoop>
#include <QTimer>
#include <QTreeWidgetItem>

#include <functional>

// An item that says when it is freed.
class WatchedItem : public QTreeWidgetItem {
public:
    explicit WatchedItem(bool& freed) : m_freed(freed) {}
    ~WatchedItem() override { m_freed = true; }

private:
    bool& m_freed;
};

// How many passes a nested loop runs, each after a zero timer of its own:
// more than enough for a zero timer of the disposer's to come.
constexpr int kNestedLoopPasses = 50;

// Runs a nested loop, as a box does, calling `whileInside` at its end.
inline void inNestedLoop(const std::function<void()>& whileInside) {
    QEventLoop loop;
    int passes = 0;
    QTimer pass;
    pass.setInterval(0);
    QObject::connect(&pass, &QTimer::timeout, [&] {
        if (++passes == kNestedLoopPasses) {
            whileInside();
            loop.quit();
        }
    });
    pass.start();
    loop.exec();
}
