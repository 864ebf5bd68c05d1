// The real tessaro-translate executable, run as a user runs it: with no display (DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM unset), on the fixture models through the real llama.cpp,
// on documents written here, with a HOME of the test's own. Its standard streams are read as a
// shell would see them; the progress line is looked for on a pseudo-terminal made by script(1).
#include "block_store.h"
#include "app_settings.h"
#include "document_probe.h"
#include "documents_docx_builder.h"
#include "documents_pdf_builder.h"
#include "engine_fixture_models.h"
#include "language_table.h"
#include "model_locator.h"
#include "ocr_image_renderer.h"
#include "other_local_user.h"
#include "term_base.h"
#include "test_environment.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSet>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>

using namespace tessaro;
using tessaro::test::EngineFixtureModels;

namespace {

constexpr int kRunTimeoutMs = 120000;
const QByteArray kEraseLine("\r\x1b[K");

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString errText() const { return QString::fromUtf8(err); }
};

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString shellQuoted(const QString &word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// An image-only PDF whose page shows rendered screen text: at the reader's 144 dpi the page
// renders back to the image it was made from, which is what the recogniser is tuned for.
bool writeImagePdf(const QString &path, const QImage &page)
{
    QPdfWriter writer(path);
    writer.setResolution(144);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const QSizeF points(page.width() / 2.0, page.height() / 2.0);
    writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.drawImage(QRect(QPoint(0, 0), page.size()), page);
    return painter.end();
}

// The program beside shared objects of the build, in a folder of its own with no models folder
// near it (three levels below the build folder, past the "../../models" and "../../../models" a
// build tree's program looks at): it finds a model only where an installed program would.
class IsolatedProgram {
public:
    bool create(QString *error)
    {
        const QDir bin(QCoreApplication::applicationDirPath());
        m_root = std::make_unique<QTemporaryDir>(bin.filePath(QStringLiteral("../cli-test-XXXXXX")));
        m_folder = QDir(m_root->path()).filePath(QStringLiteral("a/b"));
        if (!m_root->isValid() || !QDir().mkpath(m_folder)) {
            *error = QStringLiteral("cannot make the program's folder");
            return false;
        }
        const QDir dir(m_folder);
        for (const QString &name : bin.entryList({QStringLiteral("lib*.so*")}, QDir::Files))
            QFile::link(bin.filePath(name), dir.filePath(name));
        for (const QString &program : {QStringLiteral("tessaro-translate"), QStringLiteral("tessaro-model-probe"),
                                       QStringLiteral("tessaro-document-probe")}) {
            // Hard links: a symbolic link would lead the program back to the build's folder.
            if (::link(QFile::encodeName(bin.filePath(program)).constData(),
                       QFile::encodeName(dir.filePath(program)).constData()) != 0 &&
                !QFile::copy(bin.filePath(program), dir.filePath(program))) {
                *error = QStringLiteral("cannot place %1").arg(program);
                return false;
            }
        }
        return true;
    }
    QString folder() const { return m_folder; }
    QString program() const { return QDir(m_folder).filePath(QStringLiteral("tessaro-translate")); }

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_folder;
};

} // namespace

class TestTessaroTranslate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void helpAndVersion_data();
    void helpAndVersion();
    void standardInputToStandardOutput_data();
    void standardInputToStandardOutput();
    void standardInputIntoTheOutputFile();
    void filesBesideTheirSources();
    void filesUnderTheOutputFolder();
    void exitStatus_data();
    void exitStatus();
    void unknownLanguageListsTheKnownOnes();
    void noModelNamesTheFoldersSearched();
    void findsAndUnscramblesTheModelAsTheWindowDoes();
    void glossaryHintsReachTheRequests();
    void scannedPdfIsReadThroughOcr();
    void progressOnlyOnATerminal_data();
    void progressOnlyOnATerminal();
    void interruptStopsCleanly_data();
    void interruptStopsCleanly();
    void withoutHomeTheAccountsHomeIsUsed();
    void interruptEndsTheReadOfAHangingPdf();

