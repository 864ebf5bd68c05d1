// The installed program: `cmake --install` into a temporary prefix and the .deb unpacked into a
// temporary root each give a program that starts from there, finds its libraries through its
// RUNPATH, its OCR models in its data folder, its GPU backends in its library folder, and a model
// the user drops into ~/.local/share/Tessaro/models. The desktop entry and the metainfo pass the
// freedesktop validators, and lintian finds no error in the package. The command-line translator
// installed beside it runs from there without a display, reading documents through the installed
// document probe, and its manual page is installed.
#include "app_settings.h"
#include "composite_ocr_engine.h"
#include "documents_pdf_builder.h"
#include "engine_fixture_models.h"
#include "hy_mt_engine.h"
#include "message_box.h"
#include "model_locator.h"
#include "tessaro_window.h"
#include "test_environment.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

using namespace tessaro;
using tessaro::test::EngineFixtureModels;

namespace {

struct ToolRun {
    int exitCode = -1;
    QString output; // standard output and error together
};

ToolRun runTool(const QString &program, const QStringList &arguments, int timeoutMs = 300000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(10000)) {
        run.output = process.errorString();
        return run;
    }
    process.waitForFinished(timeoutMs);
    run.output = QString::fromLocal8Bit(process.readAll());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The installed program with a profile of its own: HOME and the XDG folders in `home`, no system
// data folder with models, past the first-run welcome box.
class InstalledProgram {
public:
    InstalledProgram(const QString &executable, const QString &home)
        : m_home(home)
    {
        for (const char *sub : {".config/Tessaro", ".local/share", ".cache", "run", "no-system-data", "tmp"})
            QDir(home).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(home + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile conf(home + QStringLiteral("/.config/Tessaro/Tessaro.conf"));
        if (conf.open(QIODevice::WriteOnly))
            conf.write("[onboarding]\nwelcomeV1Shown=true\n");
        conf.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), home + QStringLiteral("/no-system-data"));
        env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(executable, {});
    }
    ~InstalledProgram()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool started() { return m_process.waitForStarted(10000); }
    QString userModels() const { return m_home + QStringLiteral("/.local/share/Tessaro/models"); }
    // The id of its visible main window; empty while there is none.
    QString window() const
    {
        const ToolRun run =
            runTool(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(m_process.processId()),
                     QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Tessaro")},
                    10000);
        return run.exitCode == 0 ? run.output.section(QLatin1Char('\n'), 0, 0).trimmed() : QString();
    }
    // The files the process has mapped: its libraries and the backends it loads.
    QString maps() const { return readText(QStringLiteral("/proc/%1/maps").arg(m_process.processId())); }
    // Whether a file whose path starts with `prefix` has been mapped at any check so far. The kernel
    // builds /proc/<pid>/maps anew for each read() call, so while the program maps memory (a model
    // loading) a line can be missing from one reading; a library, once loaded, stays loaded.
    bool hasMapped(const QString &prefix)
    {
        if (!m_mapped.contains(prefix) && maps().contains(prefix))
            m_mapped.insert(prefix);
        return m_mapped.contains(prefix);
    }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }
    QString settingsText() const { return readText(m_home + QStringLiteral("/.config/Tessaro/Tessaro.conf")); }

private:
    QString m_home;
    QProcess m_process;
    QSet<QString> m_mapped;
};

// The installed tessaro-translate with a profile of its own, as InstalledProgram sets one up, and
// no display at all. Standard output and error apart.
struct TranslatorRun {
    int exitCode = -1;
    QString out;
    QString err;
};

TranslatorRun runTranslator(const QString &executable, const QString &home, const QStringList &arguments,
                            const QByteArray &input = QByteArray())
{
    for (const char *sub : {".config/Tessaro", ".local/share", ".cache", "run", "no-system-data", "tmp"})
        QDir(home).mkpath(QString::fromLatin1(sub));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), home + QStringLiteral("/no-system-data"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LD_LIBRARY_PATH"})
        env.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(executable, arguments);
    TranslatorRun run;
    if (!process.waitForStarted(10000)) {
        run.err = process.errorString();
        return run;
    }
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

} // namespace

class TestInstalledProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installIntoAPrefix();
    void installedFileIsValid_data();
    void installedFileIsValid();
    void installedProgramRunsFromThePrefix();
    void windowFindsTheInstalledFolders();
    void installedTranslatorRunsWithoutADisplay();
    void debianPackage();

private:
    // Starts `executable`, sees its window and its libraries from `libraryFolder`, then drops the
    // chain model into the user's models folder and sees it loaded through those libraries.
    void runInstalled(const QString &executable, const QString &libraryFolder);
    // The tessaro-translate installed under `root` (a prefix): no model where an installed program
    // looks, then the chain model in the user's models folder, through the installed probe.
    void runInstalledTranslator(const QString &root, const QString &home);

    QTemporaryDir m_dir;
    EngineFixtureModels m_models;
    QString m_prefix;
};

void TestInstalledProgram::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QString error;
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("fixtures"))));
    QVERIFY2(m_models.writeAll(m_dir.filePath(QStringLiteral("fixtures")), kModelHeaderXorKey, &error),
             qPrintable(error));
    m_prefix = m_dir.filePath(QStringLiteral("prefix"));
    MessageBox::setNonInteractive(true);
}

void TestInstalledProgram::installIntoAPrefix()
{
    const ToolRun install =
        runTool(QStringLiteral(TESSARO_CMAKE),
                {QStringLiteral("--install"), QStringLiteral(TESSARO_BUILD_DIR), QStringLiteral("--prefix"), m_prefix});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));

    const QDir prefix(m_prefix);
    QVERIFY(QFileInfo(prefix.filePath(QStringLiteral("bin/tessaro"))).isExecutable());
    QVERIFY(QFileInfo(prefix.filePath(QStringLiteral("bin/tessaro-translate"))).isExecutable());
    QVERIFY(QFileInfo(prefix.filePath(QStringLiteral("bin/tessaro-model-probe"))).isExecutable());
    QVERIFY(QFileInfo(prefix.filePath(QStringLiteral("bin/tessaro-document-probe"))).isExecutable());
    for (const char *library : {"libllama.v0.4.0.so", "libggml.v0.4.0.so", "libggml-base.so", "libonnxruntime.so.1"})
        QVERIFY2(QFileInfo(prefix.filePath(QStringLiteral("lib/tessaro/") + QLatin1String(library))).isFile(), library);
    QVERIFY(!QDir(prefix.filePath(QStringLiteral("lib/tessaro")))
                 .entryList({QStringLiteral("libggml-cpu-*.so")}, QDir::Files)
                 .isEmpty());
    // A development link is not part of a program's install.
    QVERIFY(!QFileInfo::exists(prefix.filePath(QStringLiteral("lib/tessaro/libonnxruntime.so"))));
    for (const char *model : {"ch_PP-OCRv4_det_infer.onnx", "ch_PP-OCRv4_rec_infer.onnx",
                              "ch_ppocr_mobile_v2.0_cls_infer.onnx", "ppocr_keys_v1.txt"})
        QVERIFY2(
            QFileInfo(prefix.filePath(QStringLiteral("share/tessaro/models/ocr/") + QLatin1String(model))).isFile(),
            model);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QImage icon(prefix.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/tessaro.png").arg(size)));
        QCOMPARE(icon.size(), QSize(size, size));
    }
    QVERIFY(QFileInfo(prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/tessaro.svg"))).isFile());

    // Each program finds its own libraries relative to itself, and nothing is missing.
    for (const char *program : {"bin/tessaro", "bin/tessaro-translate"}) {
        const QString path = prefix.filePath(QLatin1String(program));
        const ToolRun dynamic = runTool(QStringLiteral("readelf"), {QStringLiteral("-d"), path});
        QVERIFY2(dynamic.output.contains(QStringLiteral("Library runpath: [$ORIGIN/../lib/tessaro]")),
                 qPrintable(dynamic.output));
        const ToolRun ldd = runTool(QStringLiteral("ldd"), {path});
        QVERIFY2(!ldd.output.contains(QStringLiteral("not found")), qPrintable(ldd.output));
        QVERIFY2(ldd.output.contains(
                     QStringLiteral("libllama.v0.4.0.so => %1/bin/../lib/tessaro/libllama.v0.4.0.so").arg(m_prefix)),
                 qPrintable(ldd.output));
    }

    // Both manual pages, compressed as Debian wants them, read by man(1) without a warning (what
    // lintian checks), each naming its program.
    for (const char *page : {"tessaro", "tessaro-translate"}) {
        const QString path = prefix.filePath(QStringLiteral("share/man/man1/%1.1.gz").arg(QLatin1String(page)));
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        QProcess man;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        man.setProcessEnvironment(env);
        man.start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                                          QStringLiteral("-l"), path});
        QVERIFY(man.waitForFinished(30000));
        const QString text = QString::fromUtf8(man.readAllStandardOutput());
        const QString warnings = QString::fromUtf8(man.readAllStandardError());
        QCOMPARE(man.exitCode(), 0);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
        QVERIFY2(text.contains(QStringLiteral("%1 -").arg(QLatin1String(page))), qPrintable(text));
    }
    const ToolRun manual =
        runTool(QStringLiteral("zcat"), {prefix.filePath(QStringLiteral("share/man/man1/tessaro-translate.1.gz"))});
    for (const char *option :
         {"from", "to", "style", "model", "no\\-glossary", "parallel", "gpu\\-layers", "output", "quiet", "server",
          "server\\-model", "api\\-key\\-env", "allow\\-unencrypted", "ca\\-file"})
        QVERIFY2(manual.output.contains(QStringLiteral("\\-\\-") + QLatin1String(option)), option);
}

