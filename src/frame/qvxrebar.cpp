/*
 * Keeps a main window's top toolbars as an ordered list of bands with style flags, and saves and
 * restores their order, widths and flags in the preferences. Toolbars join through AddBand and the
 * frame lays them out; bands added through AddPlacedBand have no toolbar and keep only their flags
 * and slot. The event filter watches the frame and each toolbar: a resize, show or hide hands out
 * widths again, and a drag that moved a bar reads the on-screen order back with syncOrder and
 * rebuilds the toolbar area with relayout. Bands, SaveBandLayout and RestoreBandLayout each sync
 * the order first.
 */
#include "frame/qvxrebar.h"

#include "frame/bandbar.h"
#include "framework/kformat.h"
#include "settings/preferences.h"

#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

const QString kVersionKey = QStringLiteral("ReBarVersion");
const QString kLockedKey = QStringLiteral("ReBarLocked");
const QString kBandsKey = QStringLiteral("ReBarBandStateInfo");
// Saved with the layout; RestoreBandLayout ignores a stored layout with any other version, or
// none.
constexpr int kLayoutVersion = 1;

// A window without the property gives 0.
int controlIdOf(const QWidget* window) {
    return window->property("controlId").toInt();
}

}  // namespace

CQVxReBar::CQVxReBar(QMainWindow& frame, CPreferences& prefs)
    : QObject(&frame), m_frame(frame), m_prefs(prefs) {
    m_frame.installEventFilter(this);
}

// Returns false for a null bar or one already added. A caption becomes a label ahead of the bar's
// first action, and a break is added only when other bands exist. Of the style, only the
// fixed-size and fixed-bitmap bits are kept; the other bits are read from the bar later.
bool CQVxReBar::AddBand(CBandBar* bar, const QString& text, unsigned style, bool gripperAllowed) {
    if (bar == nullptr || bandOf(bar) != nullptr) {
        return false;
    }
    if (!text.isEmpty()) {
        auto* label = new QLabel(text, bar);
        label->setContentsMargins(4, 0, 4, 0);
        const QList<QAction*> items = bar->actions();
        if (items.isEmpty()) {
            bar->addWidget(label);
        } else {
            bar->insertWidget(items.first(), label);
        }
    }
    if ((style & RBBS_BREAK) && !m_bands.isEmpty()) {
        m_frame.addToolBarBreak(Qt::TopToolBarArea);
    }
    m_frame.addToolBar(Qt::TopToolBarArea, bar);
    // A locked rebar adds the bar fixed even when its gripper is allowed.
    bar->setMovable(gripperAllowed && !m_locked);
    bar->installEventFilter(this);
    m_bands.append(
        {bar, bar, controlIdOf(bar), style & (RBBS_FIXEDSIZE | RBBS_FIXEDBMP), gripperAllowed});
    return true;
}

// The window is not added to the frame; it only keeps a slot in the order. Its style is stored
// once with the gripper and hidden bits cleared and no-gripper set, and BandStyle returns it
// unchanged.
bool CQVxReBar::AddPlacedBand(QWidget* window, unsigned style) {
    if (window == nullptr || bandOf(window) != nullptr) {
        return false;
    }
    m_bands.append({window, nullptr, controlIdOf(window),
                    (style & ~(RBBS_GRIPPERALWAYS | RBBS_HIDDEN)) | RBBS_NOGRIPPER, false});
    return true;
}

// Returns a pointer into m_bands, which the next append or move may invalidate.
CQVxReBar::Band* CQVxReBar::bandOf(const QWidget* window) {
    auto found = std::find_if(m_bands.begin(), m_bands.end(),
                              [window](const Band& band) { return band.window == window; });
    return found == m_bands.end() ? nullptr : &*found;
}

const CQVxReBar::Band* CQVxReBar::bandOf(const QWidget* window) const {
    return const_cast<CQVxReBar*>(this)->bandOf(window);
}

