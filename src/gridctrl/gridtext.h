#pragma once

// Reading a grid's texts as the grid keeps them: a byte a unit (Latin-1)
// for most, UTF-16 for the others.

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QStringView>
#include <QUtf8StringView>

#include <type_traits>

// The UTF-16 unit of a text at `at`, which must lie inside it.
inline char16_t GridTextUnit(QLatin1StringView text, qsizetype at) {
    return static_cast<unsigned char>(text.data()[at]);
}
inline char16_t GridTextUnit(QStringView text, qsizetype at) {
    return text.utf16()[at];
}
// Texts of the grid are never kept as UTF-8: its bytes stand for themselves.
inline char16_t GridTextUnit(QUtf8StringView text, qsizetype at) {
    return static_cast<unsigned char>(text.data()[at]);
}

// Whether the text holds `part`, as QStringView::contains tells.
inline bool GridTextContains(QAnyStringView text, QStringView part, Qt::CaseSensitivity cs) {
    return text.visit([part, cs](auto view) {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>) {
            return view.toString().contains(part, cs);
        } else {
            return view.contains(part, cs);
        }
    });
}
