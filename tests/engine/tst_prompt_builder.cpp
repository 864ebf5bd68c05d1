// The prompts the model receives, compared with the literal texts the model was tuned on.
#include "prompt_builder.h"
#include "test_environment.h"

#include <QtTest>

using namespace tessaro;

namespace {

// Expected prompts are joined from these fragments: head, target name with its comma, an optional
// style clause, tail, then either a colon and line break or the glossary sentence. The comparison
// is exact, so the full-width punctuation in the Chinese rows and the ASCII punctuation in the
// English ones both count.
const QString kZhHead = QStringLiteral("将以下文本翻译为");
const QString kZhTail = QStringLiteral("注意**只需要输出翻译后的结果，不要额外解释**");
const QString kEnTail = QStringLiteral("note **output only the translated result, with no extra explanation**");

} // namespace

// Qt Test pairs each slot with the slot of the same name plus _data and runs it once per row, so
// renaming one of a pair means renaming the other.
class TestPromptBuilder : public QObject {
    Q_OBJECT
private slots:
    void detectsScript_data();
    void detectsScript();
    void translatePrompt_data();
    void translatePrompt();
    void examplesPrompt_data();
    void examplesPrompt();
};

void TestPromptBuilder::detectsScript_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("language");
    QTest::newRow("latin") << QStringLiteral("Hello world") << 2;
    // With no character to judge by, the result is 2, the same fallback that plain Latin text
    // gets.
    QTest::newRow("empty") << QString() << 2;
    // The text opens with ideographs, yet the kana decide: 3 and not 1. Testing for ideographs
    // first would turn most Japanese sentences into Chinese.
    QTest::newRow("kana with kanji") << QStringLiteral("東京へ行きます") << 3;
    QTest::newRow("katakana") << QStringLiteral("コーヒー") << 3;
    QTest::newRow("hangul") << QStringLiteral("안녕하세요") << 4;
    // U+1100 lies in the Jamo block, far from the precomposed syllables of the row above, so a
    // check of the syllable range alone would miss it.
    QTest::newRow("hangul jamo") << QString(QChar(0x1100)) << 4;
    QTest::newRow("ideographs") << QStringLiteral("你好") << 1;
    // One ideograph among Latin letters is enough for 1; the scripts are not weighed by how often
    // they occur.
    QTest::newRow("latin with one ideograph") << QStringLiteral("Price: 5 元 only") << 1;
    QTest::newRow("cyrillic") << QStringLiteral("Привет") << 9;
    QTest::newRow("thai") << QStringLiteral("สวัสดี") << 16;
    QTest::newRow("arabic") << QStringLiteral("مرحبا") << 15;
    // U+0750 is the first code point after the basic Arabic and Syriac blocks, in a range of its
    // own that must give 15 as well.
    QTest::newRow("arabic supplement") << QString(QChar(0x0750)) << 15;
    QTest::newRow("devanagari") << QStringLiteral("नमस्ते") << 21;
    // The row name speaks of precedence, not position: the ideographs come first in the text, but
    // Hangul wins and gives 4.
    QTest::newRow("hangul before ideographs") << QStringLiteral("漢字 한국어") << 4;
    QTest::newRow("greek is not recognised") << QStringLiteral("Καλημέρα") << 2;
}

void TestPromptBuilder::detectsScript()
{
    QFETCH(QString, text);
    QFETCH(int, language);
    QCOMPARE(detectLanguage(text), language);
}

