// The batch command of the main window on a real X display with the real engine: fixture models in
// a temporary application folder, the real history database in a temporary HOME, documents built in
// the test (text, Word, text-layer and image-only PDFs) and the real OCR models for scanned pages.
#include "app_settings.h"
#include "block_store.h"
#include "document_probe.h"
#include "translatable_document.h"
#include "app_test_fixtures.h"
#include "composite_ocr_engine.h"
#include "documents_docx_builder.h"
#include "documents_pdf_builder.h"
#include "engine_fixture_models.h"
#include "hy_mt_engine.h"
#include "llama_runtime.h"
#include "local_history.h"
#include "message_box.h"
#include "model_locator.h"
#include "ocr_image_renderer.h"
#include "ocr_tessdata_folder.h"
#include "term_base.h"
#include "tessaro_window.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QMenuBar>
#include <QRegularExpression>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/mount.h>
#include <sys/resource.h>

using namespace tessaro;
using tessaro::test::AppFolder;
using tessaro::test::EngineFixtureModels;

namespace {

const QString kSummaryTail = QStringLiteral("\nTranslations written to *.translated.txt next to each source");
const QString kScannedPdfText =
    QStringLiteral("Could not extract text (this may be a scanned PDF; enable OCR fallback)");

QString sqlite(const QString &database, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {database, sql});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString historyDatabase()
{
    return QDir(dataDirectory()).filePath(QStringLiteral("history.db"));
}

QString historySources()
{
    return sqlite(historyDatabase(), QStringLiteral("SELECT kind || '|' || source FROM history ORDER BY id"));
}

QString expectedSummary(int succeeded, int total, const QStringList &failures = {})
{
    QString summary = QStringLiteral("Succeeded %1 / %2 files.").arg(succeeded).arg(total) + kSummaryTail;
    if (!failures.isEmpty())
        summary += QStringLiteral("\n\nFailed: ") + failures.join(QLatin1Char('\n'));
    return summary;
}

// The blocks of file `file` (from 1) that a progress label says are done; -1 for another file.
// Labels can be passed over when the dialog's own event processing shows a newer one first, so
// tests act on "at least", never on one exact step.
int blocksDone(const QString &label, int file)
{
    static const QRegularExpression pattern(QStringLiteral("File (\\d+) of \\d+ · block (\\d+) of"));
    const QRegularExpressionMatch match = pattern.match(label);
    return match.hasMatch() && match.captured(1).toInt() == file ? match.captured(2).toInt() : -1;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString outputOf(const QString &source)
{
    return source + QStringLiteral(".translated.txt");
}

// What a document of `count` paragraphs, each followed by an empty line, gives when every
// paragraph is answered with `answer`.
QByteArray answeredParagraphs(const QString &answer, int count)
{
    return (QStringList(count, answer).join(QStringLiteral("\n\n")) + QStringLiteral("\n\n")).toUtf8();
}

// The text output of `source` when every block that carries text is answered with `answer`: the
// document's own structure, read by the document reader the batch uses.
QByteArray outputWithAnswers(const QString &source, const QString &answer)
{
    DocumentReadFailure failure = DocumentReadFailure::None;
    QString error;
    const std::unique_ptr<TranslatableDocument> document =
        readTranslatableDocument(source, PdfReadOptions(), &failure, &error);
    if (!document)
        return QByteArray();
    QStringList translations;
    for (const DocumentBlock &block : document->blocks())
        translations.append(block.translate && carriesTranslatableText(block.text) ? answer : block.text);
    return document->translatedText(translations).toUtf8();
}

// An image-only PDF whose pages show rendered screen text: at the reader's 144 dpi each page
// renders back to the image it was made from, which is what the recogniser is tuned for.
bool writeImagePdf(const QString &path, const QList<QImage> &pages)
{
    QPdfWriter writer(path);
    writer.setResolution(144);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const QSize pixels = pages.first().size();
    const QSizeF points(pixels.width() / 2.0, pixels.height() / 2.0);
    writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawImage(QRect(QPoint(0, 0), pixels), pages[i]);
    }
    return painter.end();
}

// Watches the progress dialog while the batch runs: every step the dialog shows passes through
// the progress seam, where this notes the label's first line (the file, or the PDF page) and the
// whole label, and may play the user's part.
class ProgressWatcher {
public:
    using Action = std::function<void(QProgressDialog &dialog, const QString &label)>;
    explicit ProgressWatcher(Action action = {})
        : m_action(std::move(action))
    {
        MessageBox::setProgressHandler([this](QProgressDialog &dialog, int) {
            const QString label = dialog.labelText();
            if (!m_labels.isEmpty() && m_labels.last() == label)
                return;
            m_labels.append(label);
            const QString first = label.section(QLatin1Char('\n'), 0, 0);
            if (m_firstLines.isEmpty() || m_firstLines.last() != first)
                m_firstLines.append(first);
            if (m_action)
                m_action(dialog, label);
        });
    }
    ~ProgressWatcher() { MessageBox::setProgressHandler({}); }
    // The first lines in the order shown, each once in a row.
    QStringList labels() const { return m_firstLines; }
    QStringList fullLabels() const { return m_labels; }

private:
    Action m_action;
    QStringList m_labels;
    QStringList m_firstLines;
};

// Counts the paint events of progress dialogs while it is installed as the application's filter.
class ProgressDialogPaints : public QObject {
public:
    explicit ProgressDialogPaints(int *count)
        : m_count(count)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<QProgressDialog *>(watched))
            ++*m_count;
        return false;
    }

private:
    int *m_count;
};

