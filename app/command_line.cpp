/*
 * Judges the arguments of a start from left to right, and supplies the help and version texts. An
 * option is matched against the program's own spellings first and the tables of Qt options second,
 * and whatever neither knows is refused. The first argument that settles the outcome ends the
 * walk, so `--help --bogus` prints the help while `--bogus --help` is refused. Nothing here keeps
 * state or needs an application object.
 */
#include "command_line.h"

namespace tessaro {

namespace {

// The options QGuiApplication and QApplication take out of the arguments themselves; they take one
// or two leading dashes, and those with a value take it as the next argument or after '='.
constexpr const char *kQtOptionsWithValue[] = {
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "qwindowicon",
    "qwindowtitle",    "session",
    "display",         "geometry",
    "style",           "stylesheet",
    "qmljsdebugger",   "fontengine",
    "dialogs",         "name",
    "title",           "visual",
};
constexpr const char *kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// The options of the program itself; commandActionFor reads the three actions.
constexpr const char *kActionOptions[] = {"--show", "--translate-selection", "--screenshot-ocr"};

enum class Kind { Unknown, Flag, WithValue };

// Expects an argument that starts with a dash. The name is what follows one or two dashes, up to
// the first '=': `--platform=xcb` gives "platform" with valueAttached set, `-platform xcb` gives
// the same name without it.
Kind qtOptionKind(const QString &argument, bool *valueAttached)
{
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    *valueAttached = false;
    if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
        name.truncate(equals);
        *valueAttached = true;
    }
    for (const char *option : kQtOptionsWithValue) {
        if (name == QLatin1String(option))
            return Kind::WithValue;
    }
    for (const char *flag : kQtFlags) {
        // A flag takes no value, so `-reverse=1` matches nothing here and ends as Unknown.
        if (!*valueAttached && name == QLatin1String(flag))
            return Kind::Flag;
    }
    return Kind::Unknown;
}

// Whole-string match: `-show` and `--show=1` are not actions, and since the Qt tables lack them
// too, they are refused.
bool isActionOption(const QString &argument)
{
    for (const char *option : kActionOptions) {
        if (argument == QLatin1String(option))
            return true;
    }
    return false;
}

} // namespace

CommandLineVerdict judgeCommandLine(const QStringList &arguments)
{
    CommandLineVerdict verdict;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Everything after a bare `--` is left unjudged, even something that looks like an unknown
        // option.
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
            continue;
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help") || argument == QLatin1String("-?")) {
            verdict.outcome = CommandLineVerdict::Outcome::PrintHelp;
            return verdict;
        }
        if (argument == QLatin1String("-v") || argument == QLatin1String("--version")) {
            verdict.outcome = CommandLineVerdict::Outcome::PrintVersion;
            return verdict;
        }
        if (isActionOption(argument))
            continue;
        bool valueAttached = false;
        switch (qtOptionKind(argument, &valueAttached)) {
        case Kind::Flag:
            continue;
        case Kind::WithValue:
            // A separate value must be stepped over, or one that starts with a dash would be
            // judged as an option. In `-title --help` the second argument is the title, and no
            // help is printed.
            if (!valueAttached) {
                if (i + 1 >= arguments.size()) {
                    verdict.outcome = CommandLineVerdict::Outcome::Refuse;
                    verdict.error = QStringLiteral("tessaro: option %1 needs a value").arg(argument);
                    return verdict;
                }
                ++i;
            }
            // Inside the switch, `continue` moves the for loop on to the next argument.
            continue;
        case Kind::Unknown:
            verdict.outcome = CommandLineVerdict::Outcome::Refuse;
            verdict.error = QStringLiteral("tessaro: unknown option %1").arg(argument);
            return verdict;
        }
    }
    return verdict;
}

QString helpText()
{
    // The action options are spelled out here a second time, so a change to kActionOptions has to
    // be made in this text as well.
    return QStringLiteral(
        "Usage: tessaro [option]\n"
        "Offline translator with a local language model. Without an option, starts Tessaro or brings\n"
        "the window of the running Tessaro back.\n"
        "\n"
        "Options:\n"
        "  --show                 show the window of the running Tessaro (as a start without options)\n"
        "  --translate-selection  translate the text selected in the focused application, as the\n"
        "                         \"Translate selection\" hotkey does\n"
        "  --screenshot-ocr       select a screen region and translate its text, as the\n"
        "                         \"Screenshot OCR\" hotkey does\n"
        "  -h, --help             print this help and exit\n"
        "  -v, --version          print the version and exit\n"
        "\n"
        "Qt's own options (-platform, -style, -reverse, ...) apply as well.\n");
}

QString versionText()
{
    return QStringLiteral("Tessaro %1\n").arg(QLatin1String(kTessaroVersion));
}

} // namespace tessaro
