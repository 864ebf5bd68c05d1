// The seven interface catalogs against the program's own texts: every text that the sources pass
// through Qt's translation function (as lupdate finds them now) has a finished translation in each
// catalog, with the same placeholders, line breaks and accelerators, and the compiled catalog in
// the resources gives it back. Counted texts ("%n entries") have every plural form of the language,
// and the English catalog holds the English forms of each ("1 entry") and nothing else.
#include "test_environment.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <set>
#include <tuple>

namespace {

// One message element of a catalog, as the checks need it. A counted text fills both fields:
// translation joins what forms holds, so code that needs single forms must read forms.
struct CatalogText {
    QString translation; // for a counted text, its forms joined by line feeds
    QStringList forms;   // a counted text's plural forms, in the language's order
    bool numerus = false;
    // True only when the translation element has no type attribute (lupdate writes
    // type="unfinished" there, for example) and no blank text. For a counted text, one blank form
    // is enough to make it false.
    bool finished = false;
};
using TextKey = std::tuple<QString, QString, QString>;  // context, source, disambiguation comment

// What readCatalog returns. Look at error before trusting texts: after an XML error the map still
// holds the messages that were read before the faulty spot.
struct Catalog {
    QString language;
    // The disambiguation comment is part of the key, so the same source used with two comments
    // makes two entries. A repeated key keeps the message that comes last in the file.
    QMap<TextKey, CatalogText> texts;
    QString error;
};

// Streams through a .ts file and gathers the parts of each message in local variables, which go
// into the map at the message's end tag. It serves both the catalogs in the repository and the
// fresh file that initTestCase lets lupdate write.
Catalog readCatalog(const QString &path)
{
    Catalog catalog;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        catalog.error = QStringLiteral("cannot open ") + path;
        return catalog;
    }
    QXmlStreamReader xml(&file);
    QString context, source, comment;
    CatalogText text;
    // readElementText moves on to the end tag of the element it reads, so those end tags don't
    // come back through this loop. The end of a message does, and that is where the entry is
    // stored.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // In Qt 6 this is a view into the reader's data. It is compared before any branch
            // moves the reader on, and must not be used after that.
            const auto name = xml.name();
            if (name == QLatin1String("TS")) {
                catalog.language = xml.attributes().value(QLatin1String("language")).toString();
            } else if (name == QLatin1String("name")) {
                // The context name comes once, ahead of its messages, so it stays in force until
                // the next name element and is not cleared per message.
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                // The comment element is optional. Without this reset, a message that has none
                // would take over the previous message's comment and be stored under a wrong key.
                source.clear();
                comment.clear();
                text = CatalogText();
                // Has to be read here, while the reader stands on the message tag, because it
                // decides which of the two translation branches below is taken.
                text.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            } else if (name == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (name == QLatin1String("comment")) {
                comment = xml.readElementText();
            } else if (name == QLatin1String("translation") && text.numerus) {
                // The attributes belong to the current tag, so the type is taken before the loop
                // below moves into the child elements.
                const QString type = xml.attributes().value(QLatin1String("type")).toString();
                // readNextStartElement returns false at the closing translation tag, so the loop
                // ends exactly there. Skipping elements with other names keeps the nesting right
                // for that.
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("numerusform"))
                        text.forms.append(xml.readElementText());
                    else
                        xml.skipCurrentElement();
                }
                text.translation = text.forms.join(QLatin1Char('\n'));
                // none_of is true for an empty list, so the check for at least one form is needed:
                // otherwise a counted text without any forms would pass as finished.
                text.finished = type.isEmpty() && !text.forms.isEmpty() &&
                                std::none_of(text.forms.cbegin(), text.forms.cend(),
                                             [](const QString &form) { return form.trimmed().isEmpty(); });
            } else if (name == QLatin1String("translation")) {
                const QString type = xml.attributes().value(QLatin1String("type")).toString();
                text.translation = xml.readElementText();
                text.finished = type.isEmpty() && !text.translation.trimmed().isEmpty();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // A message without a translation element is stored too, with finished still false,
            // and is later reported as not translated rather than as missing.
            catalog.texts.insert({context, source, comment}, text);
        }
    }
    // atEnd() is also true after a parse error, so only this check tells a complete file from one
    // that broke off in the middle.
    if (xml.hasError())
        catalog.error = xml.errorString();
    return catalog;
}