bool CQVxReBar::eventFilter(QObject* watched, QEvent* event) {
    // Qt leaves a bar dragged along its line where it was dropped and
    // squeezes the bars after it; the layout is packed once the drag is over.
    // A click that moved nothing leaves the bars, and the focus, alone.
    if (watched == &m_frame) {
        if (event->type() == QEvent::Resize) {
            grantWidths();
        }
        return QObject::eventFilter(watched, event);
    }
    // Apart from the frame, only toolbars added by AddBand carry this filter, so the cast is to
    // one of them.
    const auto* bar = static_cast<const QWidget*>(watched);
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        // Once the bars are laid out again; a window that goes away hides
        // its bars on its way, and the rebar goes with it.
        QTimer::singleShot(0, this, &CQVxReBar::grantWidths);
    } else if (event->type() == QEvent::MouseButtonPress) {
        m_pressedAt = bar->geometry();
    } else if (event->type() == QEvent::MouseButtonRelease && bar->geometry() != m_pressedAt) {
        QTimer::singleShot(0, this, &CQVxReBar::repack);
    }
    return QObject::eventFilter(watched, event);
}

// Rebuilds the toolbar area in the order the user left on screen, keeping each bar's current
// break, hidden and gripper state.
void CQVxReBar::repack() {
    syncOrder();
    relayout(currentStyles());
}

QList<unsigned> CQVxReBar::currentStyles() const {
    QList<unsigned> styles;
    for (const Band& band : m_bands) {
        styles.append(BandStyle(band.window));
    }
    return styles;
}

// An unchanged lock state returns at once.
void CQVxReBar::Lock(bool locked) {
    if (locked == m_locked) {
        return;
    }
    for (const Band& band : m_bands) {
        if (band.bar != nullptr) {
            band.bar->setMovable(!locked);
        }
    }
    m_locked = locked;
}

// Unknown windows give 0, and placed bands give their stored style. For a toolbar, the kept bits
// gain break, hidden and gripper bits from the frame and the bar: a hidden, movable bar that
// starts a line reads as its kept bits plus break, hidden and gripper-always.
unsigned CQVxReBar::BandStyle(const QWidget* window) const {
    const Band* band = bandOf(window);
    if (band == nullptr) {
        return 0;
    }
    if (band->bar == nullptr) {
        return band->keptStyle;
    }
    unsigned style = band->keptStyle;
    if (m_frame.toolBarBreak(band->bar)) {
        style |= RBBS_BREAK;
    }
    if (band->bar->isHidden()) {
        style |= RBBS_HIDDEN;
    }
    style |= band->bar->isMovable() ? RBBS_GRIPPERALWAYS : RBBS_NOGRIPPER;
    return style;
}