// Values are streamed in the order in which the columns are added, and each type must match the
// QFETCH in translatePrompt(). Source and target 0 ask the builder to choose.
void TestPromptBuilder::translatePrompt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("glossary");
    QTest::addColumn<QString>("prompt");

    QTest::newRow("english source, auto target: chinese template")
        << QStringLiteral("Good morning") << 0 << 0 << 0 << QString()
        << kZhHead + QStringLiteral("中文，") + kZhTail + QStringLiteral("：\nGood morning");
    // The detected source is 1, so the automatic target becomes 2 instead of 1. The template is
    // still Chinese because one side of the pair is Chinese, hence the target's Chinese name.
    QTest::newRow("chinese source, auto target: english named in chinese")
        << QStringLiteral("早上好") << 0 << 0 << 0 << QString()
        << kZhHead + QStringLiteral("英语，") + kZhTail + QStringLiteral("：\n早上好");
    // Detection gives 3 and the automatic target is 2. Neither side is Chinese, which selects the
    // English template.
    QTest::newRow("kana source, auto target: english template")
        << QStringLiteral("おはよう") << 0 << 0 << 0 << QString()
        << QStringLiteral("Translate the following text into English, ") + kEnTail + QStringLiteral(":\nおはよう");
    QTest::newRow("traditional chinese target: chinese template")
        << QStringLiteral("Hi") << 2 << 28 << 0 << QString()
        << kZhHead + QStringLiteral("繁体中文，") + kZhTail + QStringLiteral("：\nHi");
    QTest::newRow("french to chinese, business")
        << QStringLiteral("Bonjour") << 5 << 1 << 2 << QString()
        << kZhHead + QStringLiteral("中文，使用正式商务用语和恰当的语气，") + kZhTail + QStringLiteral("：\nBonjour");
    QTest::newRow("english to chinese, technical")
        << QStringLiteral("Reboot") << 2 << 1 << 1 << QString()
        << kZhHead + QStringLiteral("中文，使用准确的技术术语并保持专业文档风格，") + kZhTail +
               QStringLiteral("：\nReboot");
    QTest::newRow("french to german, technical")
        << QStringLiteral("Bonjour") << 5 << 6 << 1 << QString()
        << QStringLiteral("Translate the following text into German, use accurate technical terminology and keep a "
                          "professional documentation style, ") +
               kEnTail + QStringLiteral(":\nBonjour");
    QTest::newRow("french to german, business")
        << QStringLiteral("Bonjour") << 5 << 6 << 2 << QString()
        << QStringLiteral("Translate the following text into German, use formal business language with an "
                          "appropriate tone, ") +
               kEnTail + QStringLiteral(":\nBonjour");
    // Only styles 1 and 2 add a clause. This row and the next hold values above and below that
    // range to the plain prompt of style 0.
    QTest::newRow("style 3 acts as general")
        << QStringLiteral("Bonjour") << 5 << 6 << 3 << QString()
        << QStringLiteral("Translate the following text into German, ") + kEnTail + QStringLiteral(":\nBonjour");
    QTest::newRow("style -1 acts as general")
        << QStringLiteral("Bonjour") << 5 << 6 << -1 << QString()
        << QStringLiteral("Translate the following text into German, ") + kEnTail + QStringLiteral(":\nBonjour");
    // Only an automatic target is chosen to differ from the source; an explicit 5 to 5 is kept and
    // still names French.
    QTest::newRow("explicit target equal to source stays")
        << QStringLiteral("Bonjour") << 5 << 5 << 0 << QString()
        << QStringLiteral("Translate the following text into French, ") + kEnTail + QStringLiteral(":\nBonjour");
    // The glossary loses its outer white space but keeps the line break between entries. Its
    // presence also changes the end of the instruction: a full stop and a further sentence replace
    // the colon, and the source text gets its own heading.
    QTest::newRow("chinese glossary layout")
        << QStringLiteral("Open the kernel") << 2 << 1 << 0 << QStringLiteral("  kernel -> 内核\nshell -> 外壳\n")
        << kZhHead + QStringLiteral("中文，") + kZhTail +
               QStringLiteral("。如果术语表中的术语出现，优先使用给定翻译：\n【术语表】\nkernel -> 内核\nshell -> "
                              "外壳\n【原文】\nOpen the kernel");
    QTest::newRow("english glossary layout")
        << QStringLiteral("Bonjour") << 5 << 6 << 0 << QStringLiteral("Bonjour -> Guten Tag")
        << QStringLiteral("Translate the following text into German, ") + kEnTail +
               QStringLiteral(". If a term from the glossary appears, prefer the given translation:\n[Glossary]\n"
                              "Bonjour -> Guten Tag\n[Source]\nBonjour");
    // After trimming nothing is left, so the expected prompt equals that of the first row, without
    // an empty glossary section.
    QTest::newRow("white space glossary is no glossary")
        << QStringLiteral("Good morning") << 0 << 0 << 0 << QStringLiteral(" \n\t ")
        << kZhHead + QStringLiteral("中文，") + kZhTail + QStringLiteral("：\nGood morning");
    QTest::newRow("target 29 has an empty name")
        << QStringLiteral("Bonjour") << 5 << 29 << 0 << QString()
        << QStringLiteral("Translate the following text into , ") + kEnTail + QStringLiteral(":\nBonjour");
    // Chained QString::arg() calls would replace markers brought in by an earlier argument. The
    // glossary and the text must both come out with their own %1, %2 and %3 intact.
    QTest::newRow("placeholders in the source stay")
        << QStringLiteral("100%2 and %1 %3") << 5 << 6 << 0 << QStringLiteral("%1 -> %2")
        << QStringLiteral("Translate the following text into German, ") + kEnTail +
               QStringLiteral(". If a term from the glossary appears, prefer the given translation:\n[Glossary]\n"
                              "%1 -> %2\n[Source]\n100%2 and %1 %3");
}