// Sorted, because a translation may reorder its arguments: "%1 of %2" and "%2 / %1" both give
// {"%1", "%2"}. Repeats are kept, so "%1 %1" does not equal "%1". "%n" has no digit and is not
// collected.
QStringList placeholders(const QString &text)
{
    QStringList found;
    for (const QRegularExpressionMatch &m : QRegularExpression(QStringLiteral("%\\d+")).globalMatch(text))
        found.append(m.captured());
    found.sort();
    return found;
}

int accelerators(QString text)
{
    // A doubled ampersand is a literal "&" and has to go first, or its second half would count as
    // an access key. "Save && &Quit" becomes "Save  &Quit" and gives 1. The parameter is a copy,
    // so the caller's text is unchanged.
    text.remove(QStringLiteral("&&"));
    // Unicode word characters: a translation's access key may be a letter such as "Ü".
    return int(text.count(
        QRegularExpression(QStringLiteral("&\\w"), QRegularExpression::UseUnicodePropertiesOption)));
}

QString describe(const TextKey &key)
{
    return std::get<0>(key) + QStringLiteral(" / \"") + std::get<1>(key) + QLatin1Char('"');
}

} // namespace

class TestCatalogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test finds the rows through the "_data" suffix, so a test and its data slot must be
    // renamed together.
    void catalogCoversEveryTextWithItsPlaceholders_data();
    void catalogCoversEveryTextWithItsPlaceholders();
    void compiledCatalogIsInTheResources_data();
    void compiledCatalogIsInTheResources();
    void englishCatalogHoldsTheFormsOfEveryCountedText();

private:
    void addCatalogRows();
    // Filled once by initTestCase and only read by the tests after it. Both sets use the same key
    // type as Catalog::texts, which lets them be compared directly.
    std::set<TextKey> m_programTexts;
    std::set<TextKey> m_countedTexts; // the ones with a count, "%n"
    // Receives lupdate's output, so that the run does not touch the catalogs in the repository.
    QTemporaryDir m_dir;
};