private:
    Run run(const QStringList &arguments, const QByteArray &input = QByteArray(), const QString &program = QString());
    // `command` run by the shell on a pseudo-terminal: its standard streams are the terminal
    // unless the command redirects them. Everything the terminal received comes back as `out`.
    Run runOnTerminal(const QString &command);
    QString file(const QString &name) const { return QDir(m_work->path()).filePath(name); }
    // The files in the runs' temporary folder and in the private folder there that holds the
    // unscrambled model copies.
    QStringList temporaryFiles() const
    {
        const QDir temp(m_temporaryFolder.path());
        return temp.entryList(QDir::Files) +
               QDir(temp.filePath(QStringLiteral("tessaro-%1").arg(::geteuid()))).entryList(QDir::Files);
    }
    QStringList modelArguments() const { return {QStringLiteral("--model"), m_models.chain()}; }

    QTemporaryDir m_fixtures;
    EngineFixtureModels m_models;
    QString m_program;
    QProcessEnvironment m_environment;
    QTemporaryDir m_temporaryFolder; // TMPDIR of the runs: where an unscrambled copy would stay
    QTemporaryDir m_noSystemData;
    std::unique_ptr<QTemporaryDir> m_work;
    IsolatedProgram m_isolated;
};

void TestTessaroTranslate::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QString error;
    QVERIFY2(m_models.writeAll(m_fixtures.path(), kModelHeaderXorKey, &error), qPrintable(error));
    m_program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessaro-translate"));
    QVERIFY(QFileInfo(m_program).isExecutable());
    QVERIFY2(m_isolated.create(&error), qPrintable(error));

    // No display of any kind, and no system data folder that might hold a model of the machine's.
    m_environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        m_environment.remove(QString::fromLatin1(name));
    m_environment.insert(QStringLiteral("XDG_DATA_DIRS"), m_noSystemData.path());
    // The test looks for the folders the program searches with the same system data folders.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_noSystemData.path()));
    m_environment.insert(QStringLiteral("TMPDIR"), m_temporaryFolder.path());
}

void TestTessaroTranslate::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    // Each test starts without the block store of earlier runs, so that every block is translated.
    QFile::remove(BlockStore::defaultPath());
}


// Waits for `process` (killed past the bound) and takes what it wrote and how it ended.
static Run finish(QProcess &process)
{
    Run result;
    if (!process.waitForFinished(kRunTimeoutMs))
        process.kill();
    process.waitForFinished(5000);
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

Run TestTessaroTranslate::run(const QStringList &arguments, const QByteArray &input, const QString &program)
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setWorkingDirectory(m_work->path());
    process.start(program.isEmpty() ? m_program : program, arguments);
    Run result;
    if (!process.waitForStarted(10000))
        return result;
    process.write(input);
    process.closeWriteChannel();
    return finish(process);
}

Run TestTessaroTranslate::runOnTerminal(const QString &command)
{
    QProcess process;
    QProcessEnvironment environment = m_environment;
    // script(1) runs the command with $SHELL; the command needs bash's pipefail.
    environment.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/bash"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_work->path());
    process.start(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    Run result;
    if (!process.waitForStarted(10000))
        return result;
    return finish(process);
}

void TestTessaroTranslate::helpAndVersion_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("says");
    QTest::newRow("--help") << "--help"
                            << QStringList{"Usage: tessaro-translate [options] [FILE... | -]",
                                           "--from <LANG>",
                                           "--to <LANG>",
                                           "--style <STYLE>",
                                           "--model <FILE>",
                                           "--no-glossary",
                                           "--parallel <N>",
                                           "--gpu-layers <N>",
                                           "--output <PATH>",
                                           "--quiet"};
    QTest::newRow("--version") << "--version" << QStringList{"tessaro-translate " TESSARO_VERSION "\n"};
}

void TestTessaroTranslate::helpAndVersion()
{
    QFETCH(QString, argument);
    QFETCH(QStringList, says);
    const Run result = run({argument});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.isEmpty(), result.err.constData());
    for (const QString &text : says)
        QVERIFY2(QString::fromUtf8(result.out).contains(text), result.out.constData());
}

void TestTessaroTranslate::standardInputToStandardOutput_data()
{
    const QString answer = test::chainModelAnswer();
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("one paragraph, no argument") << QStringList() << "Good morning." << answer + QLatin1Char('\n');
    QTest::newRow("dash, options") << QStringList{"--from",     "fr", "--to",         "German", "--style", "technical",
                                                  "--parallel", "1",  "--gpu-layers", "0",      "-"}
                                   << "Bonjour." << answer + QLatin1Char('\n');
    QTest::newRow("paragraphs keep their blank lines, numbers pass through")
        << QStringList() << "Good morning.\n\nSee you at\nnine.\n\n2024\n"
        << answer + QStringLiteral("\n\n") + answer + QStringLiteral("\n\n2024\n");
}