// The process may write at most `bytes` bytes into any file while this lives; a longer write
// fails with EFBIG as on a full disk instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    bool isActive() const { return m_active; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

// A tiny tmpfs, mounted for the object's lifetime; needs the right to mount (root).
class TinyTmpfs {
public:
    explicit TinyTmpfs(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~TinyTmpfs()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted; }

    // Writes a filler file until the file system has no room left.
    bool fill() const
    {
        QFile filler(QFile::decodeName(m_path) + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'f');
        while (filler.write(byte) == 1) {
        }
        return filler.size() > 0;
    }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

} // namespace

class TestBatchTranslate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void modelNotLoadedShowsTheNoticeOnly();
    void noFileChosenShowsNothing();
    void textWordAndPdfAllSucceed();
    void eachDocumentIsCheckedForItsMatchedTerms();
    void failuresAreListed_data();
    void failuresAreListed();
    void anySuffixButWordAndPdfIsReadAsText_data();
    void anySuffixButWordAndPdfIsReadAsText();
    void cancelStopsTheDocumentInProgress();
    void theWindowStaysLiveWhileABlockIsDecoded();
    void aRunAfterCancelTranslatesOnlyTheMissingBlocks();
    void aRunAfterTheProgramWasKilledTranslatesOnlyTheMissingBlocks();
    void clearHistoryForgetsTheTranslatedBlocks();
    void cancelDuringPdfExtractionFailsThatFile();
    void aPdfThatHangsItsReaderFailsAndTheRunGoesOn();
    void scannedPdfIsRecognisedOnceOcrIsReady();
    void aDocumentBeyondTheContextIsSplitAndJoined();
    void longTextAndMarkdownAreTranslatedWhole();
    void anAnswerAtTheLimitFailsItsDocument();
    void runningTranslationMakesTheEngineRefuse();
    void closedHistoryStillCountsTheDocument();
    void writeFailureKeepsTheEarlierTranslation_data();
    void writeFailureKeepsTheEarlierTranslation();
    void menuEntryRunsTheCommand();

private:
    std::unique_ptr<Tessaro> makeWindow(const QString &modelFile, bool withOcrModels = false);
    QString folder() const { return m_documents->path(); }
    QString documentPath(const QString &name) const { return QDir(folder()).filePath(name); }
    QString writeText(const QString &name, const QByteArray &content)
    {
        const QString path = documentPath(name);
        if (!writeBytes(path, content))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Runs the command on `files` and returns the summary box's text (empty when none was shown).
    QString runBatch(Tessaro *window, const QStringList &files);

    QTemporaryDir m_fixtureDir;
    EngineFixtureModels m_models;
    std::unique_ptr<AppFolder> m_appFolder;
    std::unique_ptr<QTemporaryDir> m_documents;
};

void TestBatchTranslate::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QString error;
    QVERIFY2(m_models.writeAll(m_fixtureDir.path(), kModelHeaderXorKey, &error), qPrintable(error));
    MessageBox::setNonInteractive(true);
}

void TestBatchTranslate::init()
{
    QSettings().clear();
    // The first-run welcome box would open in the middle of a batch, which turns the event loop.
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    AppSettings::instance().load();
    QFile::remove(historyDatabase());
    QFile::remove(QDir(dataDirectory()).filePath(QStringLiteral("termbase.db")));
    // Translated blocks kept by an earlier test would be reused instead of translated.
    QVERIFY(BlockStore::clearFile(BlockStore::defaultPath()));
    // Also drops answers a test preset but did not use.
    MessageBox::setNonInteractive(true);
    MessageBox::setProgressHandler({});
    m_documents = std::make_unique<QTemporaryDir>();
    QVERIFY(m_documents->isValid());
}

void TestBatchTranslate::cleanup()
{
    MessageBox::setProgressHandler({});
    m_documents.reset();
    m_appFolder.reset();
}

std::unique_ptr<Tessaro> TestBatchTranslate::makeWindow(const QString &modelFile, bool withOcrModels)
{
    m_appFolder = std::make_unique<AppFolder>(modelFile, withOcrModels);
    auto window = std::make_unique<Tessaro>(TessaroEnvironment{m_appFolder->path()});
    window->show();
    // A load that does not finish in time gives no window, which fails the calling test.
    if (!QSignalSpy(window.get(), &Tessaro::modelLoadFinished).wait(30000))
        return nullptr;
    return window;
}

QString TestBatchTranslate::runBatch(Tessaro *window, const QStringList &files)
{
    MessageBox::presetOpenFileNames(files);
    window->onBatchTranslate();
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    if (shown.size() != 1 || shown.first().title != QStringLiteral("Batch translation complete") ||
        shown.first().icon != QMessageBox::Information)
        return QString();
    return shown.first().text;
}

void TestBatchTranslate::modelNotLoadedShowsTheNoticeOnly()
{
    auto window = makeWindow(QString());
    QVERIFY(window);
    QVERIFY(!window->engine()->isReady());
    const QString a = writeText(QStringLiteral("a.txt"), "Hello");
    MessageBox::presetOpenFileNames({a});
    window->onBatchTranslate();

    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Information);
    QCOMPARE(shown.first().title, QStringLiteral("Batch Translate"));
    QCOMPARE(shown.first().text, QStringLiteral("Please wait for the translation model to finish loading."));
    QCOMPARE(shown.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(MessageBox::takeAsked().isEmpty()); // no file chooser
    QVERIFY(!QFile::exists(outputOf(a)));
}