void TestInstalledProgram::installedFileIsValid_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate") << QStringList()
                                   << QStringLiteral("share/applications/app.tessaro.Tessaro.desktop");
    QTest::newRow("metainfo") << QStringLiteral("appstreamcli")
                              << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net")}
                              << QStringLiteral("share/metainfo/app.tessaro.Tessaro.metainfo.xml");
}

void TestInstalledProgram::installedFileIsValid()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    const QString path = QDir(m_prefix).filePath(file);
    QVERIFY(QFileInfo(path).isFile());
    const ToolRun run = runTool(tool, arguments << path);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    // desktop-file-validate passes with errors of some kinds on stdout only: none may be there.
    QVERIFY2(!run.output.contains(QStringLiteral("error:")), qPrintable(run.output));
    if (!run.output.trimmed().isEmpty())
        qInfo("%s: %s", qPrintable(tool), qPrintable(run.output.trimmed()));
}

void TestInstalledProgram::runInstalled(const QString &executable, const QString &libraryFolder)
{
    InstalledProgram program(executable, m_dir.filePath(QStringLiteral("home-%1").arg(
                                             QFileInfo(libraryFolder).path().section(QLatin1Char('/'), -2, -2))));
    QVERIFY(program.started());
    QTRY_VERIFY2_WITH_TIMEOUT(!program.window().isEmpty(), qPrintable(program.output()), 30000);

    // The window manager's class is the one the desktop entry names.
    const ToolRun wmClass =
        runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), program.window(), QStringLiteral("WM_CLASS")});
    QCOMPARE(wmClass.output.trimmed(), QStringLiteral("WM_CLASS(STRING) = \"tessaro\", \"Tessaro\""));
    const QString entry =
        readText(QDir(libraryFolder).filePath(QStringLiteral("../../share/applications/app.tessaro.Tessaro.desktop")));
    QVERIFY2(entry.contains(QStringLiteral("\nStartupWMClass=Tessaro\n")), qPrintable(entry));

    // Its libraries come from its own library folder; the user's models folder exists.
    const QString lib = QDir::cleanPath(libraryFolder);
    QTRY_VERIFY2_WITH_TIMEOUT(program.hasMapped(lib + QStringLiteral("/libonnxruntime.so.1")),
                              qPrintable(program.maps()), 10000);
    QVERIFY(program.hasMapped(lib + QStringLiteral("/libllama.v0.4.0.so")));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(program.userModels()).isDir(), 10000);

    // A model dropped into that folder passes the installed model probe (which records the file
    // in the settings) and is then loaded by the running program, on the CPU backend of its own
    // library folder. The weights are read into memory, so the model file itself is not mapped.
    const QString model = program.userModels() + QStringLiteral("/Hy-MT2-1.8B-Q4_K_M.gguf");
    QVERIFY(QFile::copy(m_models.chain(), model));
    QTRY_VERIFY2_WITH_TIMEOUT(program.settingsText().contains(QStringLiteral("Hy-MT2-1.8B-Q4_K_M.gguf")),
                              qPrintable(program.output()), 30000);
    // A bound, not a wait: the load comes after the probe's process and the model folder's settling
    // time, and this test runs while the suite's longest engine tests still hold the processors.
    QTRY_VERIFY2_WITH_TIMEOUT(program.hasMapped(lib + QStringLiteral("/libggml-cpu-")),
                              qPrintable(program.output()), 90000);
}