void TestTessaroTranslate::standardInputToStandardOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(QString, output);
    const Run result = run(modelArguments() + arguments, input.toUtf8());
    QVERIFY2(result.exitCode == 0, result.err.constData());
    // Nothing but the translation on standard output; nothing at all on a standard error that is
    // not a terminal.
    QCOMPARE(QString::fromUtf8(result.out), output);
    QVERIFY2(result.err.isEmpty(), result.err.constData());
    // The temporary folder holds no copy of the model and the window's history was not written.
    QVERIFY(temporaryFiles().isEmpty());
    QVERIFY(!QFile::exists(QDir(dataDirectory()).filePath(QStringLiteral("history.db"))));
}

void TestTessaroTranslate::standardInputIntoTheOutputFile()
{
    const Run result = run(modelArguments() + QStringList{QStringLiteral("--output"), file(QStringLiteral("out.txt"))},
                           "Good morning.\n");
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QVERIFY(result.out.isEmpty());
    QCOMPARE(readText(file(QStringLiteral("out.txt"))), test::chainModelAnswer() + QLatin1Char('\n'));
}

void TestTessaroTranslate::filesBesideTheirSources()
{
    QVERIFY(writeBytes(file(QStringLiteral("notes.txt")), "Good morning.\n\nSee you.\n"));
    QVERIFY(writeBytes(file(QStringLiteral("readme.md")), "# Title\n\nSome text.\n"));
    QVERIFY(test::writeDocx(file(QStringLiteral("letter.docx")),
                            test::wordDocumentXml("<w:p><w:r><w:t>Dear friend</w:t></w:r></w:p>")));
    const Run result = run(modelArguments() + QStringList{QStringLiteral("notes.txt"), QStringLiteral("readme.md"),
                                                          file(QStringLiteral("letter.docx"))});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QVERIFY2(result.out.isEmpty(), result.out.constData());
    QVERIFY2(result.err.isEmpty(), result.err.constData());
    const QString answer = test::chainModelAnswer();
    QCOMPARE(readText(file(QStringLiteral("notes.txt.translated.txt"))),
             answer + QStringLiteral("\n\n") + answer + QLatin1Char('\n'));
    QCOMPARE(readText(file(QStringLiteral("readme.md.translated.txt"))),
             QStringLiteral("# ") + answer + QStringLiteral("\n\n") + answer + QLatin1Char('\n'));
    QVERIFY(readText(file(QStringLiteral("letter.docx.translated.txt"))).contains(answer));
    QVERIFY(QFileInfo(file(QStringLiteral("letter.docx.translated.docx"))).size() > 0);
}

void TestTessaroTranslate::filesUnderTheOutputFolder()
{
    QVERIFY(QDir().mkpath(file(QStringLiteral("one"))));
    QVERIFY(QDir().mkpath(file(QStringLiteral("two"))));
    QVERIFY(writeBytes(file(QStringLiteral("one/a.txt")), "First text."));
    QVERIFY(writeBytes(file(QStringLiteral("two/b.txt")), "Second text."));
    QVERIFY(writeBytes(file(QStringLiteral("two/a.txt")), "Same name, other folder."));
    // The folder is made when missing; a second source of one name would overwrite the first's.
    const Run result = run(modelArguments() + QStringList{QStringLiteral("--output"), QStringLiteral("out/deep"),
                                                          QStringLiteral("one/a.txt"), QStringLiteral("two/b.txt"),
                                                          QStringLiteral("two/a.txt")});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.errText(),
             QStringLiteral("two/a.txt: its translation would replace that of one/a.txt in out/deep\n"));
    // Each output ends as its source does: these without a line feed.
    const QString answer = test::chainModelAnswer();
    QCOMPARE(readText(file(QStringLiteral("out/deep/a.txt.translated.txt"))), answer);
    QCOMPARE(readText(file(QStringLiteral("out/deep/b.txt.translated.txt"))), answer);
    QVERIFY(!QFile::exists(file(QStringLiteral("one/a.txt.translated.txt"))));
    QVERIFY(!QFile::exists(file(QStringLiteral("two/b.txt.translated.txt"))));
}

