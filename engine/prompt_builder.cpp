/*
 * Builds the prompt texts for translations and example sentences, and guesses a text's language
 * from its script. For a translation, the source is settled first, then the target, and the pair
 * decides between Chinese and English wording. The head sentence is filled next and then placed in
 * a layout together with the text and, if there is one, the glossary.
 */
#include "prompt_builder.h"

#include "language_table.h"

#include <QRegularExpression>

#include <array>

namespace tessaro {

namespace {

constexpr int kChinese = 1;
constexpr int kEnglish = 2;
constexpr int kTraditionalChinese = 28;

bool isChinese(int code)
{
    return code == kChinese || code == kTraditionalChinese;
}

struct ScriptRule {
    QRegularExpression pattern;
    int language;
};

// Compiled once for the life of the process; matching a const expression is thread-safe.
const std::array<ScriptRule, 7> &scriptRules()
{
    // Position is priority, since detectLanguage stops at the first match: Cyrillic text with one
    // ideograph gives 1, not 9. The array size must equal the number of rules, because a spare
    // entry would hold an empty pattern, which matches any text, with language 0.
    static const std::array<ScriptRule, 7> rules{{
        {QRegularExpression(QStringLiteral("[\\x{3040}-\\x{30ff}]")), 3},
        {QRegularExpression(QStringLiteral("[\\x{ac00}-\\x{d7af}\\x{1100}-\\x{11ff}]")), 4},
        {QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")), 1},
        {QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04ff}]")), 9},
        {QRegularExpression(QStringLiteral("[\\x{0e00}-\\x{0e7f}]")), 16},
        {QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06ff}\\x{0750}-\\x{077f}]")), 15},
        {QRegularExpression(QStringLiteral("[\\x{0900}-\\x{097f}]")), 21},
    }};
    return rules;
}

// Both sets must use the same placeholders: in `head`, %1 is the target name and %2 the hint; in
// the layouts, %1 is the finished head and the text comes last, as %2 or, after a glossary, as %3.
struct PromptTemplates {
    const char *head;
    const char *technicalHint;
    const char *businessHint;
    const char *glossarySentence;
    const char *plainLayout;
    const char *glossaryLayout;
};

const PromptTemplates kChineseTemplates{
    "将以下文本翻译为%1，%2注意**只需要输出翻译后的结果，不要额外解释**",
    "使用准确的技术术语并保持专业文档风格，",
    "使用正式商务用语和恰当的语气，",
    "。如果术语表中的术语出现，优先使用给定翻译",
    "%1：\n%2",
    "%1：\n【术语表】\n%2\n【原文】\n%3",
};

// The hints end in a comma and a space because they are inserted directly before "note"; an empty
// hint then still leaves a whole sentence.
const PromptTemplates kEnglishTemplates{
    "Translate the following text into %1, %2note **output only the translated result, with no extra "
    "explanation**",
    "use accurate technical terminology and keep a professional documentation style, ",
    "use formal business language with an appropriate tone, ",
    ". If a term from the glossary appears, prefer the given translation",
    "%1:\n%2",
    "%1:\n[Glossary]\n%2\n[Source]\n%3",
};

} // namespace

int detectLanguage(const QString &text)
{
    // One matching character anywhere in the text is enough, however much of another script
    // surrounds it.
    for (const ScriptRule &rule : scriptRules()) {
        if (rule.pattern.match(text).hasMatch())
            return rule.language;
    }
    // Latin letters have no rule, so text in any language written with them alone ends here too.
    return kEnglish;
}

QString buildTranslatePrompt(const QString &text, int sourceLanguage, int targetLanguage, int style,
                             const QString &glossary, int *instructionLength)
{
    const int source = sourceLanguage == 0 ? detectLanguage(text) : sourceLanguage;
    int target = targetLanguage;
    // With both codes 0, Cyrillic text gives source 9 and target 2, while plain Latin text gives
    // source 2 and target 1.
    if (target == 0)
        target = source == kEnglish ? kChinese : kEnglish;

    const bool chineseInstruction = isChinese(source) || isChinese(target);
    const PromptTemplates &t = chineseInstruction ? kChineseTemplates : kEnglishTemplates;
    // The target is named in the language of the instruction, so the name fits the sentence around
    // it.
    const QString targetName = chineseInstruction ? languageChineseName(target) : languageEnglishName(target);
    QString hint;
    // Any style other than 1 or 2 leaves the hint empty.
    if (style == 1)
        hint = QString::fromUtf8(t.technicalHint);
    else if (style == 2)
        hint = QString::fromUtf8(t.businessHint);

    // Multi-argument arg() substitutes in one pass, so "%1" inside a value is left alone.
    QString head = QString::fromUtf8(t.head).arg(targetName, hint);
    const QString trimmedGlossary = glossary.trimmed();
    const bool withGlossary = !trimmedGlossary.isEmpty();
    if (withGlossary)
        head += QString::fromUtf8(t.glossarySentence);
    const QString layout = QString::fromUtf8(withGlossary ? t.glossaryLayout : t.plainLayout);
    // Measured on the layout cut before %2, so neither glossary nor text counts. With an English
    // head of 100 characters the plain layout gives 102 (colon and line break), the glossary
    // layout 113 ("[Glossary]" and its line break added). The unit is QString characters, not
    // bytes or tokens.
    if (instructionLength)
        *instructionLength = int(layout.left(layout.indexOf(QLatin1String("%2"))).arg(head).size());
    return withGlossary ? layout.arg(head, trimmedGlossary, text) : layout.arg(head, text);
}

QString buildExamplesPrompt(const QString &word, const QString &gloss)
{
    const QString trimmedGloss = gloss.trimmed();
    const QString meaning = trimmedGloss.isEmpty() ? QStringLiteral("(no definition)") : trimmedGloss;
    // Word and meaning go in with one arg() call, so a "%2" within the word stays as typed.
    return QStringLiteral(
               "You are a language learning assistant. Write 3 short, natural example sentences for the word "
               "\"%1\", each followed by its Chinese translation. Reference meaning for the word: %2\n"
               "Requirements: each example on its own paragraph; English sentence first, then the Chinese "
               "translation; no commentary other than the numbering; no phonetic notation; do not repeat the "
               "definition. Output strictly in this format:\n"
               "1. <English sentence>\n   <Chinese translation>\n"
               "2. <English sentence>\n   <Chinese translation>\n"
               "3. <English sentence>\n   <Chinese translation>")
        .arg(word.trimmed(), meaning);
}

} // namespace tessaro