void TestInstalledProgram::installedProgramRunsFromThePrefix()
{
    runInstalled(QDir(m_prefix).filePath(QStringLiteral("bin/tessaro")),
                 QDir(m_prefix).filePath(QStringLiteral("lib/tessaro")));
}

void TestInstalledProgram::windowFindsTheInstalledFolders()
{
    // The window as the installed program builds it (its folder is the prefix's bin/): OCR from the
    // program's data folder, and the GPU probe looking into the library folder, where a backend
    // library now lies (a name is all the probe reads).
    const QString backend = QDir(m_prefix).filePath(QStringLiteral("lib/tessaro/libggml-vulkan.so"));
    QFile marker(backend);
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("no-system-data"))));
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    AppSettings::instance().load();
    {
        Tessaro window(TessaroEnvironment{QDir(m_prefix).filePath(QStringLiteral("bin"))});
        QSignalSpy ocrReady(window.ocrEngine(), &CompositeOcrEngine::engineReady);
        window.show();
        QVERIFY(ocrReady.wait(60000) || ocrReady.count() > 0);
        QVERIFY2(ocrReady.first().first().toString().startsWith(QStringLiteral("PaddleOCR PP-OCRv4")),
                 qPrintable(ocrReady.first().first().toString()));
        QCOMPARE(window.gpuStatus(), QStringLiteral("GPU: ggml-vulkan found (suggested layers 99)"));
        QCOMPARE(ModelLocator::ocrModelsDirectory(QDir(m_prefix).filePath(QStringLiteral("bin"))),
                 QDir(m_prefix).filePath(QStringLiteral("share/tessaro/models")));
        QTRY_VERIFY_WITH_TIMEOUT(!window.modelStatus().startsWith(QStringLiteral("Loading")), 30000);
    }
    QVERIFY(QFile::remove(backend));
}

