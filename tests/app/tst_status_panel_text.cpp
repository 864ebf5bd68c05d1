// The status panel's lines as the wrapped label shows them: the places where a line may break,
// found by Qt's own line-break rules, never fall inside a hyphenated name.
#include "status_panel_text.h"
#include "test_environment.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QtTest>

using namespace tessaro;

namespace {

// Where `word` (as written, before any joiner) stands in `shown`: its start and length there.
std::pair<qsizetype, qsizetype> spanOf(const QString &shown, const QString &word)
{
    QString pattern;
    for (const QChar c : word) {
        pattern += QRegularExpression::escape(QString(c));
        if (c == QLatin1Char('-'))
            pattern += QStringLiteral("\u2060?");
    }
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(shown);
    return match.hasMatch() ? std::pair{match.capturedStart(), match.capturedLength()}
                            : std::pair{qsizetype(-1), qsizetype(0)};
}

QList<qsizetype> lineBreaksInside(const QString &text, qsizetype start, qsizetype length)
{
    QList<qsizetype> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
        if (at > start && at < start + length)
            breaks.append(at);
    }
    return breaks;
}

} // namespace

class TestStatusPanelText : public QObject {
    Q_OBJECT
private slots:
    void namesStayWholeAndNothingElseChanges_data();
    void namesStayWholeAndNothingElseChanges();
};

void TestStatusPanelText::namesStayWholeAndNothingElseChanges_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("names"); // no break inside any of them
    QTest::addColumn<QString>("path");      // shown exactly as written
    QTest::newRow("ready") << QStringLiteral("Ready · Hy-MT2-1.8B-Q4_K_M.gguf · GPU layers 0 · local llama.cpp")
                           << QStringList{QStringLiteral("Hy-MT2-1.8B-Q4_K_M.gguf")} << QString();
    QTest::newRow("not found") << QStringLiteral(
                                      "Model not found: place Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB, Linux-ready) in "
                                      "/tmp/tst-model/models (offline by default; copy it manually)")
                               << QStringList{QStringLiteral("Hy-MT2-1.8B-Q4_K_M.gguf"), QStringLiteral("Linux-ready")}
                               << QStringLiteral("/tmp/tst-model/models");
    QTest::newRow("no hyphen") << QStringLiteral("History · 1 entries · local only") << QStringList() << QString();
    QTest::newRow("dashes that join nothing") << QStringLiteral("a - b -c d-") << QStringList() << QString();
}

void TestStatusPanelText::namesStayWholeAndNothingElseChanges()
{
    QFETCH(QString, line);
    QFETCH(QStringList, names);
    QFETCH(QString, path);
    const QString shown = withUnbrokenNames(line);
    QCOMPARE(QString(shown).remove(QChar(kWordJoiner)), line);
    for (const QString &name : names) {
        const auto [start, length] = spanOf(shown, name);
        QVERIFY2(start >= 0, qPrintable(name));
        QCOMPARE(lineBreaksInside(shown, start, length), QList<qsizetype>());
        // The same name unjoined would break: the check above can fail.
        const qsizetype raw = line.indexOf(name);
        QVERIFY(!lineBreaksInside(line, raw, name.size()).isEmpty());
    }
    if (!path.isEmpty())
        QVERIFY(shown.contains(path));
    if (names.isEmpty())
        QCOMPARE(shown, line);
}

TESSARO_TEST_GUILESS_MAIN(TestStatusPanelText)
#include "tst_status_panel_text.moc"