void TestBatchTranslate::noFileChosenShowsNothing()
{
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    window->onBatchTranslate(); // nothing preset: the chooser is cancelled
    QCOMPARE(MessageBox::takeAsked(),
             QStringList{QStringLiteral("Select TXT / Markdown / Word / PDF (local translation)")});
    QVERIFY(MessageBox::takeShown().isEmpty());
    QVERIFY(window->findChild<QProgressDialog *>() == nullptr);
}

void TestBatchTranslate::textWordAndPdfAllSucceed()
{
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    const QString a = writeText(QStringLiteral("a.txt"), "Guten Morgen.\nWie geht es dir?\n");
    const QString b = documentPath(QStringLiteral("b.docx"));
    QString error;
    QVERIFY2(test::writeDocx(b, test::wordDocumentXml("<w:p><w:r><w:t>Bonjour le monde</w:t></w:r></w:p>"), &error),
             qPrintable(error));
    const QString c = documentPath(QStringLiteral("c.pdf"));
    test::PdfTestPage page;
    page.lines = QStringList{QStringLiteral("Buenos dias"), QStringLiteral("Hasta luego")};
    QVERIFY2(test::writePdf(c, {page}, &error), qPrintable(error));
    // A translation of an earlier run is replaced, not kept.
    QVERIFY(writeBytes(outputOf(a), "an older translation that is longer than the new one"));

    ProgressWatcher watcher;
    const QString summary = runBatch(window.get(), {a, b, c});
    QCOMPARE(summary, expectedSummary(3, 3));
    QCOMPARE(MessageBox::takeAsked(),
             QStringList{QStringLiteral("Select TXT / Markdown / Word / PDF (local translation)")});

    // UTF-8, no byte-order mark; one answer per paragraph in the source's structure (the text
    // file keeps its last line feed, the PDF's two lines are apart as two paragraphs).
    const QByteArray answer = test::chainModelAnswer().toUtf8();
    QCOMPARE(readBytes(outputOf(a)), answer + '\n');
    QCOMPARE(readBytes(outputOf(b)), answer);
    for (const QString &source : {a, b, c})
        QCOMPARE(readBytes(outputOf(source)), outputWithAnswers(source, test::chainModelAnswer()));
    // The Word file also in its own format, beside the text.
    QVERIFY(QFile::exists(b + QStringLiteral(".translated.docx")));
    QCOMPARE(historySources(), QStringLiteral("0|[batch] a.txt\n0|[batch] b.docx\n0|[batch] c.pdf"));
    QCOMPARE(sqlite(historyDatabase(), QStringLiteral("SELECT result FROM history WHERE source = '[batch] c.pdf'")),
             QString::fromUtf8(readBytes(outputOf(c))));

    const QStringList labels = watcher.labels();
    QVERIFY2(labels.contains(QStringLiteral("Translating: a.txt")), qPrintable(labels.join(QLatin1Char('|'))));
    QVERIFY2(labels.contains(QStringLiteral("Translating: b.docx")), qPrintable(labels.join(QLatin1Char('|'))));
    QVERIFY2(labels.contains(QStringLiteral("c.pdf · extracting text 1/1")), qPrintable(labels.join(QLatin1Char('|'))));
    // The dialog closed itself at the end.
    QProgressDialog *dialog = window->findChild<QProgressDialog *>();
    QVERIFY(!dialog || !dialog->isVisible());
}

void TestBatchTranslate::eachDocumentIsCheckedForItsMatchedTerms()
{
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    // The chain model answers "Hé, 世界!" to every block: '世界' is applied wherever 'world'
    // matched, 'Hallo' never is.
    QVERIFY(window->glossary()->upsert({QStringLiteral("hello"), QStringLiteral("Hallo"), QString()}));
    QVERIFY(window->glossary()->upsert({QStringLiteral("world"), QStringLiteral("世界"), QString()}));
    QVERIFY(window->glossary()->upsert({QStringLiteral("moon"), QStringLiteral("Mond"), QString()}));
    const QString a = writeText(QStringLiteral("a.txt"), "Hello there.\n\nThe world turns.\n");
    // Follows a document that matched 'hello': each document is checked on its own terms.
    const QString b = writeText(QStringLiteral("b.txt"), "A small world.\n");
    const QString c = writeText(QStringLiteral("c.txt"), "Nothing to match.\n");
    QCOMPARE(runBatch(window.get(), {a, b, c}),
             expectedSummary(3, 3) + QStringLiteral("\n\na.txt: Glossary: 1 of 2 terms applied; missing: 'hello'"
                                                    "\nb.txt: Glossary: 1 of 1 terms applied"));
}