void TestInstalledProgram::runInstalledTranslator(const QString &root, const QString &home)
{
    const QString program = QDir(root).filePath(QStringLiteral("bin/tessaro-translate"));
    const TranslatorRun version = runTranslator(program, home, {QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QStringLiteral("tessaro-translate " TESSARO_VERSION "\n"));

    // No model: the message names where an installed program looks, its own data folder included.
    const QString userModels = home + QStringLiteral("/.local/share/Tessaro/models");
    const TranslatorRun none = runTranslator(program, home, {}, "Good morning.");
    QCOMPARE(none.exitCode, 1);
    QVERIFY(none.out.isEmpty());
    QVERIFY2(none.err.contains(QStringLiteral("\n  ") + userModels + QLatin1Char('\n')), qPrintable(none.err));
    QVERIFY2(
        none.err.contains(QStringLiteral("\n  ") + QDir::cleanPath(root + QStringLiteral("/share/tessaro/models"))),
        qPrintable(none.err));

    // With the model in the user's folder: translated through the installed libraries and probe,
    // which remembers the file in the settings as the window's probe does.
    QVERIFY(QDir().mkpath(userModels));
    QVERIFY(QFile::copy(m_models.chain(), userModels + QStringLiteral("/Hy-MT2-1.8B-Q4_K_M.gguf")));
    const TranslatorRun translated =
        runTranslator(program, home, {QStringLiteral("--to"), QStringLiteral("fr")}, "Good morning.");
    QVERIFY2(translated.exitCode == 0, qPrintable(translated.err));
    QCOMPARE(translated.out, test::chainModelAnswer() + QLatin1Char('\n'));
    QVERIFY2(translated.err.isEmpty(), qPrintable(translated.err));
    QVERIFY(readText(home + QStringLiteral("/.config/Tessaro/Tessaro.conf"))
                .contains(QStringLiteral("Hy-MT2-1.8B-Q4_K_M.gguf")));

    // A PDF goes through the installed document probe: without it the program would warn that it
    // reads unchecked, and a probe that cannot run would fail the file.
    const QString pdf = home + QStringLiteral("/letter.pdf");
    test::PdfTestPage page;
    page.lines = QStringList{QStringLiteral("Good morning.")};
    QVERIFY(test::writePdf(pdf, {page}));
    const TranslatorRun document = runTranslator(program, home, {QStringLiteral("--to"), QStringLiteral("fr"), pdf});
    QVERIFY2(document.exitCode == 0, qPrintable(document.err));
    QVERIFY2(document.err.isEmpty(), qPrintable(document.err));
    QCOMPARE(readText(pdf + QStringLiteral(".translated.txt")), test::chainModelAnswer());
}

void TestInstalledProgram::installedTranslatorRunsWithoutADisplay()
{
    runInstalledTranslator(m_prefix, m_dir.filePath(QStringLiteral("home-translate-prefix")));
}

void TestInstalledProgram::debianPackage()
{
    const QString output = m_dir.filePath(QStringLiteral("package"));
    const ToolRun cpack =
        runTool(QStringLiteral(TESSARO_CPACK),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                 QStringLiteral(TESSARO_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), output},
                600000);
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
    const QStringList debs = QDir(output).entryList({QStringLiteral("tessaro_*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    const QString deb = QDir(output).filePath(debs.first());

    // Dependencies computed from the programs' libraries, plus the run-time-loaded ones named.
    const ToolRun depends = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
    for (const char *package :
         {"libc6", "libqt6widgets6", "libqt6sql6", "libtesseract5", "libzip4", "libqt6sql6-sqlite"})
        QVERIFY2(QRegularExpression(QStringLiteral("(^|[ ,])%1( |,|$)").arg(QLatin1String(package)))
                     .match(depends.output)
                     .hasMatch(),
                 qPrintable(QStringLiteral("%1 missing from: %2").arg(QLatin1String(package), depends.output)));
    QVERIFY2(!depends.output.contains(QStringLiteral("llama")), qPrintable(depends.output));

    const ToolRun lintian =
        runTool(QStringLiteral("lintian"), {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), deb}, 600000);
    const QStringList lines = lintian.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lintian.exitCode >= 0, qPrintable(lintian.output));
    const QStringList errors = lines.filter(QRegularExpression(QStringLiteral("^E: ")));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    for (const QString &line : lines)
        qInfo("lintian: %s", qPrintable(line));

    const ToolRun contents = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
    for (const char *path : {"./usr/bin/tessaro-translate", "./usr/bin/tessaro-model-probe",
                             "./usr/bin/tessaro-document-probe", "./usr/share/man/man1/tessaro-translate.1.gz"})
        QVERIFY2(contents.output.contains(QLatin1String(path)), path);

    const QString root = m_dir.filePath(QStringLiteral("root"));
    const ToolRun unpack = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root});
    QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.output));
    runInstalled(root + QStringLiteral("/usr/bin/tessaro"), root + QStringLiteral("/usr/lib/tessaro"));
    runInstalledTranslator(root + QStringLiteral("/usr"), m_dir.filePath(QStringLiteral("home-translate-deb")));
}

TESSARO_TEST_MAIN(TestInstalledProgram)
#include "tst_installed_program.moc"