void TestPromptBuilder::translatePrompt()
{
    QFETCH(QString, text);
    QFETCH(int, source);
    QFETCH(int, target);
    QFETCH(int, style);
    QFETCH(QString, glossary);
    QFETCH(QString, prompt);
    // Starts at a value no position can have, so a builder that leaves it unset fails the second
    // comparison.
    int instructionLength = -1;
    QCOMPARE(buildTranslatePrompt(text, source, target, style, glossary, &instructionLength), prompt);
    // The instruction ends where the glossary, or else the text, begins.
    const QString trimmedGlossary = glossary.trimmed();
    // The text ends the prompt, so its last occurrence is the right one even if the instruction
    // contains the same words. For "Hi" into traditional Chinese that is 8 + 5 + 24 + 2 = 39
    // UTF-16 units. With a glossary the first occurrence counts, since the text may repeat a term.
    QCOMPARE(instructionLength,
             int(trimmedGlossary.isEmpty() ? prompt.lastIndexOf(text) : prompt.indexOf(trimmedGlossary)));
}

// The meaning column holds what the gloss should become inside the prompt: trimmed, replaced by a
// fixed phrase when blank, or left as it is when it looks like a placeholder.
void TestPromptBuilder::examplesPrompt_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("gloss");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("with gloss") << QStringLiteral("  serendipity ") << QStringLiteral(" happy accident ")
                                << QStringLiteral("happy accident");
    QTest::newRow("empty gloss") << QStringLiteral("serendipity") << QStringLiteral("   ")
                                 << QStringLiteral("(no definition)");
    QTest::newRow("placeholder in gloss")
        << QStringLiteral("serendipity") << QStringLiteral("%1") << QStringLiteral("%1");
}

void TestPromptBuilder::examplesPrompt()
{
    QFETCH(QString, word);
    QFETCH(QString, gloss);
    QFETCH(QString, meaning);
    // The word is written into the expected text, so every row has to use "serendipity", with or
    // without outer spaces. A row with another word needs a column for it here.
    const QString expected =
        QStringLiteral("You are a language learning assistant. Write 3 short, natural example sentences for the "
                       "word \"serendipity\", each followed by its Chinese translation. Reference meaning for the "
                       "word: ") +
        meaning +
        QStringLiteral("\nRequirements: each example on its own paragraph; English sentence first, then the "
                       "Chinese translation; no commentary other than the numbering; no phonetic notation; do not "
                       "repeat the definition. Output strictly in this format:\n1. <English sentence>\n   "
                       "<Chinese translation>\n2. <English sentence>\n   <Chinese translation>\n3. <English "
                       "sentence>\n   <Chinese translation>");
    QCOMPARE(buildExamplesPrompt(word, gloss), expected);
}

// The .moc file included below carries the meta-object code of the Q_OBJECT class; as the class is
// declared in a .cpp file, the test would not link without it.
TESSARO_TEST_GUILESS_MAIN(TestPromptBuilder)
#include "tst_prompt_builder.moc"