void TestCatalogs::initTestCase()
{
    // What the program's sources pass through the translation function today, found the way the
    // catalogs are refreshed.
    QString lupdate = QStandardPaths::findExecutable(QStringLiteral("lupdate"));
    // findExecutable searches PATH and returns an empty string when the tool is not there.
    if (lupdate.isEmpty())
        lupdate = QStringLiteral("/usr/lib/qt6/bin/lupdate");
    const QString current = m_dir.filePath(QStringLiteral("current.ts"));
    QProcess run;
    run.setWorkingDirectory(QStringLiteral(TESSARO_SOURCE_DIR));
    // The folder names are relative to the working directory set above. Texts in a folder that is
    // not listed here are not found, and their catalog entries would then be reported as no longer
    // in the program.
    run.start(lupdate, {QStringLiteral("app"), QStringLiteral("desktop"), QStringLiteral("settings"),
                        QStringLiteral("data"), QStringLiteral("engine"), QStringLiteral("ocr"),
                        QStringLiteral("documents"), QStringLiteral("-extensions"), QStringLiteral("cpp,h,ui"),
                        QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-ts"), current});
    // waitForFinished is also false when lupdate could not be started at all, and exitCode() is
    // looked at only once the process has ended.
    QVERIFY2(run.waitForFinished(60000) && run.exitCode() == 0, run.readAllStandardError().constData());
    const Catalog found = readCatalog(current);
    QVERIFY2(found.error.isEmpty(), qPrintable(found.error));
    for (auto it = found.texts.cbegin(); it != found.texts.cend(); ++it) {
        m_programTexts.insert(it.key());
        if (it->numerus)
            m_countedTexts.insert(it.key());
    }
    // Guards the later loops: with an empty or nearly empty set they would have almost nothing to
    // compare and could pass without proving anything.
    QVERIFY(m_programTexts.size() > 150);
    QVERIFY(!m_countedTexts.empty());
}

// Shared by both data-driven tests. The first value is the suffix of the file name, the second the
// language attribute expected inside the file, and they can differ in case: "pt_br" and "pt_BR".
// English is not a row because its catalog holds counted texts only and has its own test.
void TestCatalogs::addCatalogRows()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("language");
    QTest::newRow("Simplified Chinese") << QStringLiteral("zh_cn") << QStringLiteral("zh_CN");
    QTest::newRow("Japanese") << QStringLiteral("ja") << QStringLiteral("ja");
    QTest::newRow("Korean") << QStringLiteral("ko") << QStringLiteral("ko");
    QTest::newRow("Spanish") << QStringLiteral("es") << QStringLiteral("es");
    QTest::newRow("Brazilian Portuguese") << QStringLiteral("pt_br") << QStringLiteral("pt_BR");
    QTest::newRow("German") << QStringLiteral("de") << QStringLiteral("de");
    QTest::newRow("French") << QStringLiteral("fr") << QStringLiteral("fr");
}

void TestCatalogs::catalogCoversEveryTextWithItsPlaceholders_data()
{
    addCatalogRows();
}

void TestCatalogs::catalogCoversEveryTextWithItsPlaceholders()
{
    QFETCH(QString, file);
    QFETCH(QString, language);
    const Catalog catalog =
        readCatalog(QStringLiteral(TESSARO_SOURCE_DIR "/resources/i18n/tessaro_%1.ts").arg(file));
    QVERIFY2(catalog.error.isEmpty(), qPrintable(catalog.error));
    QCOMPARE(catalog.language, language);

    // Problems are collected and reported together at the end, so one run lists everything that
    // needs work in a catalog instead of stopping at the first text.
    QStringList problems;
    for (const TextKey &key : std::as_const(m_programTexts)) {
        const auto text = catalog.texts.constFind(key);
        if (text == catalog.texts.cend()) {
            problems.append(QStringLiteral("missing (run scripts/update-translations.sh): ") + describe(key));
            continue;
        }
        const QString &source = std::get<1>(key);
        if (!text->finished) {
            problems.append(QStringLiteral("not translated: ") + describe(key));
            continue;
        }
        // Comes before the comparison of forms, because the catalog's own flag decides below
        // whether forms or the single translation is read. A text that gained or lost its count in
        // the sources needs a catalog refresh first.
        if (text->numerus != (m_countedTexts.count(key) > 0)) {
            problems.append(QStringLiteral("counted in one and not the other (run scripts/update-translations.sh): ") +
                            describe(key));
            continue;
        }
        // A counted text is checked form by form; "%n" itself may be left out of a form ("one entry").
        const QStringList translations = text->numerus ? text->forms : QStringList{text->translation};
        // Each form reports its first difference only. For "%1: %n entries", the form "%1: one
        // entry" passes, since both sides give {"%1"}; a form that drops "%1" fails.
        for (const QString &translation : translations) {
            if (placeholders(source) != placeholders(translation))
                problems.append(QStringLiteral("placeholders differ: ") + describe(key));
            else if (source.count(QLatin1Char('\n')) != translation.count(QLatin1Char('\n')))
                problems.append(QStringLiteral("line breaks differ: ") + describe(key));
            else if (accelerators(source) != accelerators(translation))
                problems.append(QStringLiteral("accelerators differ: ") + describe(key));
        }
    }
    // The opposite direction: the loop above finds texts that the catalog lacks, this one entries
    // that the sources no longer contain.
    for (auto it = catalog.texts.cbegin(); it != catalog.texts.cend(); ++it) {
        if (m_programTexts.count(it.key()) == 0)
            problems.append(QStringLiteral("no longer in the program (run scripts/update-translations.sh): ") +
                            describe(it.key()));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestCatalogs::compiledCatalogIsInTheResources_data()
{
    addCatalogRows();
}

// Compares the .ts file in the source tree with the .qm file in the resources, so a compiled
// catalog that lags behind its source shows up as a different or empty translation.
void TestCatalogs::compiledCatalogIsInTheResources()
{
    QFETCH(QString, file);
    const Catalog catalog =
        readCatalog(QStringLiteral(TESSARO_SOURCE_DIR "/resources/i18n/tessaro_%1.ts").arg(file));
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/i18n/tessaro_%1.qm").arg(file)));
    int checked = 0;
    for (auto it = catalog.texts.cbegin(); it != catalog.texts.cend(); ++it) {
        const auto &[context, source, comment] = it.key();
        // These arrays own the UTF-8 bytes that translate() gets as raw pointers, so they must
        // live until the calls below are done; disambiguation points into commentBytes.
        const QByteArray contextBytes = context.toUtf8();
        const QByteArray sourceBytes = source.toUtf8();
        const QByteArray commentBytes = comment.toUtf8();
        const char *disambiguation = comment.isEmpty() ? nullptr : commentBytes.constData();
        if (it->numerus) {
            // Only membership in the forms is checked, since the form chosen for a number depends
            // on the language: French takes the singular for 0, German the plural. QTranslator
            // leaves "%n" in place, so the result equals the raw form.
            for (const int n : {0, 1, 2, 5, 21}) {
                const QString got = translator.translate(contextBytes.constData(), sourceBytes.constData(),
                                                         disambiguation, n);
                QVERIFY2(it->forms.contains(got), qPrintable(describe(it.key()) + QStringLiteral(": ") + got));
            }
        } else {
            QCOMPARE(translator.translate(contextBytes.constData(), sourceBytes.constData(), disambiguation),
                     it->translation);
        }
        ++checked;
    }
    // An unreadable or nearly empty .ts file would leave the loop above with little to do; this
    // count makes that a failure.
    QVERIFY(checked > 150);
}

void TestCatalogs::englishCatalogHoldsTheFormsOfEveryCountedText()
{
    const Catalog catalog = readCatalog(QStringLiteral(TESSARO_SOURCE_DIR "/resources/i18n/tessaro_en.ts"));
    QVERIFY2(catalog.error.isEmpty(), qPrintable(catalog.error));
    QCOMPARE(catalog.language, QStringLiteral("en"));
    std::set<TextKey> held;
    for (auto it = catalog.texts.cbegin(); it != catalog.texts.cend(); ++it)
        held.insert(it.key());
    // Equality works both ways: a counted text missing from the English catalog fails, and so does
    // an entry for a text without a count.
    QVERIFY(held == m_countedTexts);

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/i18n/tessaro_en.qm")));
    for (auto it = catalog.texts.cbegin(); it != catalog.texts.cend(); ++it) {
        const auto &[context, source, comment] = it.key();
        // Exactly two forms, checked before at(0) and at(1) are used. English takes form 0 for n =
        // 1 and form 1 for any other number, as the three lookups at the end confirm with 1, 0 and
        // 2.
        QVERIFY2(it->finished && it->forms.size() == 2, qPrintable(describe(it.key())));
        // The source is the plural; the singular is a text of its own.
        QCOMPARE(it->forms.at(1), source);
        // Catches a singular that was filled in by copying the plural, which would show "1
        // entries".
        QVERIFY2(it->forms.at(0) != source, qPrintable(describe(it.key())));
        const QByteArray contextBytes = context.toUtf8();
        const QByteArray sourceBytes = source.toUtf8();
        QCOMPARE(translator.translate(contextBytes.constData(), sourceBytes.constData(), nullptr, 1), it->forms.at(0));
        QCOMPARE(translator.translate(contextBytes.constData(), sourceBytes.constData(), nullptr, 0), it->forms.at(1));
        QCOMPARE(translator.translate(contextBytes.constData(), sourceBytes.constData(), nullptr, 2), it->forms.at(1));
    }
}

TESSARO_TEST_GUILESS_MAIN(TestCatalogs)
#include "tst_catalogs.moc"