void TestBatchTranslate::failuresAreListed_data()
{
    QTest::addColumn<QStringList>("names");
    // What each file holds: "empty", "blank", "missing" (not created), "huge" (over the text cap),
    // "folder" (a folder with that name), "text" (plain text, which is not a Word or PDF file).
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("expectedFailures");

    QTest::newRow("empty text file") << QStringList{QStringLiteral("empty.txt")} << QStringLiteral("empty")
                                     << QStringList{QStringLiteral("empty.txt: empty text")};
    QTest::newRow("white space only") << QStringList{QStringLiteral("blank.md")} << QStringLiteral("blank")
                                      << QStringList{QStringLiteral("blank.md: empty text")};
    QTest::newRow("text file gone") << QStringList{QStringLiteral("gone.txt")} << QStringLiteral("missing")
                                    << QStringList{QStringLiteral("gone.txt: cannot read")};
    QTest::newRow("folder picked") << QStringList{QStringLiteral("notes.txt")} << QStringLiteral("folder")
                                   << QStringList{QStringLiteral("notes.txt: cannot read")};
    QTest::newRow("text over 64 MiB") << QStringList{QStringLiteral("huge.txt")} << QStringLiteral("huge")
                                      << QStringList{QStringLiteral(
                                             "huge.txt: file too large to translate as text (over 64 MiB)")};
    QTest::newRow("Word file gone") << QStringList{QStringLiteral("gone.docx")} << QStringLiteral("missing")
                                    << QStringList{QStringLiteral("gone.docx: File does not exist")};
    QTest::newRow("not a Word file") << QStringList{QStringLiteral("plain.docx")} << QStringLiteral("text")
                                     << QStringList{QStringLiteral(
                                            "plain.docx: Not a valid docx, or missing word/document.xml")};
    QTest::newRow("not a PDF") << QStringList{QStringLiteral("plain.PDF")} << QStringLiteral("text")
                               << QStringList{QStringLiteral("plain.PDF: Not a valid PDF")};

    QStringList ten;
    QStringList firstEight;
    for (int n = 1; n <= 10; ++n) {
        ten.append(QStringLiteral("f%1.txt").arg(n, 2, 10, QLatin1Char('0')));
        if (n <= 8)
            firstEight.append(ten.last() + QStringLiteral(": empty text"));
    }
    QTest::newRow("ten failures, eight listed") << ten << QStringLiteral("empty") << firstEight;
}

void TestBatchTranslate::failuresAreListed()
{
    QFETCH(QStringList, names);
    QFETCH(QString, content);
    QFETCH(QStringList, expectedFailures);

    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    QStringList files;
    for (const QString &name : names) {
        const QString path = documentPath(name);
        files.append(path);
        if (content == QLatin1String("empty")) {
            QVERIFY(writeBytes(path, QByteArray()));
        } else if (content == QLatin1String("blank")) {
            QVERIFY(writeBytes(path, " \n\t\r\n  \n"));
        } else if (content == QLatin1String("text")) {
            QVERIFY(writeBytes(path, "plain words"));
        } else if (content == QLatin1String("folder")) {
            QVERIFY(QDir(folder()).mkdir(name));
        } else if (content == QLatin1String("huge")) {
            // Sparse: one byte over the cap costs no disk space.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(64LL * 1024 * 1024 + 1));
        }
    }

    QCOMPARE(runBatch(window.get(), files), expectedSummary(0, int(names.size()), expectedFailures));
    for (const QString &path : files)
        QVERIFY2(!QFileInfo(outputOf(path)).isFile(), qPrintable(path));
    QCOMPARE(window->history()->count(), 0);
}

void TestBatchTranslate::anySuffixButWordAndPdfIsReadAsText_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("upper-case TXT") << QStringLiteral("NOTES.TXT");
    QTest::newRow("mixed-case Markdown") << QStringLiteral("Readme.Md");
    QTest::newRow("markdown") << QStringLiteral("guide.markdown");
    QTest::newRow("log file") << QStringLiteral("server.log");
    QTest::newRow("no suffix") << QStringLiteral("LICENSE");
}

void TestBatchTranslate::anySuffixButWordAndPdfIsReadAsText()
{
    QFETCH(QString, name);
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    // UTF-8 with characters outside Latin-1; a Word or PDF reader would refuse this file.
    const QString path = writeText(name, QStringLiteral("Grüße aus 東京\r\nZweite Zeile\n").toUtf8());

    QCOMPARE(runBatch(window.get(), {path}), expectedSummary(1, 1));
    // The two lines are one paragraph; its line feed at the end stays.
    QCOMPARE(readBytes(outputOf(path)), test::chainModelAnswer().toUtf8() + '\n');
    QCOMPARE(historySources(), QStringLiteral("0|[batch] ") + name);
}

void TestBatchTranslate::cancelStopsTheDocumentInProgress()
{
    auto window = makeWindow(m_models.medium());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    QStringList files{writeText(QStringLiteral("doc1.txt"), "A short one.")};
    // Long enough that finishing it would take the fixture minutes.
    QByteArray longText;
    for (int i = 0; i < 2000; ++i)
        longText += "Paragraph " + QByteArray::number(i) + " of the long document.\n\n";
    files.append(writeText(QStringLiteral("doc2.txt"), longText));
    for (int n = 3; n <= 5; ++n)
        files.append(writeText(QStringLiteral("doc%1.txt").arg(n), "Some text to translate"));

    QElapsedTimer sinceCancel;
    ProgressWatcher watcher([&sinceCancel](QProgressDialog &dialog, const QString &label) {
        if (!sinceCancel.isValid() && blocksDone(label, 2) >= 3) {
            sinceCancel.start();
            dialog.cancel();
        }
    });
    const QString summary = runBatch(window.get(), files);
    QVERIFY(sinceCancel.isValid());
    // The block in progress stops within a decode step of the tiny fixture; the bound only
    // allows for a loaded machine.
    QVERIFY2(sinceCancel.elapsed() < 5000, qPrintable(QString::number(sinceCancel.elapsed())));
    QCOMPARE(summary, expectedSummary(1, 5, {QStringLiteral("doc2.txt: Cancelled")}));
    QVERIFY(QFile::exists(outputOf(files[0])));
    for (int i = 1; i < 5; ++i)
        QVERIFY(!QFile::exists(outputOf(files[i])));
    QCOMPARE(historySources(), QStringLiteral("0|[batch] doc1.txt"));
}

