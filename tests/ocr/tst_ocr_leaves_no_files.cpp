// An OCR process, with the real models and the real Tesseract, started under an empty home and an
// empty temporary folder: afterwards both are still empty. The ONNX Runtime build that the program
// ships would otherwise write a device identifier, an event database and a debug log there.
#include "ocr_image_renderer.h"
#include "test_environment.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

using namespace tessaro::test;

namespace {

QStringList filesUnder(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(root).relativeFilePath(it.next()));
    found.sort();
    return found;
}

}  // namespace

class TestOcrLeavesNoFiles : public QObject {
    Q_OBJECT
private slots:
    void anOcrRequestWritesNothing();
};

void TestOcrLeavesNoFiles::anOcrRequestWritesNothing()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString home = work.filePath(QStringLiteral("home"));
    const QString temporary = work.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(QDir().mkpath(temporary));
    OcrRenderStyle style;
    const RenderedText screen = renderOcrScreen(ocrLinesToWidth(style, 2, 500), style, QSize(640, 200));
    const QString imagePath = work.filePath(QStringLiteral("screen.png"));
    QVERIFY(screen.image.save(imagePath));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    // Nothing outside the program may switch the library's writing off for it: no opt-out, and none
    // of the build-service markers under which the library keeps quiet on its own.
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QLatin1String("XDG_")) || name.startsWith(QLatin1String("ORT_")))
            environment.remove(name);
    }
    for (const char *name : {"CI", "TF_BUILD", "GITHUB_ACTIONS", "GITLAB_CI", "CIRCLECI", "TRAVIS", "JENKINS_URL",
                             "CODEBUILD_BUILD_ID", "BUILDKITE", "TEAMCITY_VERSION", "APPVEYOR",
                             "BITBUCKET_BUILD_NUMBER", "SYSTEM_TEAMFOUNDATIONCOLLECTIONURI"})
        environment.remove(QString::fromLatin1(name));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(OCR_RUN_CHILD), {repositoryModelsDirectory(), imagePath});
    QVERIFY(child.waitForStarted(10000));
    QVERIFY(child.waitForFinished(240000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output + QString::fromUtf8(child.readAllStandardError())));
    // It did read the screen, with both engines.
    QCOMPARE(output.count(screen.lines.first().section(QLatin1Char(' '), 0, 0)), 2);

    const QStringList inHome = filesUnder(home);
    const QStringList inTemporary = filesUnder(temporary);
    QVERIFY2(inHome.isEmpty(), qPrintable(QStringLiteral("written into the home folder: ") + inHome.join(", ")));
    QVERIFY2(inTemporary.isEmpty(),
             qPrintable(QStringLiteral("written into the temporary folder: ") + inTemporary.join(", ")));
}

TESSARO_TEST_GUI_MAIN(TestOcrLeavesNoFiles)
#include "tst_ocr_leaves_no_files.moc"