void TestTessaroTranslate::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");       // standard error, whole
    QTest::addColumn<QStringList>("written"); // outputs that must exist afterwards
    QTest::newRow("every file translated") << QStringList{"good.txt", "also-good.txt"} << 0 << QString()
                                           << QStringList{"good.txt.translated.txt", "also-good.txt.translated.txt"};
    QTest::newRow("a missing file fails, the others are done")
        << QStringList{"missing.txt", "good.txt"} << 1 << "missing.txt: cannot read\n"
        << QStringList{"good.txt.translated.txt"};
    QTest::newRow("an empty file") << QStringList{"good.txt", "blank.txt"} << 1 << "blank.txt: empty text\n"
                                   << QStringList{"good.txt.translated.txt"};
    QTest::newRow("an output that cannot be written")
        << QStringList{"locked.txt", "good.txt"} << 1 << "locked.txt: cannot write translation\n"
        << QStringList{"good.txt.translated.txt"};
    QTest::newRow("a Word file that is no zip") << QStringList{"broken.docx", "good.txt"} << 1
                                                << "broken.docx: Not a valid docx, or missing word/document.xml\n"
                                                << QStringList{"good.txt.translated.txt"};
    // Qt PDF's load never returns on it: the file fails at the time limit and the next is done.
    QTest::newRow("a PDF that hangs its reader")
        << QStringList{"loop.pdf", "good.txt"} << 1 << "loop.pdf: cannot read (the document did not open within 15 s)\n"
        << QStringList{"good.txt.translated.txt"};
    QTest::newRow("empty standard input") << QStringList{"-"} << 1 << "<stdin>: empty text\n" << QStringList();
    QTest::newRow("a model file that is not there")
        << QStringList{"--model", "no-such.gguf", "good.txt"} << 1 << "no-such.gguf: no such model file\n"
        << QStringList();
    QTest::newRow("a model that does not load")
        << QStringList{"--model", "truncated", "good.txt"} << 1 << "Model load failed: " << QStringList();
    QTest::newRow("unknown option") << QStringList{"--speed", "good.txt"} << 2
                                    << "tessaro-translate: Unknown option 'speed'.\n"
                                       "Try 'tessaro-translate --help' for more information.\n"
                                    << QStringList();
    QTest::newRow("unknown style") << QStringList{"--style", "Legal", "good.txt"} << 2
                                   << "tessaro-translate: Unknown style \"Legal\". Known styles: General, Technical, "
                                      "Business.\nTry 'tessaro-translate --help' for more information.\n"
                                   << QStringList();
    QTest::newRow("output folder is a file") << QStringList{"--output", "good.txt", "also-good.txt"} << 2
                                             << "good.txt: --output names a file; with files it takes a folder\n"
                                             << QStringList();
}

void TestTessaroTranslate::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(QStringList, written);
    QVERIFY(writeBytes(file(QStringLiteral("good.txt")), "Good morning."));
    QVERIFY(writeBytes(file(QStringLiteral("also-good.txt")), "Good evening."));
    QVERIFY(writeBytes(file(QStringLiteral("blank.txt")), " \n\t\n"));
    QVERIFY(writeBytes(file(QStringLiteral("locked.txt")), "Good night."));
    QVERIFY(writeBytes(file(QStringLiteral("broken.docx")), "this is no zip archive"));
    QVERIFY(writeBytes(file(QStringLiteral("loop.pdf")), test::selfListingPdf()));
    // A folder where the output file would go: no rename can replace it, whoever runs the test.
    QVERIFY(QDir().mkpath(file(QStringLiteral("locked.txt.translated.txt/inside"))));

    QStringList resolved = arguments;
    const int model = int(resolved.indexOf(QStringLiteral("--model")));
    if (model >= 0 && resolved.at(model + 1) == QLatin1String("truncated"))
        resolved[model + 1] = m_models.truncated();
    else if (model < 0)
        resolved = modelArguments() + resolved;
    const Run result = run(resolved);
    QTEST(result.exitCode, "status");
    if (error.endsWith(QLatin1Char('\n')) || error.isEmpty())
        QCOMPARE(result.errText(), error);
    else
        QVERIFY2(result.errText().startsWith(error), result.err.constData());
    QVERIFY2(result.out.isEmpty(), result.out.constData());
    for (const QString &output : written)
        QCOMPARE(readText(file(output)), test::chainModelAnswer());
}

