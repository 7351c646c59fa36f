/*
 * Gives the application its name, version, organisation and desktop entry, and reads the command
 * line. The reading walks the arguments once. Words that are not options become files in order,
 * and --help and --version set flags. A toolkit option from the table is skipped together with its
 * value, while any other option stops the reading with the usage text and status 2. After a
 * complete walk, --version wins over --help, and the files gathered are kept either way.
 */
#include "app/programidentity.h"

#include "framework/kformat.h"
#include "platform/filetypes.h"
#include "platform/paths.h"
#include "settings/buildstamp.h"

#include <QGuiApplication>

#include <algorithm>
#include <iterator>

namespace {

// How an option of the toolkit takes its value.
enum class ValueForm {
    None,          // "-reverse"
    Next,          // "-platform xcb"
    NextOrJoined,  // "-style fusion" or "-style=fusion"
    Joined,        // "-qmljsdebugger=port:1234"
};

struct ToolkitOption {
    QStringView name;
    ValueForm value;
};

// The options QGuiApplication and QApplication document, X11's included.
// The toolkit takes them with one dash or two.
constexpr ToolkitOption kToolkitOptions[] = {
    {u"platform", ValueForm::Next},        {u"platformpluginpath", ValueForm::Next},
    {u"platformtheme", ValueForm::Next},   {u"plugin", ValueForm::Next},
    {u"qwindowgeometry", ValueForm::Next}, {u"qwindowicon", ValueForm::Next},
    {u"qwindowtitle", ValueForm::Next},    {u"session", ValueForm::Next},
    {u"display", ValueForm::Next},         {u"geometry", ValueForm::Next},
    {u"style", ValueForm::NextOrJoined},   {u"stylesheet", ValueForm::NextOrJoined},
    {u"qmljsdebugger", ValueForm::Joined}, {u"reverse", ValueForm::None},
    {u"widgetcount", ValueForm::None},
};

// "--" alone passes this test and matches no known option, so it ends the reading as unknown.
bool isOption(const QString& argument) {
    // A lone "-" is no option: it names a file as any other word does.
    return argument.size() > 1 && argument.startsWith(u'-');
}

// How many arguments the toolkit's option at `at` spans, its value included
// (1 or 2); 0 when the argument is none of the toolkit's options.
qsizetype toolkitOptionLength(const QStringList& arguments, qsizetype at) {
    QStringView option(arguments.at(at));
    // One or two dashes are dropped: "--style=fusion" becomes "style=fusion", with the name
    // "style".
    option = option.mid(option.startsWith(u"--") ? 2 : 1);
    const qsizetype equals = option.indexOf(u'=');
    const QStringView name = equals < 0 ? option : option.left(equals);
    const auto* known =
        std::find_if(std::begin(kToolkitOptions), std::end(kToolkitOptions),
                     [name](const ToolkitOption& candidate) { return candidate.name == name; });
    if (known == std::end(kToolkitOptions)) {
        return 0;
    }
    const bool joined = equals >= 0;
    const bool valueFollows = at + 1 < arguments.size();
    // Examples: "-reverse" spans 1 and "-reverse=x" spans 0. "-qmljsdebugger=port:1234" spans 1,
    // but without "=" it spans 0. "-platform xcb" spans 2, while a trailing "-platform" spans 0.
    // "-style=fusion" spans 1 and "-style fusion" spans 2. A span of 0 makes the caller report an
    // unknown option.
    switch (known->value) {
        case ValueForm::None:
            return joined ? 0 : 1;
        case ValueForm::Joined:
            return joined ? 1 : 0;
        case ValueForm::Next:
            return !joined && valueFollows ? 2 : 0;
        case ValueForm::NextOrJoined:
            return joined ? 1 : (valueFollows ? 2 : 0);
    }
    // Reached only for a value outside the enumeration.
    return 0;
}

// The usage ends with the application data folder, so the text is built when needed rather than
// kept fixed.
QString helpText() {
    return kFormat(
        u"Usage: quillex [WORLD-VIEW.zwv | SCRIPT.curl]\n"
        u"The desktop console of the Velnix network performance-management system.\n"
        u"\n"
        u"  WORLD-VIEW.zwv  open this World View instead of the last one\n"
        u"  SCRIPT.curl     run this action script, then end: the exit status is 0\n"
        u"                  when every step succeeded, 1 when one failed\n"
        u"  --help          show this help and end\n"
        u"  --version       show the version and end\n"
        u"\n"
        u"Settings, the log Quillex.log and the debug-flag file Quillex.dbg live in\n"
        u"%s.\n",
        AppDataFolder());
}

}  // namespace

void SetApplicationIdentity() {
    QCoreApplication::setApplicationName(QString::fromUtf16(kApplicationName));
    QCoreApplication::setApplicationVersion(ProductVersion());
    QCoreApplication::setOrganizationName(QString::fromUtf16(kOrganizationName));
    QGuiApplication::setDesktopFileName(DesktopEntryId());
}

CommandLine ReadCommandLine(const QStringList& arguments) {
    CommandLine commandLine;
    bool help = false;
    bool version = false;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const QString& argument = arguments.at(at);
        // "-" and any word without a leading dash are taken as files, wherever they appear.
        if (!isOption(argument)) {
            commandLine.files << argument;
        } else if (argument == u"--help") {
            help = true;
        } else if (argument == u"--version") {
            version = true;
        } else if (const qsizetype length = toolkitOptionLength(arguments, at); length > 0) {
            // The loop's own step then passes the value. For "-platform xcb a.zwv", the files are
            // just "a.zwv".
            at += length - 1;
        } else {
            // A mistyped option must not be taken for a script to run.
            commandLine.answer = {
                kFormat(u"quillex: unknown option \"%s\"\n", argument) + helpText(), 2};
            return commandLine;
        }
    }
    // Both flags give status 0, and --version wins when both are given.
    if (version) {
        commandLine.answer = {kFormat(u"quillex %s\n", GetVersionString(false)), 0};
    } else if (help) {
        commandLine.answer = {helpText(), 0};
    }
    return commandLine;
}
