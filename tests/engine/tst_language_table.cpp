/*
 * Checks language lookups by code, the order of the language table, and how the request and result
 * records start out and pass through Qt's meta-type system. The lookup test runs once per data
 * row, with codes on both sides of the table's ends, while a separate test walks the whole table.
 */
#include "language_table.h"
#include "test_environment.h"
#include "translation_types.h"

#include <QtTest>

using namespace tessaro;

class TestLanguageTable : public QObject {
    Q_OBJECT
private slots:
    void lookupByCode_data();
    void lookupByCode();
    void tableHoldsCodesOneToTwentyEightInOrder();
    void recordsDefaultAndTravelAsMetaTypes();
};

void TestLanguageTable::lookupByCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    // Empty expectations stand for "no such language"; QString compares null and empty as equal,
    // so either passes.
    QTest::newRow("0 detect/auto") << 0 << QString() << QString() << QString();
    QTest::newRow("1 first") << 1 << "zh" << "Chinese" << QStringLiteral("中文");
    QTest::newRow("7 Spanish") << 7 << "es" << "Spanish" << QStringLiteral("西班牙语");
    QTest::newRow("28 last") << 28 << "zh-Hant" << "Traditional Chinese" << QStringLiteral("繁体中文");
    QTest::newRow("29 past the end") << 29 << QString() << QString() << QString();
    QTest::newRow("-1") << -1 << QString() << QString() << QString();
}

void TestLanguageTable::lookupByCode()
{
    QFETCH(int, code);
    QFETCH(QString, tag);
    const LanguageEntry *entry = findLanguage(code);
    // A null entry is turned into an empty tag, so codes without a language go through the same
    // comparison as the others.
    QCOMPARE(entry ? QString::fromUtf8(entry->tag) : QString(), tag);
    QTEST(languageEnglishName(code), "english");
    QTEST(languageChineseName(code), "chinese");
}

void TestLanguageTable::tableHoldsCodesOneToTwentyEightInOrder()
{
    QCOMPARE(kLanguageTable.size(), size_t(28));
    // Index 0 must hold code 1 and index 27 code 28, so a gap, duplicate or swap fails here.
    for (size_t i = 0; i < kLanguageTable.size(); ++i)
        QCOMPARE(kLanguageTable[i].code, int(i) + 1);
}

void TestLanguageTable::recordsDefaultAndTravelAsMetaTypes()
{
    // Must run before the fromName lookups below, which find only types already registered under
    // that name.
    registerTranslationMetaTypes();
    const TranslateRequest request;
    QVERIFY(request.text.isEmpty() && request.glossary.isEmpty());
    QCOMPARE(request.sourceLanguage + request.targetLanguage + request.style, 0);
    const TranslateResult result;
    QVERIFY(!result.ok && result.text.isEmpty() && result.error.isEmpty());

    QCOMPARE(QMetaType::fromName("tessaro::TranslateRequest"), QMetaType::fromType<TranslateRequest>());
    QCOMPARE(QMetaType::fromName("tessaro::TranslateResult"), QMetaType::fromType<TranslateResult>());
    // Round trip through QVariant: the flag and text must survive being stored and taken out
    // again.
    const QVariant v = QVariant::fromValue(TranslateResult::success(QStringLiteral("Hallo")));
    const TranslateResult received = v.value<TranslateResult>();
    QVERIFY(received.ok);
    QCOMPARE(received.text, QStringLiteral("Hallo"));
}

TESSARO_TEST_GUILESS_MAIN(TestLanguageTable)
#include "tst_language_table.moc"