void TestTessaroTranslate::unknownLanguageListsTheKnownOnes()
{
    const Run result = run(modelArguments() + QStringList{QStringLiteral("--to"), QStringLiteral("Klingon")}, "Hi.");
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.errText().startsWith(QStringLiteral("tessaro-translate: Unknown target language \"Klingon\". "
                                                        "Known languages: auto, Chinese (zh), English (en), ")),
             result.err.constData());
    for (const LanguageEntry &entry : kLanguageTable)
        QVERIFY(result.errText().contains(
            QStringLiteral("%1 (%2)").arg(QLatin1String(entry.englishName), QLatin1String(entry.tag))));
}

void TestTessaroTranslate::noModelNamesTheFoldersSearched()
{
    QVERIFY(writeBytes(file(QStringLiteral("good.txt")), "Good morning."));
    const Run result = run({QStringLiteral("good.txt")}, QByteArray(), m_isolated.program());
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.out.isEmpty());
    const QStringList folders = ModelLocator::searchDirectories(m_isolated.folder());
    QVERIFY(folders.size() >= 4);
    QStringList expected{QStringLiteral("No translation model was found. Place Hy-MT2-1.8B-Q4_K_M.gguf (about 1.1 GB) "
                                        "in one of these folders, or name a model file with --model:")};
    for (const QString &folder : folders)
        expected.append(QStringLiteral("  ") + QDir::cleanPath(folder));
    QCOMPARE(result.errText(), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    QVERIFY(result.errText().contains(QDir::cleanPath(ModelLocator::userDataModelsDirectory())));
    QVERIFY(!QFile::exists(file(QStringLiteral("good.txt.translated.txt"))));
}

void TestTessaroTranslate::findsAndUnscramblesTheModelAsTheWindowDoes()
{
    // The packaged form in the user's models folder: found there and loaded from an unscrambled
    // copy, which is gone when the program ends.
    const QString userModels = ModelLocator::userDataModelsDirectory();
    QVERIFY(QDir().mkpath(userModels));
    const QString packaged = QDir(userModels).filePath(QStringLiteral("tessaro.dat"));
    QVERIFY(QFile::copy(m_models.scrambled(), packaged));
    const Run result = run({}, "Good morning.", m_isolated.program());
    QFile::remove(packaged);
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QCOMPARE(QString::fromUtf8(result.out), test::chainModelAnswer() + QLatin1Char('\n'));
    QVERIFY2(temporaryFiles().isEmpty(), qPrintable(temporaryFiles().join(QLatin1Char(' '))));
}

void TestTessaroTranslate::glossaryHintsReachTheRequests()
{
    // The requests' glossary lines are part of what the block store keys a translation by: a
    // block asked with and without the glossary is kept twice, asked the same way again it is not.
    QVERIFY(writeBytes(file(QStringLiteral("doc.txt")), "The widget is ready."));
    const QString glossary = QDir(dataDirectory()).filePath(QStringLiteral("termbase.db"));
    auto storedBlocks = [] {
        BlockStore store;
        return store.open(BlockStore::defaultPath()) ? store.count() : -1;
    };

    // Without a glossary file none is made.
    QVERIFY2(run(modelArguments() + QStringList{QStringLiteral("doc.txt")}).exitCode == 0, "first run");
    QVERIFY(!QFile::exists(glossary));
    QCOMPARE(storedBlocks(), 1);

    {
        TermBase terms;
        QVERIFY(terms.open(glossary));
        QVERIFY(terms.upsert({QStringLiteral("widget"), QStringLiteral("Widget-X"), QString()}));
    }
    const QByteArray before = readText(glossary).toLatin1();
    const QDateTime modified = QFileInfo(glossary).lastModified();
    QVERIFY(run(modelArguments() + QStringList{QStringLiteral("doc.txt")}).exitCode == 0);
    QCOMPARE(storedBlocks(), 2);
    QVERIFY(run(modelArguments() + QStringList{QStringLiteral("--no-glossary"), QStringLiteral("doc.txt")}).exitCode ==
            0);
    QCOMPARE(storedBlocks(), 2);
    QVERIFY(run(modelArguments() + QStringList{QStringLiteral("doc.txt")}).exitCode == 0);
    QCOMPARE(storedBlocks(), 2);
    // Read, never written.
    QCOMPARE(QFileInfo(glossary).lastModified(), modified);
    QCOMPARE(readText(glossary).toLatin1(), before);
    // A text that holds no term is asked without glossary lines, as with --no-glossary.
    QVERIFY(writeBytes(file(QStringLiteral("other.txt")), "Nothing here."));
    QVERIFY(
        run(modelArguments() + QStringList{QStringLiteral("--no-glossary"), QStringLiteral("other.txt")}).exitCode ==
        0);
    QCOMPARE(storedBlocks(), 3);
    QVERIFY(run(modelArguments() + QStringList{QStringLiteral("other.txt")}).exitCode == 0);
    QCOMPARE(storedBlocks(), 3);
    QFile::remove(glossary);
}

