#pragma once

// What the program tells about itself: the name, version, organisation and
// desktop entry it gives the desktop, and what its command line asks for,
// read before any window (or display) is needed.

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

// An answer the program gives instead of starting.
struct CommandLineAnswer {
    QString text;
    // 0: the text goes to standard output; otherwise to standard error.
    int exitStatus = 0;
};

// What the command line asks for: an answer without starting ("--help",
// "--version", or the usage after an option the program does not know,
// status 2), else the program's own arguments (the World View or action
// script to open). The toolkit's own options ("-platform", "-display",
// "-style" and the others it documents) are left to it.
struct CommandLine {
    std::optional<CommandLineAnswer> answer;
    QStringList files;
};

CommandLine ReadCommandLine(const QStringList& arguments);
