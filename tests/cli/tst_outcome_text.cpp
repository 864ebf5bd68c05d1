// The reason given for each kind of failed file: the same English words as the window's batch
// summary, the reader's and the engine's own messages, and the block a failure happened in.
#include "document_pipeline.h"
#include "outcome_text.h"
#include "test_environment.h"

#include <QtTest>

using namespace tessaro;
using Failure = DocumentOutcome::Failure;

// Builds a DocumentOutcome from each row and compares the sentence failureReason makes of it. The
// kind of failure picks the wording, a message in detail is used where there is one, and a failed
// block is named by its number. The declaration lets Failure be a column type.
Q_DECLARE_METATYPE(tessaro::DocumentOutcome::Failure)

class TestOutcomeText : public QObject {
    Q_OBJECT
private slots:
    void reasons_data();
    void reasons();
};

void TestOutcomeText::reasons_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("detail");
    // Counted from 1 as shown to the user; 0 in the rows for failures that belong to no block.
    QTest::addColumn<int>("block");
    QTest::addColumn<bool>("reachedLimit");
    QTest::addColumn<QString>("reason");
    QTest::newRow("success") << Failure::None << QString() << 0 << false << QString();
    QTest::newRow("cannot read") << Failure::CannotRead << QString() << 0 << false << "cannot read";
    QTest::newRow("too large") << Failure::TooLarge << QString() << 0 << false
                               << "file too large to translate as text (over 64 MiB)";
    QTest::newRow("empty") << Failure::Empty << QString() << 0 << false << "empty text";
    QTest::newRow("reader's message") << Failure::Reader << "Not a valid docx, or missing word/document.xml" << 0
                                      << false << "Not a valid docx, or missing word/document.xml";
    QTest::newRow("engine's message for a block")
        << Failure::Block << "Engine busy" << 3 << false << "block 3 of 12: Engine busy";
    QTest::newRow("block without a message")
        << Failure::Block << QString() << 1 << false << "block 1 of 12: Translation failed";
    // With no message to pass on, reachedLimit replaces the general "Translation failed" of the
    // row above.
    QTest::newRow("block cut off at the answer limit")
        << Failure::Block << QString() << 12 << true
        << "block 12 of 12: the translation reached the answer limit and was cut off";
    // The message must go in as plain text: with chained arg() calls, a later one would replace
    // the %1 inside it.
    QTest::newRow("a percent sign in a message stays")
        << Failure::Block << "100% %1 full" << 2 << false << "block 2 of 12: 100% %1 full";
    QTest::newRow("cannot write") << Failure::CannotWrite << QString() << 0 << false << "cannot write translation";
    QTest::newRow("stopped") << Failure::Stopped << QString() << 0 << false << "Translation stopped";
    // A message given with the stop takes the place of the standard "Translation stopped".
    QTest::newRow("stopped while read") << Failure::Stopped << "Cancelled" << 0 << false << "Cancelled";
}

void TestOutcomeText::reasons()
{
    QFETCH(Failure, failure);
    QFETCH(QString, detail);
    QFETCH(int, block);
    QFETCH(bool, reachedLimit);
    DocumentOutcome outcome;
    // The path is set as in a real outcome, yet no expected reason contains it.
    outcome.path = QStringLiteral("/tmp/report.docx");
    outcome.failure = failure;
    outcome.detail = detail;
    outcome.block = block;
    // The same for every row, hence "of 12" in the block reasons.
    outcome.blocks = 12;
    outcome.reachedLimit = reachedLimit;
    QTEST(failureReason(outcome), "reason");
}

TESSARO_TEST_GUILESS_MAIN(TestOutcomeText)
#include "tst_outcome_text.moc"