void TestTessaroTranslate::scannedPdfIsReadThroughOcr()
{
    test::OcrRenderStyle style;
    style.pixelSize = 16;
    const QStringList lines = test::ocrLinesToWidth(style, 3, 1100);
    QVERIFY(
        writeImagePdf(file(QStringLiteral("scan.pdf")), test::renderOcrScreen(lines, style, QSize(1280, 720)).image));
    const Run result = run(modelArguments() + QStringList{QStringLiteral("scan.pdf")});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QVERIFY2(result.err.isEmpty(), result.err.constData());
    // Blocks were recognised on the page, and each of them translated.
    QString translated = readText(file(QStringLiteral("scan.pdf.translated.txt")));
    QVERIFY2(translated.count(test::chainModelAnswer()) >= 1, qPrintable(translated));
    QCOMPARE(translated.remove(test::chainModelAnswer()).trimmed(), QString());
}

void TestTessaroTranslate::progressOnlyOnATerminal_data()
{
    QTest::addColumn<QString>("errorTo"); // standard error's redirection
    QTest::addColumn<QString>("pipe");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("progress");
    QTest::newRow("standard error a terminal") << QString() << QString() << QString() << true;
    QTest::newRow("quiet") << QString() << QString() << QStringLiteral("--quiet") << false;
    QTest::newRow("standard error a pipe") << QStringLiteral("2>&1") << QStringLiteral("| cat") << QString() << false;
    QTest::newRow("standard error a file") << QStringLiteral("2>err.txt") << QString() << QString() << false;
}

void TestTessaroTranslate::progressOnlyOnATerminal()
{
    QFETCH(QString, errorTo);
    QFETCH(QString, pipe);
    QFETCH(QString, options);
    QFETCH(bool, progress);
    QVERIFY(writeBytes(file(QStringLiteral("first.txt")), "Good morning.\n\nSee you.\n"));
    QVERIFY(writeBytes(file(QStringLiteral("second.txt")), "Good evening."));
    QVERIFY(writeBytes(file(QStringLiteral("input.txt")), "Good night."));
    const QString program = QStringLiteral("set -o pipefail; ") + shellQuoted(m_program) + QStringLiteral(" --model ") +
                            shellQuoted(m_models.chain()) + QLatin1Char(' ') + options;

    // Files; then standard input into a file, so that the terminal has nothing but standard error
    // (which a "2>&1" before "> output.txt" leaves on the pipe).
    const Run files = runOnTerminal(
        QStringList{program, QStringLiteral("first.txt missing.txt second.txt"), errorTo, pipe}.join(QLatin1Char(' ')));
    const QByteArray errorFile = readText(file(QStringLiteral("err.txt"))).toUtf8();
    const Run text = runOnTerminal(
        QStringList{program, QStringLiteral("< input.txt"), errorTo, QStringLiteral("> output.txt"), pipe}.join(
            QLatin1Char(' ')));
    QCOMPARE(files.exitCode, 1);
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(readText(file(QStringLiteral("output.txt"))), test::chainModelAnswer() + QLatin1Char('\n'));

    // The failure line arrives in every case.
    const QByteArray failure = "missing.txt: cannot read";
    const QByteArray seen = errorTo.startsWith(QLatin1String("2>err")) ? errorFile : files.out;
    QVERIFY2(seen.contains(failure + (errorFile.isEmpty() ? "\r\n" : "\n")), seen.constData());
    QCOMPARE(files.out.contains("file 1/3 first.txt"), progress);
    QCOMPARE(files.out.contains("file 3/3 second.txt"), progress);
    QCOMPARE(files.out.contains("block "), progress);
    QCOMPARE(files.out.contains(kEraseLine), progress);
    QCOMPARE(text.out.contains("file 1/1"), progress);
    QCOMPARE(text.out.contains(kEraseLine), progress);
    if (progress) {
        // Redrawn in place, the failure on a line of its own, and the line erased at the end.
        QVERIFY(files.out.contains(kEraseLine + failure));
        QVERIFY2(files.out.endsWith(kEraseLine), files.out.right(200).constData());
        QVERIFY2(text.out.endsWith(kEraseLine), text.out.right(200).constData());
    } else {
        // A terminal turns each line feed into "\r\n"; no other carriage return was written.
        const QByteArray terminal = files.out + text.out + errorFile;
        QCOMPARE(terminal.count('\r'), terminal.count("\r\n"));
        QVERIFY(!terminal.contains("\x1b["));
    }
}

