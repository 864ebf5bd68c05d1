/*
 * Holds the fixed language table and answers lookups in it by linear scan. Both name functions go
 * through findLanguage, and returned entries point into the table itself, so they stay valid for
 * the whole run and are not freed.
 */
#include "language_table.h"

namespace tessaro {

// The size must match the number of rows: a missing row would leave a zeroed entry, which
// findLanguage(0) would then return instead of nullptr.
const std::array<LanguageEntry, 28> kLanguageTable{{
    {1, "zh", "Chinese", "中文"},
    {2, "en", "English", "英语"},
    {3, "ja", "Japanese", "日语"},
    {4, "ko", "Korean", "韩语"},
    {5, "fr", "French", "法语"},
    {6, "de", "German", "德语"},
    {7, "es", "Spanish", "西班牙语"},
    {8, "pt", "Portuguese", "葡萄牙语"},
    {9, "ru", "Russian", "俄语"},
    {10, "it", "Italian", "意大利语"},
    {11, "nl", "Dutch", "荷兰语"},
    {12, "pl", "Polish", "波兰语"},
    {13, "cs", "Czech", "捷克语"},
    {14, "tr", "Turkish", "土耳其语"},
    {15, "ar", "Arabic", "阿拉伯语"},
    {16, "th", "Thai", "泰语"},
    {17, "vi", "Vietnamese", "越南语"},
    {18, "id", "Indonesian", "印尼语"},
    {19, "ms", "Malay", "马来语"},
    {20, "tl", "Filipino", "菲律宾语"},
    {21, "hi", "Hindi", "印地语"},
    {22, "fa", "Persian", "波斯语"},
    {23, "ur", "Urdu", "乌尔都语"},
    {24, "my", "Burmese", "缅甸语"},
    {25, "km", "Khmer", "高棉语"},
    {26, "gu", "Gujarati", "古吉拉特语"},
    {27, "te", "Telugu", "泰卢固语"},
    {28, "zh-Hant", "Traditional Chinese", "繁体中文"},
}};

const LanguageEntry *findLanguage(int code)
{
    for (const LanguageEntry &entry : kLanguageTable) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

// The comparison is exact and case-sensitive: "zh" finds code 1, "zh-Hant" code 28, and "ZH"
// nothing.
const LanguageEntry *findLanguageByTag(const QString &tag)
{
    for (const LanguageEntry &entry : kLanguageTable) {
        if (tag == QLatin1String(entry.tag))
            return &entry;
    }
    return nullptr;
}

QString languageEnglishName(int code)
{
    const LanguageEntry *entry = findLanguage(code);
    return entry ? QString::fromUtf8(entry->englishName) : QString();
}

QString languageChineseName(int code)
{
    const LanguageEntry *entry = findLanguage(code);
    // The name is multi-byte UTF-8, so a Latin-1 conversion would garble it.
    return entry ? QString::fromUtf8(entry->chineseName) : QString();
}

}  // namespace tessaro
