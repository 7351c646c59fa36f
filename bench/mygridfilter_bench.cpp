// One keystroke of the search bar's filter box over a shown data grid of
// 100,000 rows x 10 columns, against a bare case-insensitive search of the
// same texts in the same run. The keystrokes narrow ("e", then "ele"), widen
// again ("e") and clear; each hides or shows the rows that change and lays
// the grid out once. Every run checks that the grid shows, after each
// keystroke, exactly the rows the bare search kept, each of them and no
// other. Figures are medians of the runs.

#include "grid/mygrid.h"

#include "benchprocess.h"
#include "benchtools.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 10;
constexpr int kRuns = 5;

using Table = std::vector<std::vector<QString>>;

Table makeTable() {
    QRandomGenerator random(7);
    static const char* const kWords[] = {"Element", "router", "LINK", "port", "Server", "node"};
    Table table(kRows, std::vector<QString>(kColumns));
    for (auto& row : table) {
        for (QString& text : row) {
            text = QStringLiteral("%1-%2").arg(QLatin1String(kWords[random.bounded(6)]),
                                               QString::number(random.bounded(100000)));
        }
    }
    return table;
}

// Which rows of the table have a text that holds `filter`, found the
// plainest way; every row for an empty filter.
std::vector<bool> bareSearch(const Table& table, const QString& filter) {
    std::vector<bool> matched;
    matched.reserve(table.size());
    for (const auto& row : table) {
        matched.push_back(std::any_of(row.begin(), row.end(), [&](const QString& text) {
            return text.contains(filter, Qt::CaseInsensitive);
        }));
    }
    return matched;
}

// Whether the grid shows each row the bare search kept and hides every
// other; the first row that differs is reported.
bool showsExactly(const CMyGrid& grid, const std::vector<bool>& matched, const QString& filter) {
    for (int row = 1; row <= kRows; ++row) {
        const bool shown = grid.GetRowHeight(row) > 0;
        if (shown != matched[static_cast<size_t>(row - 1)]) {
            std::fprintf(stderr, "\"%s\" %s row %d\n", qPrintable(filter),
                         shown ? "shows" : "hides", row);
            return false;
        }
    }
    return true;
}

const QString kKeystrokes[] = {QStringLiteral("e"), QStringLiteral("ele"), QStringLiteral("e"),
                               QString()};

}  // namespace

int main(int argc, char** argv) {
    BenchProcess process(argc, argv);
    const Table table = makeTable();

    CMyGrid grid;
    grid.SetSavePrefsOnReset(false);
    grid.Create(QRect(0, 0, 1000, 700), nullptr, 100);
    grid.SetRowCount(kRows + 1);
    grid.SetColumnCount(kColumns);
    grid.SetFixedRowCount(1);
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            grid.SetItemText(row, col, table[static_cast<size_t>(row - 1)][col]);
        }
    }
    grid.show();

    // The rows the bare search keeps at each keystroke: what the grid must show.
    std::vector<std::vector<bool>> bareMatches;
    const double baseline = medianSeconds(kRuns, [&] {
        QElapsedTimer timer;
        timer.start();
        bareMatches.clear();
        for (const QString& text : kKeystrokes) {
            bareMatches.push_back(text.isEmpty() ? std::vector<bool>(kRows, true)
                                                 : bareSearch(table, text));
        }
        return timer.nsecsElapsed() / 1e9;
    });
    bool ok = true;
    const double filtered = medianSeconds(kRuns, [&] {
        double seconds = 0;
        for (size_t keystroke = 0; keystroke < std::size(kKeystrokes); ++keystroke) {
            QElapsedTimer timer;
            timer.start();
            grid.FilterRows(kKeystrokes[keystroke], CMyGrid::kFilterHide);
            seconds += timer.nsecsElapsed() / 1e9;
            ok = showsExactly(grid, bareMatches[keystroke], kKeystrokes[keystroke]) && ok;
        }
        return seconds;
    });

    printMachineLoad();
    std::printf(
        "filter 100,000 x 10, four keystrokes: bare search %.4f s, grid %.4f s "
        "(medians of %d)%s\n",
        baseline, filtered, kRuns, ok ? ", the rows shown checked" : ", ROWS SHOWN WRONG");
    std::printf("filter keystrokes against a bare search: %.2f (goal: <= 3)\n",
                filtered / baseline);
    return ok ? 0 : 1;
}
