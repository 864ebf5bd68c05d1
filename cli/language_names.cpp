/*
 * Maps the words typed for a language or a style to integer codes and lists the accepted words for
 * messages. Both lookups trim the input and compare it through one case-blind helper. Languages
 * are searched in kLanguageTable, while a style's code is simply its position in kStyleNames.
 */
#include "language_names.h"

#include "language_table.h"

#include <QStringList>

#include <array>

namespace tessaro {

namespace {

// In the order of the style codes.
constexpr std::array<const char *, 3> kStyleNames{{"General", "Technical", "Business"}};

bool sameWord(const QString &name, const char *word)
{
    return name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

int languageCodeForName(const QString &name)
{
    const QString word = name.trimmed();
    if (sameWord(word, "auto"))
        return 0;
    // The first matching entry wins, by name or tag; " FR " is trimmed and matches the tag "fr".
    for (const LanguageEntry &entry : kLanguageTable) {
        if (sameWord(word, entry.englishName) || sameWord(word, entry.tag))
            return entry.code;
    }
    return kUnknownName;
}

QString knownLanguagesText()
{
    QStringList names;
    for (const LanguageEntry &entry : kLanguageTable)
        names.append(QStringLiteral("%1 (%2)").arg(QLatin1String(entry.englishName), QLatin1String(entry.tag)));
    return names.join(QStringLiteral(", "));
}

int styleForName(const QString &name)
{
    const QString word = name.trimmed();
    for (int style = 0; style < int(kStyleNames.size()); ++style) {
        if (sameWord(word, kStyleNames[style]))
            return style;
    }
    return kUnknownName;
}

QString knownStylesText()
{
    QStringList names;
    for (const char *name : kStyleNames)
        names.append(QLatin1String(name));
    return names.join(QStringLiteral(", "));
}

QString styleName(int style)
{
    // The range check comes before the indexing, so -1 or 3 gives entry 0, "General".
    return QLatin1String(style >= 0 && style < int(kStyleNames.size()) ? kStyleNames[style] : kStyleNames[0]);
}

} // namespace tessaro
