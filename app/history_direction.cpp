/*
 * Turns a request's language codes into the tags a history entry keeps, and such tags into text to
 * show. Names are looked up only on display, so stored entries don't depend on the interface
 * language.
 */
#include "history_direction.h"

#include "language_table.h"

#include <QCoreApplication>

namespace tessaro {

namespace {

const QString kAutomatic = QStringLiteral("auto");

QString languageTag(int code)
{
    if (const LanguageEntry *entry = findLanguage(code))
        return QString::fromLatin1(entry->tag);
    // Code 0 and a code missing from the table both end up as "auto" and cannot be told apart
    // later.
    return kAutomatic;
}

// The combo boxes' own names: the languages in English, the automatic choices translated.
QString sideName(const QString &tag, const char *automaticName)
{
    if (tag == kAutomatic)
        return QCoreApplication::translate("Tessaro", automaticName);
    if (const LanguageEntry *entry = findLanguageByTag(tag))
        return QString::fromUtf8(entry->englishName);
    // A side without a tag shows as "?".
    return tag.isEmpty() ? QStringLiteral("?") : tag;
}

} // namespace

HistoryDirection historyDirection(int sourceLanguage, int targetLanguage)
{
    return {languageTag(sourceLanguage), languageTag(targetLanguage)};
}

QString historyDirectionText(const HistoryDirection &direction)
{
    if (direction.isEmpty())
        return QString();
    return QStringLiteral("%1 → %2").arg(sideName(direction.sourceLanguage, "Auto-detect"),
                                          sideName(direction.targetLanguage, "Auto"));
}

} // namespace tessaro
