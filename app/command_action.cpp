#include "command_action.h"

namespace tessaro {

namespace {

struct Entry {
    CommandAction action;
    const char *option;
    const char *line;
};

// "show" was the only request before there were options; a running Tessaro of that time and one
// of today understand each other for it.
constexpr Entry kEntries[] = {
    {CommandAction::Show, "--show", "show\n"},
    {CommandAction::TranslateSelection, "--translate-selection", "translate-selection\n"},
    {CommandAction::ScreenshotOcr, "--screenshot-ocr", "screenshot-ocr\n"},
};

}  // namespace

CommandAction commandActionFor(const QStringList &arguments)
{
    CommandAction action = CommandAction::Show;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        for (const Entry &entry : kEntries) {
            if (arguments[i] == QLatin1String(entry.option))
                action = entry.action;
        }
    }
    return action;
}

QByteArray requestLineFor(CommandAction action)
{
    for (const Entry &entry : kEntries) {
        if (entry.action == action)
            return QByteArray(entry.line);
    }
    return QByteArray(kEntries[0].line);
}

std::optional<CommandAction> commandActionForLine(const QByteArray &line)
{
    // The first word names the action; a second one may carry the caller's activation token.
    QByteArray word = line.trimmed();
    if (const qsizetype space = word.indexOf(' '); space >= 0)
        word.truncate(space);
    for (const Entry &entry : kEntries) {
        if (word + '\n' == entry.line)
            return entry.action;
    }
    return std::nullopt;
}

QByteArray activationTokenOfLine(const QByteArray &line)
{
    const QList<QByteArray> words = line.trimmed().split(' ');
    return words.size() == 2 ? words[1] : QByteArray();
}

}  // namespace tessaro
