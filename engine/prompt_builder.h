#pragma once

#include <QString>

namespace tessaro {

// Pure functions that turn a request into the one user message the model receives. They keep no
// state and may be called from any thread.

// The language code (of kLanguageTable) suggested by the script of the text's characters: kana
// wins over ideographs, so Japanese with kanji is Japanese; any ideograph makes a text Chinese.
// Text with none of the recognised scripts (empty text included) is English (2).
int detectLanguage(const QString &text);

// The translation prompt for an already trimmed `text`. `sourceLanguage` 0 is detected from the
// text; `targetLanguage` 0 becomes English for Chinese and other sources, Chinese for English ones.
// The instruction is Chinese when either side is Chinese, English otherwise. A target missing from
// the table gives an empty name but still a prompt. `glossary` that is only white space is ignored.
// Placeholders inside the text, the glossary or a name are never substituted. `instructionLength`,
// when given, receives the length of the instruction the prompt starts with: everything before the
// glossary and the text, the same for every text of one direction, style and layout.
QString buildTranslatePrompt(const QString &text, int sourceLanguage, int targetLanguage, int style,
                             const QString &glossary, int *instructionLength = nullptr);

// The prompt asking for three example sentences for `word`; an empty gloss reads "(no definition)".
QString buildExamplesPrompt(const QString &word, const QString &gloss);

} // namespace tessaro