void TestTessaroTranslate::interruptStopsCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("Ctrl+C") << int(SIGINT);
    QTest::newRow("kill") << int(SIGTERM);
    QTest::newRow("hang-up") << int(SIGHUP);
}

void TestTessaroTranslate::interruptStopsCleanly()
{
    QFETCH(int, signalNumber);
    // A long document on a packaged model, stopped once the model is loaded: the block in progress
    // ends, nothing is written for the document, and the model's unscrambled copy is removed.
    const QString packaged = file(QStringLiteral("tessaro.dat"));
    QString error;
    QVERIFY2(test::writeHeaderScrambledCopy(m_models.medium(), packaged, kModelHeaderXorKey, &error),
             qPrintable(error));
    QByteArray document;
    for (int i = 0; i < 3000; ++i)
        document += "Paragraph number " + QByteArray::number(i) + " of a long report.\n\n";
    QVERIFY(writeBytes(file(QStringLiteral("long.txt")), document));

    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setWorkingDirectory(m_work->path());
    process.start(m_program, {QStringLiteral("--model"), packaged, QStringLiteral("long.txt")});
    QVERIFY(process.waitForStarted(10000));
    // Translating: blocks are being kept in the store, and the model's copy is in TMPDIR.
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
            BlockStore store;
            return store.open(BlockStore::defaultPath()) && store.count() > 0;
        }(),
        60000);
    QVERIFY(!temporaryFiles().isEmpty());
    ::kill(pid_t(process.processId()), signalNumber);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    // The document's line comes last (llama.cpp may log the decode it was told to abandon before).
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    const QStringList lines = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty() && lines.last().startsWith(QStringLiteral("long.txt: ")), qPrintable(errors));
    QCOMPARE(lines.filter(QStringLiteral("long.txt")).size(), 1);
    QVERIFY(!QFile::exists(file(QStringLiteral("long.txt.translated.txt"))));
    QVERIFY2(temporaryFiles().isEmpty(), qPrintable(temporaryFiles().join(QLatin1Char(' '))));
}

// A copy of the built program that another account can run: the build tree may sit in a folder
// only its owner can enter (a private temporary folder). The libraries it loads from outside the
// system folders go beside it, where it finds them through $ORIGIN, and llama.cpp's backends with
// them; the probe programs too.
static QString copyOfProgramIn(const QString &program, const QString &folder)
{
    if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0755) != 0)
        return QString();
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0)
        return QString();
    QSet<QString> libraryFolders;
    const QRegularExpression resolved(QStringLiteral("=> (/\\S+)"));
    for (auto it = resolved.globalMatch(QString::fromLocal8Bit(ldd.readAllStandardOutput())); it.hasNext();) {
        const QString path = it.next().captured(1);
        if (!path.startsWith(QLatin1String("/lib")) && !path.startsWith(QLatin1String("/usr/")))
            libraryFolders.insert(QFileInfo(path).absolutePath());
    }
    QStringList files;
    for (const QString &libraries : std::as_const(libraryFolders))
        for (const QFileInfo &library : QDir(libraries).entryInfoList({QStringLiteral("*.so*")}, QDir::Files))
            files.append(library.absoluteFilePath());
    for (const char *name : {"tessaro-model-probe", "tessaro-document-probe"})
        if (const QString probe = QFileInfo(program).dir().filePath(QLatin1String(name)); QFileInfo::exists(probe))
            files.append(probe);
    files.append(program);
    for (const QString &file : std::as_const(files))
        if (!QFile::copy(file, QDir(folder).filePath(QFileInfo(file).fileName())))
            return QString();
    return QDir(folder).filePath(QFileInfo(program).fileName());
}