void TestBatchTranslate::theWindowStaysLiveWhileABlockIsDecoded()
{
    auto window = makeWindow(m_models.endless());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    // One block whose answer runs to the answer limit: a long decode.
    const QString path = writeText(QStringLiteral("story.txt"), "Once upon a time");

    // While the model decodes (the dialog shows a speed), a timer keeps firing and the dialog
    // keeps repainting.
    int ticks = 0;
    int paints = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QProgressDialog *dialog = window->findChild<QProgressDialog *>();
        if (!dialog || !window->engine()->isBusy() || !dialog->labelText().contains(QLatin1String("tokens/s")))
            return;
        ++ticks;
        dialog->repaint();
    });
    ProgressDialogPaints counter(&paints);
    qApp->installEventFilter(&counter);
    timer.start();
    const QString summary = runBatch(window.get(), {path});
    qApp->removeEventFilter(&counter);
    QCOMPARE(summary,
             expectedSummary(0, 1,
                             {QStringLiteral("story.txt: block 1 of 1: the translation reached the answer limit and was "
                                             "cut off")}));
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    QVERIFY2(paints >= 3, qPrintable(QString::number(paints)));
}

void TestBatchTranslate::aRunAfterCancelTranslatesOnlyTheMissingBlocks()
{
    auto window = makeWindow(m_models.medium());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    QByteArray text;
    for (int i = 0; i < 20; ++i)
        text += "Paragraph " + QByteArray::number(i) + ".\n\n";
    const QString path = writeText(QStringLiteral("report.txt"), text);
    {
        ProgressWatcher watcher([](QProgressDialog &dialog, const QString &label) {
            if (blocksDone(label, 1) >= 5 && !dialog.wasCanceled())
                dialog.cancel();
        });
        QCOMPARE(runBatch(window.get(), {path}), expectedSummary(0, 1, {QStringLiteral("report.txt: Cancelled")}));
    }
    QVERIFY(!QFile::exists(outputOf(path)));
    const int kept = sqlite(BlockStore::defaultPath(), QStringLiteral("SELECT count(*) FROM blocks")).toInt();
    QVERIFY2(kept >= 5 && kept < 20, qPrintable(QString::number(kept)));

    QCOMPARE(runBatch(window.get(), {path}), expectedSummary(1, 1));
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("Batch: %1 blocks translated, %2 taken from earlier runs").arg(20 - kept).arg(kept));
    QCOMPARE(readBytes(outputOf(path)), answeredParagraphs(test::mediumModelAnswer(), 20));
}

void TestBatchTranslate::aRunAfterTheProgramWasKilledTranslatesOnlyTheMissingBlocks()
{
    QByteArray text;
    for (int i = 0; i < 20; ++i)
        text += "Paragraph " + QByteArray::number(i) + ".\n\n";
    const QString path = writeText(QStringLiteral("report.txt"), text);
    auto keptBlocks = [] {
        return sqlite(BlockStore::defaultPath(), QStringLiteral("SELECT count(*) FROM blocks")).toInt();
    };

    // The same window in a process of its own, with this HOME, killed without warning in the
    // middle of the document.
    {
        AppFolder appFolder(m_models.medium());
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--batch-child"), appFolder.path(), path});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(keptBlocks() >= 3, 120000);
        QVERIFY(::kill(pid_t(child.processId()), SIGKILL) == 0);
        QVERIFY(child.waitForFinished(10000));
    }
    const int kept = keptBlocks();
    QVERIFY2(kept >= 3 && kept < 20, qPrintable(QString::number(kept)));
    QVERIFY(!QFile::exists(outputOf(path)));

    auto window = makeWindow(m_models.medium());
    QVERIFY(window);
    QCOMPARE(runBatch(window.get(), {path}), expectedSummary(1, 1));
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("Batch: %1 blocks translated, %2 taken from earlier runs").arg(20 - kept).arg(kept));
    QCOMPARE(readBytes(outputOf(path)), answeredParagraphs(test::mediumModelAnswer(), 20));
}

void TestBatchTranslate::clearHistoryForgetsTheTranslatedBlocks()
{
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    const QString path = writeText(QStringLiteral("a.txt"), "One.\n\nTwo.\n");
    QCOMPARE(runBatch(window.get(), {path}), expectedSummary(1, 1));
    QCOMPARE(sqlite(BlockStore::defaultPath(), QStringLiteral("SELECT count(*) FROM blocks")), QStringLiteral("2"));
    MessageBox::setNonInteractive(true, QMessageBox::Yes);
    window->onClearHistory();
    QCOMPARE(sqlite(BlockStore::defaultPath(), QStringLiteral("SELECT count(*) FROM blocks")), QStringLiteral("0"));
    QCOMPARE(window->history()->count(), 0);
}

void TestBatchTranslate::cancelDuringPdfExtractionFailsThatFile()
{
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    const QString first = writeText(QStringLiteral("first.txt"), "Before the PDF");
    const QString pdf = documentPath(QStringLiteral("long.pdf"));
    // Long enough that the reader is still at it when the dialog shows its second page.
    QList<test::PdfTestPage> pages(300);
    for (int i = 0; i < pages.size(); ++i)
        pages[i].lines = QStringList{QStringLiteral("Page %1 text").arg(i + 1)};
    QVERIFY(test::writePdf(pdf, pages));
    const QString last = writeText(QStringLiteral("last.txt"), "After the PDF");

    ProgressWatcher watcher([](QProgressDialog &dialog, const QString &label) {
        static const QRegularExpression page(QStringLiteral("^long\\.pdf · extracting text (\\d+)/300\n"));
        const QRegularExpressionMatch match = page.match(label);
        if (match.hasMatch() && match.captured(1).toInt() >= 2 && !dialog.wasCanceled())
            dialog.cancel();
    });
    QCOMPARE(runBatch(window.get(), {first, pdf, last}),
             expectedSummary(1, 3, {QStringLiteral("long.pdf: Cancelled")}));
    QVERIFY(!QFile::exists(outputOf(pdf)));
    QVERIFY(!QFile::exists(outputOf(last)));
    QCOMPARE(historySources(), QStringLiteral("0|[batch] first.txt"));
    QVERIFY(!watcher.labels().contains(QStringLiteral("long.pdf · extracting text 300/300")));
}