void CQVxReBar::syncOrder() {
    // The user may have dragged bars to other places: the shown bars take
    // the band slots of shown bars line by line; hidden bars and placed
    // bands keep theirs.
    QList<int> slots;
    QList<Band> shown;
    for (int i = 0; i < m_bands.size(); ++i) {
        if (m_bands[i].bar != nullptr && !m_bands[i].bar->isHidden()) {
            slots.append(i);
            shown.append(m_bands[i]);
        }
    }
    // Sorts top to bottom, then left to right, and stably, so bars at the same point keep their
    // order. With bands A (placed), B, C (hidden) and D, and D dragged above B, slots 1 and 3
    // receive D and B, which gives A, D, C, B.
    std::stable_sort(shown.begin(), shown.end(), [](const Band& a, const Band& b) {
        const QPoint pa = a.bar->pos();
        const QPoint pb = b.bar->pos();
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    for (int i = 0; i < slots.size(); ++i) {
        m_bands[slots[i]] = shown[i];
    }
}

QList<QWidget*> CQVxReBar::Bands() {
    syncOrder();
    QList<QWidget*> windows;
    for (const Band& band : m_bands) {
        windows.append(band.window);
    }
    return windows;
}

// Writes one entry per band in screen order, joined by semicolons: a band with id 0x2A, width 300
// and style 0x41 is written as wID=002A,cx=300,fStyle=00000041.
void CQVxReBar::SaveBandLayout() {
    syncOrder();
    m_prefs.SetInt(kVersionKey, kLayoutVersion);
    m_prefs.SetInt(kLockedKey, m_locked ? 1 : 0);
    QStringList entries;
    for (const Band& band : m_bands) {
        entries.append(kFormat(u"wID=%04X,cx=%d,fStyle=%08X", band.id, band.window->width(),
                               BandStyle(band.window)));
    }
    m_prefs.SetString(kBandsKey, entries.join(u';'));
}

// Fills the entry only on a full match. A hex id too large for int reads as 0, because
// QString::toInt returns 0 when the conversion fails.
bool CQVxReBar::parseEntry(const QString& text, Entry& entry) {
    static const QRegularExpression format(
        QStringLiteral("^wID=([0-9A-Fa-f]{1,8}),cx=(-?[0-9]{1,9}),fStyle=([0-9A-Fa-f]{1,8})$"));
    const QRegularExpressionMatch match = format.match(text);
    if (!match.hasMatch()) {
        return false;
    }
    entry.id = match.captured(1).toInt(nullptr, 16);
    entry.cx = match.captured(2).toInt();
    entry.style = match.captured(3).toUInt(nullptr, 16);
    return true;
}

// An empty stored band list still restores the lock state. Stored entries beyond the band count
// are ignored, and bands beyond the entries keep their place and style.
void CQVxReBar::RestoreBandLayout() {
    if (m_prefs.GetInt(kVersionKey, -1) != kLayoutVersion) {
        return;
    }
    m_locked = m_prefs.GetInt(kLockedKey, 0) != 0;
    const QString stored = m_prefs.GetString(kBandsKey);
    if (stored.isEmpty()) {
        return;
    }
    syncOrder();
    QList<unsigned> styles = currentStyles();
    const QStringList entries = stored.split(u';');
    for (int i = 0; i < m_bands.size() && i < entries.size(); ++i) {
        Entry entry{};
        // A damaged entry ends the restore: the bands after it stay put.
        if (!parseEntry(entries[i], entry)) {
            break;
        }
        // The search starts at slot i, so a band placed by an earlier entry is never moved again.
        // The styles move with their bands so the two lists stay aligned.
        const auto found = std::find_if(m_bands.begin() + i, m_bands.end(),
                                        [&entry](const Band& band) { return band.id == entry.id; });
        if (found != m_bands.end()) {
            const auto from = static_cast<int>(found - m_bands.begin());
            m_bands.move(from, i);
            styles.move(from, i);
        }
        m_bands[i].storedWidth = entry.cx;
        // The band's current bits stay except for break and hidden, and the stored bits are added
        // to them.
        styles[i] = (styles[i] & ~(RBBS_BREAK | RBBS_HIDDEN)) | entry.style;
    }
    relayout(styles);
}

// styles needs one entry per band, in m_bands order. Every toolbar is taken out first so all can
// be added again in band order, with a break only before a bar that is not the first one.
void CQVxReBar::relayout(const QList<unsigned>& styles) {
    for (const Band& band : m_bands) {
        if (band.bar == nullptr) {
            continue;
        }
        if (m_frame.toolBarBreak(band.bar)) {
            m_frame.removeToolBarBreak(band.bar);
        }
        m_frame.removeToolBar(band.bar);
    }
    bool first = true;
    for (int i = 0; i < m_bands.size(); ++i) {
        Band& band = m_bands[i];
        if (band.bar == nullptr) {
            continue;
        }
        const unsigned style = styles[i];
        if ((style & RBBS_BREAK) && !first) {
            m_frame.addToolBarBreak(Qt::TopToolBarArea);
        }
        first = false;
        m_frame.addToolBar(Qt::TopToolBarArea, band.bar);
        band.keptStyle = style & (RBBS_FIXEDSIZE | RBBS_FIXEDBMP);
        // A bar can move only when its band allows a gripper and the style does not set
        // no-gripper.
        band.bar->setMovable(band.gripperAllowed && !(style & RBBS_NOGRIPPER));
        band.bar->setVisible(!(style & RBBS_HIDDEN));
    }
    grantWidths();
    // The bars take their new places now, so the band order reads back.
    m_frame.layout()->activate();
}

// Splits the visible toolbars into lines at each break, and in each line hands the room left by
// the bars' contents to the bars in order.
void CQVxReBar::grantWidths() {
    QList<Band*> line;
    const auto grantLine = [this, &line] {
        int room = m_frame.width();
        for (const Band* band : line) {
            room -= band->bar->ContentWidth();
        }
        for (int i = 0; i < line.size(); ++i) {
            CBandBar& bar = *line[i]->bar;
            // The last bar takes the rest of its line anyway.
            const int wanted = i + 1 < line.size() ? line[i]->storedWidth - bar.ContentWidth() : 0;
            const int extra = qBound(0, wanted, qMax(room, 0));
            room -= extra;
            bar.SetBandWidth(extra > 0 ? bar.ContentWidth() + extra : 0);
        }
        line.clear();
    };
    for (Band& band : m_bands) {
        if (band.bar == nullptr || band.bar->isHidden()) {
            continue;
        }
        if (m_frame.toolBarBreak(band.bar)) {
            grantLine();
        }
        line.append(&band);
    }
    grantLine();
}
