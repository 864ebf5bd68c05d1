#include "model_probe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include <csignal>

#include <sys/prctl.h>

namespace tessaro {

namespace {

const QString kCheckedModelKey = QStringLiteral("engine/checkedModel");
constexpr int kDetailLines = 3;
// As much as the status panel shows of an in-process load failure.
constexpr int kDetailCharacters = 180;

// One line naming a file in the state it has now: an edit or a replacement changes it.
QString fileIdentity(const QString &modelFile)
{
    const QFileInfo info(modelFile);
    return QStringLiteral("%1|%2|%3")
        .arg(info.absoluteFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

// The last few non-empty lines a failed probe wrote: the library's own reason, as a rule its
// assertion or exception text.
QString lastLines(const QByteArray &output)
{
    QStringList lines;
    const QList<QByteArray> all = output.split('\n');
    for (auto it = all.crbegin(); it != all.crend() && lines.size() < kDetailLines; ++it) {
        const QString line = QString::fromUtf8(*it).simplified();
        if (!line.isEmpty())
            lines.prepend(line);
    }
    // The library's assertions name their source file by the path it was built in: the file name
    // says as much and leaves room for the reason.
    static const QRegularExpression buildPath(QStringLiteral("\\S*/([^/\\s]+\\.(?:c|cc|cpp|h):\\d+)"));
    return lines.join(QLatin1Char(' ')).replace(buildPath, QStringLiteral("\\1")).right(kDetailCharacters);
}

} // namespace

ModelProbe::ModelProbe()
    : m_program(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessaro-model-probe")))
{
}

bool ModelProbe::check(const QString &modelFile, const QString &fileToLoad, QString *detail) const
{
    if (!QFileInfo(modelFile).isFile() || !QFileInfo(fileToLoad).isFile() || passedBefore(modelFile))
        return true;
    if (!QFileInfo(m_program).isExecutable()) {
        qWarning("Tessaro: the model probe %s is missing; loading the model unchecked", qPrintable(m_program));
        return true;
    }
    if (!run(fileToLoad, detail))
        return false;
    rememberPassed(modelFile);
    return true;
}

bool ModelProbe::run(const QString &fileToLoad, QString *detail) const
{
    auto fail = [detail](const QString &why) {
        if (detail)
            *detail = why;
        return false;
    };
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // On an assertion ggml would attach a debugger for a backtrace: slow, and it buries the reason.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GGML_NO_BACKTRACE"), QStringLiteral("1"));
    probe.setProcessEnvironment(environment);
    // The probe ends with this process: a load left hanging at exit must not leave it behind.
    probe.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    probe.start(m_program, {QFileInfo(fileToLoad).absoluteFilePath()});
    if (!probe.waitForStarted())
        return fail(QStringLiteral("the model check could not start: %1").arg(probe.errorString()));
    if (!probe.waitForFinished(m_timeoutMs)) {
        probe.kill();
        probe.waitForFinished();
        const QString output = lastLines(probe.readAll());
        return fail(QStringLiteral("the model check took longer than %1 s").arg(m_timeoutMs / 1000.0) +
                    (output.isEmpty() ? QString() : QStringLiteral(": ") + output));
    }
    const QString output = lastLines(probe.readAll());
    if (probe.exitStatus() == QProcess::CrashExit)
        return fail(output.isEmpty() ? QStringLiteral("the model check crashed") : output);
    if (probe.exitCode() != 0)
        return fail(output.isEmpty() ? QStringLiteral("the model check failed") : output);
    return true;
}

bool ModelProbe::passedBefore(const QString &modelFile)
{
    return QSettings().value(kCheckedModelKey).toString() == fileIdentity(modelFile);
}

void ModelProbe::rememberPassed(const QString &modelFile)
{
    QSettings settings;
    settings.setValue(kCheckedModelKey, fileIdentity(modelFile));
    settings.sync();
}

void ModelProbe::forgetPassed()
{
    QSettings settings;
    settings.remove(kCheckedModelKey);
    settings.sync();
}

} // namespace tessaro
