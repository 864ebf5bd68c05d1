// scripts/build_llama_cuda --vulkan, run as a user runs it: the pinned tarball's backend is placed
// only beside a libggml-base.so of its own release.
#include "test_environment.h"

#include <QProcess>
#include <QtTest>

namespace {

QString sourcePath(const QString &relative)
{
    return QStringLiteral(TESSARO_SOURCE_DIR "/") + relative;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers test the
// content they get.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ScriptRun {
    // Stays -1 when the script did not start, ran out of time or crashed.
    int exitCode = -1;
    QString output;
};

ScriptRun runScript(const QStringList &arguments)
{
    QProcess process;
    // Puts standard output and standard error into one text, so the tests can look for a message
    // without knowing which channel it came through.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(sourcePath(QStringLiteral("scripts/build_llama_cuda")), arguments);
    ScriptRun run;
    if (!process.waitForStarted(10000) || !process.waitForFinished(240000)) {
        // After kill() the process still has to be waited for, so that the QProcess is not
        // destroyed while its child is running.
        process.kill();
        process.waitForFinished(5000);
        run.output = QStringLiteral("the script did not finish: ") + process.errorString();
        return run;
    }
    run.output = QString::fromUtf8(process.readAll());
    // exitCode() means something only after a normal exit. A crash becomes -1, which also passes a
    // "not 0" check, so the refusal test looks for the script's message as well.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

const QString kOurBase = QStringLiteral(TESSARO_SOURCE_DIR "/third_party/llama/lib/libggml-base.so");

} // namespace

class TestBuildLlamaCuda : public QObject {
    Q_OBJECT
private slots:
    void vulkanBackendGoesBesideItsRelease();
    void anotherReleaseIsRefused();
    void unknownOptionShowsTheUsage();
};

void TestBuildLlamaCuda::vulkanBackendGoesBesideItsRelease()
{
    QTemporaryDir dest;
    // The script works on a copy in a temporary folder, which leaves third_party as it is.
    QVERIFY(QFile::copy(kOurBase, dest.filePath(QStringLiteral("libggml-base.so"))));
    const ScriptRun run = runScript({QStringLiteral("--vulkan"), QStringLiteral("--dest"), dest.path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("libggml-base.so of the tarball is byte-identical to ") +
                                 dest.filePath(QStringLiteral("libggml-base.so"))),
             qPrintable(run.output));
    const QByteArray backend = readAll(dest.filePath(QStringLiteral("libggml-vulkan.so")));
    // The literal is split because a hex escape takes every hex digit that follows: in "\x7fELF"
    // the E would become part of the escape.
    QVERIFY(backend.startsWith("\x7f" "ELF"));
    // A shared object that needs our ggml base and the Vulkan loader: what ggml_backend_load_all loads.
    QProcess readelf;
    // readelf -d prints the dynamic section, where each needed library stands in square brackets;
    // the checks below look for that form.
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), dest.filePath(QStringLiteral("libggml-vulkan.so"))});
    QVERIFY(readelf.waitForFinished(30000));
    const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
    QVERIFY2(dynamic.contains(QStringLiteral("[libggml-base.so]")) && dynamic.contains(QStringLiteral("[libvulkan.so.1]")),
             qPrintable(dynamic));
    // Nothing half-copied is left behind.
    QCOMPARE(QDir(dest.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("libggml-base.so"), QStringLiteral("libggml-vulkan.so")}));
}

void TestBuildLlamaCuda::anotherReleaseIsRefused()
{
    QTemporaryDir dest;
    QByteArray other = readAll(kOurBase);
    QVERIFY(!other.isEmpty());
    // Flips one bit in the middle byte. Size and ELF header stay the same, so only a comparison of
    // the contents can tell the two libraries apart.
    other[other.size() / 2] = char(other[other.size() / 2] ^ 0x01);
    QFile file(dest.filePath(QStringLiteral("libggml-base.so")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(other);
    // Flushes the altered library to disk before the script reads it.
    file.close();
    const ScriptRun run = runScript({QStringLiteral("--vulkan"), QStringLiteral("--dest"), dest.path()});
    QVERIFY2(run.exitCode != 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("the backend belongs to another llama.cpp release")), qPrintable(run.output));
    QVERIFY(!QFile::exists(dest.filePath(QStringLiteral("libggml-vulkan.so"))));
}

void TestBuildLlamaCuda::unknownOptionShowsTheUsage()
{
    const ScriptRun run = runScript({QStringLiteral("--metal")});
    // An exact 2 also rules out the -1 that runScript gives for a script that crashed or did not
    // finish.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.output.contains(QStringLiteral("scripts/build_llama_cuda [--vulkan | --cuda | --cuda-source] [--dest FOLDER]")),
             qPrintable(run.output));
}

TESSARO_TEST_GUILESS_MAIN(TestBuildLlamaCuda)
#include "tst_build_llama_cuda.moc"
