#include "tree/widestlabel.h"

#include <QSet>
#include <QTreeWidget>

#include <algorithm>
#include <iterator>

namespace {

// Shown: no ancestor closed, neither it nor one of them hidden.
bool isShown(const QTreeWidgetItem* item) {
    for (; item != nullptr; item = item->parent()) {
        if (item->isHidden() || (item->parent() != nullptr && !item->parent()->isExpanded())) {
            return false;
        }
    }
    return true;
}

}  // namespace

CWidestLabel::CWidestLabel(QTreeWidget& view, Measure measure)
    : m_view(view), m_measure(std::move(measure)) {
    const QAbstractItemModel* model = view.model();
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                noteRows(parent, first, last, Reach::RowAndShownChildren);
            });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                forgetRows(parent, first, last);
            });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (topLeft.column() == 0) {
                    noteRows(topLeft.parent(), topLeft.row(), bottomRight.row(), Reach::Row);
                }
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_right = 0;
        clearPending();
    });
    connect(&view, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // A folder opened under a closed one shows nothing yet: that one,
        // once it opens, is noted with the rows it shows. A flat list of a
        // million folders opens them so, under their closed parent.
        const QTreeWidgetItem* parent = item->parent();
        if (parent == nullptr || parent->isExpanded()) {
            note({item, -1}, Reach::RowAndShownChildren);
        }
    });
}

int CWidestLabel::Right(int rows) {
    if (!m_watching) {
        m_watching = true;
        Restart();
    }
    while (rows > 0) {
        // A folder's rows come first, each with its own open folders; a row
        // noted on its own as well is measured there only.
        if (const Walked walked = nextWalked(); walked.item != nullptr) {
            if (!m_pending.isEmpty()) {
                m_pending.remove(walked.item);
            }
            measureShown(walked.item, walked.index, Reach::RowAndShownChildren);
            --rows;
            continue;
        }
        if (m_next == m_order.size()) {
            break;
        }
        const Row next = m_order[m_next++];
        // A row noted twice is measured at its first place; a removed one
        // is no longer pending.
        const auto pending = m_pending.constFind(next.item);
        if (pending != m_pending.cend()) {
            const Reach reach = pending.value();
            m_pending.erase(pending);
            rows -= measure(next, reach) ? 1 : 0;
        }
    }
    if (!HasPending()) {
        clearPending();
    }
    return m_right;
}

void CWidestLabel::Stop() {
    m_watching = false;
    clearPending();
}

CWidestLabel::Walked CWidestLabel::nextWalked() {
    while (!m_walks.empty()) {
        Walk& walk = m_walks.back();
        // A folder closed or gone meanwhile shows its rows no longer; it is
        // noted again when it opens.
        QTreeWidgetItem* folder = m_view.itemFromIndex(walk.folder);
        if (folder == nullptr || walk.next >= folder->childCount() ||
            !m_view.isExpanded(walk.folder)) {
            m_walks.pop_back();
            continue;
        }
        const int row = walk.next++;
        QTreeWidgetItem* item = folder->child(row);
        if (!item->isHidden()) {
            return {item, m_view.model()->index(row, 0, walk.folder)};
        }
    }
    return {};
}

void CWidestLabel::clearPending() {
    m_order.clear();
    m_next = 0;
    m_walks.clear();
    m_pending.clear();
}

void CWidestLabel::Restart() {
    m_right = 0;
    noteRows({}, 0, m_view.topLevelItemCount() - 1, Reach::RowAndShownChildren);
}

QTreeWidgetItem* CWidestLabel::itemOf(const QModelIndex& index) const {
    return index.isValid() ? m_view.itemFromIndex(index) : m_view.invisibleRootItem();
}

QModelIndex CWidestLabel::indexOf(const Row& row) {
    QTreeWidgetItem* parent = row.item->parent();
    const QTreeWidgetItem* level = parent != nullptr ? parent : m_view.invisibleRootItem();
    const int number = level->child(row.row) == row.item ? row.row : level->indexOfChild(row.item);
    if (parent == nullptr) {
        return m_view.model()->index(number, 0);
    }
    if (!m_parentIndex.isValid() || itemOf(m_parentIndex) != parent) {
        m_parentIndex = indexOf({parent, -1});
    }
    return m_view.model()->index(number, 0, m_parentIndex);
}

void CWidestLabel::note(const Row& row, Reach reach) {
    if (!m_watching || row.item == nullptr) {
        return;
    }
    const auto at = m_pending.find(row.item);
    if (at == m_pending.end()) {
        m_pending.insert(row.item, reach);
        m_order.push_back(row);
    } else {
        at.value() = std::max(at.value(), reach);
    }
}

// Rows under a parent not open wait for it to open, which notes it with
// the rows it shows: a large reply goes in under its closed parent.
void CWidestLabel::noteRows(const QModelIndex& parent, int first, int last, Reach reach) {
    if (!m_watching || first > last) {
        return;
    }
    QTreeWidgetItem* parentItem = itemOf(parent);
    if (parentItem == nullptr || (parent.isValid() && !m_view.isExpanded(parent))) {
        return;
    }
    for (int row = first; row <= last; ++row) {
        note({parentItem->child(row), row}, reach);
    }
}

void CWidestLabel::forgetRows(const QModelIndex& parent, int first, int last) {
    if (m_pending.isEmpty() && m_walks.empty()) {
        return;
    }
    QTreeWidgetItem* parentItem = itemOf(parent);
    if (parentItem == nullptr) {
        return;
    }
    // A folder being walked keeps its place among the rows left.
    for (Walk& walk : m_walks) {
        if (walk.folder.isValid() && walk.folder == parent && first < walk.next) {
            walk.next -= std::min(last + 1, walk.next) - first;
        }
    }
    // The rows waiting are looked at, not all below the rows going: a World
    // View of millions of rows goes whole, while a few rows wait.
    QSet<const QTreeWidgetItem*> going;
    for (int row = first; row <= last; ++row) {
        going.insert(parentItem->child(row));
    }
    const QTreeWidgetItem* level = parent.isValid() ? parentItem : nullptr;
    const auto goes = [&going, level](const QTreeWidgetItem* item) {
        for (; item != nullptr; item = item->parent()) {
            if (item->parent() == level) {
                return going.contains(item);
            }
        }
        return false;
    };
    for (auto pending = m_pending.begin(); pending != m_pending.end();) {
        pending = goes(pending.key()) ? m_pending.erase(pending) : std::next(pending);
    }
    // A folder being walked goes with the folders walked inside it, the
    // later entries.
    const auto walked = std::find_if(m_walks.begin(), m_walks.end(), [&](const Walk& walk) {
        return goes(m_view.itemFromIndex(walk.folder));
    });
    m_walks.erase(walked, m_walks.end());
}

bool CWidestLabel::measure(const Row& row, Reach reach) {
    if (!isShown(row.item)) {
        return false;
    }
    measureShown(row.item, indexOf(row), reach);
    return true;
}

void CWidestLabel::measureShown(QTreeWidgetItem* item, const QModelIndex& index, Reach reach) {
    m_right = std::max(m_right, m_measure(item, index));
    // Whether it is open is asked of its index: asked of the item, the
    // view would look for the item's row among its siblings from the end,
    // for every folder of a flat list a long way.
    if (reach == Reach::RowAndShownChildren && item->childCount() > 0 && m_view.isExpanded(index)) {
        m_walks.push_back({QPersistentModelIndex(index), 0});
    }
}