void TestBatchTranslate::aPdfThatHangsItsReaderFailsAndTheRunGoesOn()
{
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    // Qt PDF's load never returns on this file.
    const QString loop = documentPath(QStringLiteral("loop.pdf"));
    QVERIFY(test::writePdfBytes(loop, test::selfListingPdf()));
    const QString next = writeText(QStringLiteral("next.txt"), "Guten Morgen.");

    // A run that never ends would keep the test here for good: past the bound, it ends the test.
    const int boundMs = (DocumentProbe::kTimeoutSeconds + 60) * 1000;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout,
                     [boundMs] { qFatal("the batch with a hanging PDF did not end within %d ms", boundMs); });
    watchdog.start(boundMs);
    // While the hanging file is being read, a timer keeps firing and the dialog keeps repainting.
    int ticks = 0;
    int paints = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QProgressDialog *dialog = window->findChild<QProgressDialog *>();
        if (!dialog || !dialog->isVisible() || !dialog->labelText().startsWith(QLatin1String("Translating: loop.pdf")))
            return;
        ++ticks;
        dialog->repaint();
    });
    ProgressDialogPaints counter(&paints);
    qApp->installEventFilter(&counter);
    timer.start();
    QElapsedTimer run;
    run.start();
    const QString summary = runBatch(window.get(), {loop, next});
    const qint64 elapsed = run.elapsed();
    watchdog.stop();
    qApp->removeEventFilter(&counter);

    QCOMPARE(summary,
             expectedSummary(1, 2, {QStringLiteral("loop.pdf: cannot read (the document did not open within 15 s)")}));
    QCOMPARE(readBytes(outputOf(next)), outputWithAnswers(next, test::chainModelAnswer()));
    QVERIFY(!QFile::exists(outputOf(loop)));
    QCOMPARE(historySources(), QStringLiteral("0|[batch] next.txt"));
    QVERIFY2(elapsed >= DocumentProbe::kTimeoutSeconds * 1000, qPrintable(QString::number(elapsed)));
    // The time limit is seconds; a timer every 10 ms fires hundreds of times in it.
    QVERIFY2(ticks >= 100, qPrintable(QString::number(ticks)));
    QVERIFY2(paints >= 100, qPrintable(QString::number(paints)));
}

void TestBatchTranslate::scannedPdfIsRecognisedOnceOcrIsReady()
{
    const QString scan = documentPath(QStringLiteral("scan.pdf"));
    test::OcrRenderStyle style;
    style.pixelSize = 16;
    QList<QImage> images;
    for (int page = 0; page < 2; ++page) {
        const QStringList lines = test::ocrLinesToWidth(style, 3, 1100, page * 3);
        images.append(test::renderOcrScreen(lines, style, QSize(1280, 720)).image);
    }
    QVERIFY(writeImagePdf(scan, images));
    // A scan of nothing but paper: recognition runs and finds no text.
    const QString blank = documentPath(QStringLiteral("blank-scan.pdf"));
    QVERIFY(test::writeScannedPdf(blank, 1));

    {
        // No OCR models and no Tesseract languages: the OCR engine never becomes ready.
        test::OcrTessdataFolder noLanguages;
        const QByteArray savedPrefix = qgetenv("TESSDATA_PREFIX");
        qputenv("TESSDATA_PREFIX", QFile::encodeName(noLanguages.path()));
        m_appFolder = std::make_unique<AppFolder>(m_models.chain(), false);
        auto window = std::make_unique<Tessaro>(TessaroEnvironment{m_appFolder->path()});
        QSignalSpy ocrChosen(window->ocrEngine(), &CompositeOcrEngine::engineReady);
        QSignalSpy loaded(window.get(), &Tessaro::modelLoadFinished);
        window->show();
        QVERIFY(loaded.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(ocrChosen.count() > 0, 30000);
        if (savedPrefix.isNull())
            qunsetenv("TESSDATA_PREFIX");
        else
            qputenv("TESSDATA_PREFIX", savedPrefix);
        QVERIFY(!window->ocrEngine()->isReady());

        ProgressWatcher watcher;
        QCOMPARE(runBatch(window.get(), {scan}),
                 expectedSummary(0, 1, {QStringLiteral("scan.pdf: ") + kScannedPdfText}));
        QVERIFY(!watcher.labels().contains(QStringLiteral("scan.pdf · OCR 1/2")));
        QVERIFY(!QFile::exists(outputOf(scan)));
    }

    auto window = makeWindow(m_models.chain(), true);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->ocrEngine()->isReady(), 60000);
    ProgressWatcher watcher;
    QCOMPARE(runBatch(window.get(), {scan, blank}),
             expectedSummary(1, 2, {QStringLiteral("blank-scan.pdf: OCR could not recognize any text")}));
    // Every paragraph of every page is answered, the paragraphs apart by an empty line; a
    // paragraph longer than a request (the Chinese lines take three byte tokens a character) is
    // answered piece by piece, the answers joined by a space.
    const QStringList paragraphs = QString::fromUtf8(readBytes(outputOf(scan))).split(QStringLiteral("\n\n"));
    QVERIFY2(paragraphs.size() >= 2, qPrintable(paragraphs.join(QLatin1Char('|'))));
    const QString answer = test::chainModelAnswer();
    for (const QString &paragraph : paragraphs) {
        const int pieces = int((paragraph.size() + 1) / (answer.size() + 1));
        QCOMPARE(paragraph, QStringList(pieces, answer).join(QLatin1Char(' ')));
    }
    QCOMPARE(historySources(), QStringLiteral("0|[batch] scan.pdf"));
    const QStringList labels = watcher.labels();
    const QStringList expected{QStringLiteral("Batch translating…"), QStringLiteral("Translating: scan.pdf"),
                               QStringLiteral("scan.pdf · extracting text 1/2"),
                               QStringLiteral("scan.pdf · extracting text 2/2"), QStringLiteral("scan.pdf · OCR 1/2"),
                               QStringLiteral("scan.pdf · OCR 2/2")};
    QVERIFY2(labels.mid(0, expected.size()) == expected, qPrintable(labels.join(QLatin1Char('|'))));
    QVERIFY2(labels.contains(QStringLiteral("blank-scan.pdf · OCR 1/1")), qPrintable(labels.join(QLatin1Char('|'))));
}

