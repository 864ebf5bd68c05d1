#pragma once

#include <QString>

#include <array>

namespace tessaro {

struct LanguageEntry {
    int code;
    const char *tag;
    const char *englishName;
    const char *chineseName;  // UTF-8
};

// The languages that requests, prompts and the window's combo boxes speak of, in display order.
// Codes 1 and 28 are the two Chinese variants; 0 (detect / automatic) is not in the table.
extern const std::array<LanguageEntry, 28> kLanguageTable;

// The entry with `code`, or nullptr when the table has none (0 included).
const LanguageEntry *findLanguage(int code);
// The entry whose tag is `tag` (as written in the table, "zh-Hant"), or nullptr.
const LanguageEntry *findLanguageByTag(const QString &tag);
// The English or Chinese name of `code`; empty for a code that is not in the table.
QString languageEnglishName(int code);
QString languageChineseName(int code);

}  // namespace tessaro
