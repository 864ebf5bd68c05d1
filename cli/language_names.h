#pragma once

#include <QString>

namespace tessaro {

// The words a command line names a language or a style by, turned into the codes of requests.
// A language is named as the window's combo boxes show it in English ("French", "Traditional
// Chinese") or by its tag ("fr", "zh-Hant"), all without regard to case; "auto" is code 0 (detect
// the source, or for the target: Chinese <-> English).
constexpr int kUnknownName = -1;

// The code of kLanguageTable for `name`, 0 for "auto", kUnknownName otherwise.
int languageCodeForName(const QString &name);
// "Chinese (zh), English (en), …, Traditional Chinese (zh-Hant)", in the table's order.
QString knownLanguagesText();

// 0 General, 1 Technical, 2 Business (any case); kUnknownName otherwise.
int styleForName(const QString &name);
// "General, Technical, Business".
QString knownStylesText();
// The English name of a style code; General for any other value, as the engine treats it.
QString styleName(int style);

} // namespace tessaro