void TestBatchTranslate::aDocumentBeyondTheContextIsSplitAndJoined()
{
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    // One byte token per character and no sentence end: far more than the 4096-token context
    // holds, cut at the token limit into pieces whose answers are joined.
    const QString path = writeText(QStringLiteral("long.txt"), QByteArray(5000, 'x'));
    QCOMPARE(runBatch(window.get(), {path}), expectedSummary(1, 1));
    const QString output = QString::fromUtf8(readBytes(outputOf(path)));
    const QString answer = test::chainModelAnswer();
    const int pieces = int((output.size() + 1) / (answer.size() + 1));
    QCOMPARE(output, QStringList(pieces, answer).join(QLatin1Char(' ')));
    // Each piece leaves room for its answer: at most half the 1024-token answer limit of text.
    QVERIFY2(pieces >= 5000 / (LlamaRuntime::kMaxGeneratedTokens / 2), qPrintable(QString::number(pieces)));
    QCOMPARE(window->history()->count(), 1);
}

void TestBatchTranslate::longTextAndMarkdownAreTranslatedWhole()
{
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    // 20,000 words: 400 paragraphs of 50, each one request (the fixture's tokenizer takes a byte
    // token a character, three for a space).
    QByteArray text;
    for (int p = 0; p < 400; ++p) {
        for (int w = 0; w < 50; ++w)
            text += "w" + QByteArray::number((p * 50 + w) % 97) + (w == 49 ? ".\n\n" : " ");
    }
    const QString plain = writeText(QStringLiteral("book.txt"), text);
    // A long Markdown file: headings, lists, a quote, a table and code, 20 times over.
    QByteArray markdown;
    for (int i = 0; i < 20; ++i) {
        markdown += "## Chapter " + QByteArray::number(i) + "\n\nSome prose with `inline code` and a "
                    "[link](https://example.org/" + QByteArray::number(i) + ").\n\n"
                    "- first point\n- second point\n\n1. step one\n2. step two\n\n> A quoted line.\n\n"
                    "| Name | Value |\n|------|-------|\n| alpha | beta |\n\n```\nkeep(this);\n```\n\n";
    }
    const QString md = writeText(QStringLiteral("guide.md"), markdown);

    QCOMPARE(runBatch(window.get(), {plain, md}), expectedSummary(2, 2));
    const QString answer = test::chainModelAnswer();
    QCOMPARE(readBytes(outputOf(plain)), answeredParagraphs(answer, 400));
    const QString translated = QString::fromUtf8(readBytes(outputOf(md)));
    QCOMPARE(translated.toUtf8(), outputWithAnswers(md, answer));
    // The markup and the code stand as they were, around one answer per block.
    QCOMPARE(translated.count(QStringLiteral("## ")), 20);
    QCOMPARE(translated.count(QStringLiteral("\n- ")), 40);
    QCOMPARE(translated.count(QStringLiteral("\n1. ")), 20);
    QCOMPARE(translated.count(QStringLiteral("\n> ")), 20);
    QCOMPARE(translated.count(QStringLiteral("|------|-------|")), 20);
    QCOMPARE(translated.count(QStringLiteral("```\nkeep(this);\n```")), 20);
    QCOMPARE(translated.count(QStringLiteral("`inline code`")), 20);
    QCOMPARE(translated.count(QStringLiteral("(https://example.org/")), 20);
    QVERIFY(!translated.contains(QLatin1String("Chapter")));
    QVERIFY(!translated.contains(QLatin1String("point")));
}

void TestBatchTranslate::anAnswerAtTheLimitFailsItsDocument()
{
    auto window = makeWindow(m_models.endless());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    // The second block, a number, passes through: one answer runs to the limit.
    const QString path = writeText(QStringLiteral("story.txt"), "Once upon a time.\n\n42\n");
    QCOMPARE(runBatch(window.get(), {path}),
             expectedSummary(0, 1,
                             {QStringLiteral("story.txt: block 1 of 2: the translation reached the answer limit and was "
                                             "cut off")}));
    QVERIFY(!QFile::exists(outputOf(path)));
    QCOMPARE(window->history()->count(), 0);
}

