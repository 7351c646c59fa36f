#pragma once

// What the program tells about itself: the name, version, organisation and
// desktop entry it gives the desktop, and the answers to "--help" and
// "--version", which need no window.

#include <QString>
#include <QStringList>

#include <optional>

// The window class (WM_CLASS) the program's windows carry; the desktop
// entry's StartupWMClass names it.
inline constexpr char16_t kApplicationName[] = u"Quillex";
inline constexpr char16_t kOrganizationName[] = u"Zorvic";

// Gives the application its name, version, organisation and desktop file
// name, so that docks and task bars match its windows to its desktop entry.
// Before the first window.
void SetApplicationIdentity();

// The text for standard output when an argument is "--help" or "--version";
// nothing for any other command line, which keeps its meaning (the World
// View or action script to open).
std::optional<QString> AnswerWithoutStarting(const QStringList& arguments);