void TestTessaroTranslate::withoutHomeTheAccountsHomeIsUsed()
{
    // A bare root shell has no HOME; Qt would then put everything under "/.config". The second
    // account plays that user with a home of its own in the password database, so that no real
    // account's profile is touched.
    test::OtherLocalUser other;
    if (!other.isReady())
        QSKIP(qPrintable(other.error()));
    QTemporaryDir base;
    // 0711: the account passes through to its home and to the model, and sees nothing else here.
    QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0711) == 0);
    const QString home = QDir(base.path()).filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(::chown(QFile::encodeName(home).constData(), other.uid(), other.gid()) == 0);
    QProcess usermod;
    usermod.start(QStringLiteral("usermod"), {QStringLiteral("--home"), home, other.name()});
    QVERIFY(usermod.waitForFinished(30000));
    QVERIFY2(usermod.exitCode() == 0, usermod.readAllStandardError().constData());
    const QString model = QDir(base.path()).filePath(QStringLiteral("model.gguf"));
    QVERIFY(QFile::copy(m_models.chain(), model));
    QVERIFY(::chmod(QFile::encodeName(model).constData(), 0644) == 0);
    const bool rootConfigBefore = QFileInfo::exists(QStringLiteral("/.config/Tessaro"));

    const QString program = copyOfProgramIn(m_program, QDir(base.path()).filePath(QStringLiteral("bin")));
    QVERIFY(!program.isEmpty());

    QProcess process;
    other.prepare(process, program, {QStringLiteral("--model"), model});
    QProcessEnvironment environment = process.processEnvironment();
    // Nothing but HOME would tell Qt where the user's folders are.
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR",
                             "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home);
    process.start();
    QVERIFY(process.waitForStarted(10000));
    process.write("Good morning.");
    process.closeWriteChannel();
    const Run result = finish(process);
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QCOMPARE(QString::fromUtf8(result.out), test::chainModelAnswer() + QLatin1Char('\n'));

    // The settings and the block store went to the account's home, private.
    const QString settingsFile = QDir(home).filePath(QStringLiteral(".config/Tessaro/Tessaro.conf"));
    const QString blocks = QDir(home).filePath(QStringLiteral(".config/Tessaro/Tessaro/blocks/blocks.db"));
    QVERIFY2(QFileInfo(settingsFile).isFile(), qPrintable(settingsFile));
    QVERIFY2(QFileInfo(blocks).isFile(), qPrintable(blocks));
    QCOMPARE(QFileInfo(settingsFile).ownerId(), other.uid());
    if (!rootConfigBefore)
        QVERIFY(!QFileInfo::exists(QStringLiteral("/.config/Tessaro")));
}

// The pid of a process named `name` whose parent is `parent`, or 0 when there is none.
static qint64 childNamed(qint64 parent, const QByteArray &name)
{
    const QByteArray parentText = QByteArray::number(parent);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...", where the kernel cuts the name to 15 characters.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (open > 0 && close > open && name.startsWith(line.mid(open + 1, close - open - 1)) && fields.size() > 1 &&
            fields.at(1) == parentText)
            return entry.toLongLong();
    }
    return 0;
}

void TestTessaroTranslate::interruptEndsTheReadOfAHangingPdf()
{
    QVERIFY(writeBytes(file(QStringLiteral("loop.pdf")), test::selfListingPdf()));
    QVERIFY(writeBytes(file(QStringLiteral("good.txt")), "Good morning."));
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setWorkingDirectory(m_work->path());
    process.start(m_program, modelArguments() + QStringList{QStringLiteral("loop.pdf"), QStringLiteral("good.txt")});
    QVERIFY(process.waitForStarted(10000));
    // The PDF is being read in the probe, which spins on it.
    QTRY_VERIFY_WITH_TIMEOUT(childNamed(process.processId(), "tessaro-document-probe") > 0, 60000);
    QElapsedTimer sinceInterrupt;
    sinceInterrupt.start();
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(30000));
    // Well before the time limit: Ctrl+C reaches the waiting read.
    QVERIFY2(sinceInterrupt.elapsed() < DocumentProbe::kTimeoutSeconds * 1000 / 2,
             qPrintable(QString::number(sinceInterrupt.elapsed())));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QStringLiteral("loop.pdf: Cancelled\n"));
    QVERIFY(!QFile::exists(file(QStringLiteral("good.txt.translated.txt"))));
}

TESSARO_TEST_GUI_MAIN(TestTessaroTranslate)
#include "tst_tessaro_translate.moc"