void TestBatchTranslate::runningTranslationMakesTheEngineRefuse()
{
    auto window = makeWindow(m_models.endless());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    const QString path = writeText(QStringLiteral("doc.txt"), "Text that meets a running request");
    // A translation from the Translate page holds the engine for its whole (long) answer.
    window->findChild<QPlainTextEdit *>(QStringLiteral("sourceEdit"))->setPlainText(QStringLiteral("Hello"));
    window->onPrimaryClicked();
    QCOMPARE(runBatch(window.get(), {path}), expectedSummary(0, 1, {QStringLiteral("doc.txt: Engine busy")}));
    QVERIFY(!QFile::exists(outputOf(path)));
    // The page's own request still ends and is recorded; the batch recorded nothing.
    // The pane shows the answer while it grows, so the record is what tells the request has ended.
    auto *result = window->findChild<QPlainTextEdit *>(QStringLiteral("resultEdit"));
    QTRY_COMPARE_WITH_TIMEOUT(historySources(), QStringLiteral("0|Hello"), 120000);
    QCOMPARE(result->toPlainText(), QString(LlamaRuntime::kMaxGeneratedTokens, QLatin1Char('a')));
}

void TestBatchTranslate::closedHistoryStillCountsTheDocument()
{
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    // Re-opening on a path that cannot be a database leaves the store closed.
    QVERIFY(!window->history()->open(QStringLiteral("/proc/no-such-folder/history.db")));
    QVERIFY(!window->history()->isReady());
    const QString path = writeText(QStringLiteral("a.txt"), "Hello");
    QCOMPARE(runBatch(window.get(), {path}), expectedSummary(1, 1));
    QCOMPARE(readBytes(outputOf(path)), test::chainModelAnswer().toUtf8());
    QCOMPARE(sqlite(historyDatabase(), QStringLiteral("SELECT count(*) FROM history")), QStringLiteral("0"));
}

void TestBatchTranslate::writeFailureKeepsTheEarlierTranslation_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("file size limit") << QStringLiteral("limit");
    QTest::newRow("full tmpfs") << QStringLiteral("tmpfs");
    QTest::newRow("target is a folder") << QStringLiteral("folder");
}

void TestBatchTranslate::writeFailureKeepsTheEarlierTranslation()
{
    QFETCH(QString, mode);
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());

    QString dir = folder();
    std::unique_ptr<TinyTmpfs> tmpfs;
    if (mode == QLatin1String("tmpfs")) {
        dir = documentPath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(dir));
        tmpfs = std::make_unique<TinyTmpfs>(dir);
        if (!tmpfs->isMounted())
            QSKIP("mounting a tmpfs is not permitted here");
    }
    const QString source = QDir(dir).filePath(QStringLiteral("x.txt"));
    const QString after = writeText(QStringLiteral("y.txt"), "The file after it");
    QVERIFY(writeBytes(source, "Text whose translation cannot be stored"));
    const QByteArray earlier = "An earlier translation, long enough to tell apart\n";
    if (mode == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(outputOf(source)));
    else
        QVERIFY(writeBytes(outputOf(source), earlier));
    const QStringList before = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QString summary;
    if (mode == QLatin1String("limit")) {
        FileSizeLimit limit(4); // fewer bytes than the answer has
        QVERIFY(limit.isActive());
        summary = runBatch(window.get(), {source});
    } else {
        if (tmpfs)
            QVERIFY(tmpfs->fill());
        summary = runBatch(window.get(), {source, after});
    }
    const bool second = mode != QLatin1String("limit");
    QCOMPARE(summary,
             expectedSummary(second ? 1 : 0, second ? 2 : 1, {QStringLiteral("x.txt: cannot write translation")}));

    if (mode == QLatin1String("folder"))
        QVERIFY(QFileInfo(outputOf(source)).isDir());
    else
        QCOMPARE(readBytes(outputOf(source)), earlier);
    if (tmpfs)
        QFile::remove(QDir(dir).filePath(QStringLiteral("filler")));
    // No half-written temporary file is left beside it.
    QStringList now = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QStringList expected = before;
    expected.removeAll(QStringLiteral("filler"));
    if (dir == folder() && second)
        expected.append(QStringLiteral("y.txt.translated.txt"));
    expected.sort();
    now.sort();
    QCOMPARE(now, expected);
    QCOMPARE(historySources(), second ? QStringLiteral("0|[batch] y.txt") : QString());
}

void TestBatchTranslate::menuEntryRunsTheCommand()
{
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    QAction *entry = nullptr;
    QAction *exportEntry = nullptr;
    for (QAction *menu : window->menuBar()->actions()) {
        if (!menu->menu())
            continue;
        for (QAction *action : menu->menu()->actions()) {
            if (action->text() == QStringLiteral("&Batch Translate TXT/MD/DOCX/PDF…"))
                entry = action;
            else if (action->text() == QStringLiteral("&Export History…"))
                exportEntry = action;
        }
    }
    QVERIFY(entry);
    QVERIFY(entry->isEnabled());
    QVERIFY(exportEntry);
    const QString path = writeText(QStringLiteral("menu.txt"), "Hello from the menu");
    MessageBox::presetOpenFileNames({path});
    entry->trigger();
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, expectedSummary(1, 1));
    QVERIFY(QFile::exists(outputOf(path)));
}

// The child of the kill test: the window, on the application folder of argv[2], translating the
// document of argv[3] until it is killed.
int runBatchChild(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    MessageBox::setNonInteractive(true);
    Tessaro window(TessaroEnvironment{QString::fromLocal8Bit(argv[2])});
    QSignalSpy loaded(&window, &Tessaro::modelLoadFinished);
    window.show();
    if (!loaded.wait(60000))
        return 3;
    MessageBox::presetOpenFileNames({QString::fromLocal8Bit(argv[3])});
    window.onBatchTranslate();
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--batch-child") == 0)
        return runBatchChild(argc, argv);
    tessaro::test::TemporaryHome home;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestBatchTranslate test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_batch_translate.moc"
