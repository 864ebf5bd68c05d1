// The real `tessaro` executable ended by SIGTERM, SIGINT or SIGHUP quits through its event loop:
// the window's destructor runs, so the unscrambled model copy is gone afterwards; and a start
// removes the copies an earlier run left behind, but not one that a running process holds. A model
// load that hangs does not keep it from ending.
#include "engine_fixture_models.h"
#include "model_locator.h"
#include "test_environment.h"

#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace tessaro;
using namespace tessaro::test;

namespace {

QStringList copiesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("tessaro_model_*.gguf")}, QDir::Files);
}

// The private folder in `temp` that the program writes its copies to.
QString copyFolderIn(const QString &temp)
{
    return QDir(temp).filePath(QStringLiteral("tessaro-%1").arg(::geteuid()));
}

// A model probe that never ends, as one sent into an endless loop by a hostile model would run to
// its time limit; it writes its process id to $TESSARO_TEST_PROBE_STARTED first.
constexpr char kHangingProbe[] = "#!/bin/sh\necho $$ > \"$TESSARO_TEST_PROBE_STARTED\"\nexec sleep 600\n";

// A folder laid out as an installed program: `tessaro` and the probe beside the shared objects, and
// a models folder holding a header-scrambled model, which is loaded from an unscrambled copy.
class InstalledTessaro {
public:
    // `probeScript`, when given, takes the place of the model probe.
    bool create(const QString &scrambledModel, QString *error, const QByteArray &probeScript = QByteArray())
    {
        const QDir bin(QCoreApplication::applicationDirPath());
        // Beside the build's own folder, so that the executable can be hard-linked, not copied.
        m_dir = std::make_unique<QTemporaryDir>(bin.filePath(QStringLiteral("../signal-test-XXXXXX")));
        const QDir dir(m_dir->path());
        for (const QString &name : bin.entryList({QStringLiteral("lib*.so*")}, QDir::Files))
            QFile::link(bin.filePath(name), dir.filePath(name));
        for (const QString &program : {QStringLiteral("tessaro"), QStringLiteral("tessaro-model-probe")}) {
            if (!probeScript.isEmpty() && program != QLatin1String("tessaro")) {
                QFile script(dir.filePath(program));
                if (!script.open(QIODevice::WriteOnly) || script.write(probeScript) != probeScript.size() ||
                    !script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
                    *error = QStringLiteral("cannot place the probe script");
                    return false;
                }
                continue;
            }
            if (::link(QFile::encodeName(bin.filePath(program)).constData(),
                       QFile::encodeName(dir.filePath(program)).constData()) != 0 &&
                !QFile::copy(bin.filePath(program), dir.filePath(program))) {
                *error = QStringLiteral("cannot place %1").arg(program);
                return false;
            }
        }
        dir.mkpath(QStringLiteral("models"));
        if (!QFile::copy(scrambledModel, dir.filePath(QStringLiteral("models/tessaro.dat")))) {
            *error = QStringLiteral("cannot place the model");
            return false;
        }
        return true;
    }
    QString program() const { return QDir(m_dir->path()).filePath(QStringLiteral("tessaro")); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace

class TestTerminationSignals : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void signalQuitsCleanly_data();
    void signalQuitsCleanly();
    void hangingModelLoadDoesNotKeepItRunning();

private:
    // HOME, the XDG folders and TMPDIR for one run, in `home` and `temp`.
    static QProcessEnvironment runEnvironment(const QTemporaryDir &home, const QTemporaryDir &temp);

    QTemporaryDir m_models;
    EngineFixtureModels m_fixtures;
    InstalledTessaro m_installed;
    InstalledTessaro m_hangingProbe;
};

void TestTerminationSignals::initTestCase()
{
    QVERIFY(m_models.isValid());
    QString error;
    QVERIFY2(m_fixtures.writeAll(m_models.path(), kModelHeaderXorKey, &error), qPrintable(error));
    QVERIFY2(m_installed.create(m_fixtures.scrambled(), &error), qPrintable(error));
    QVERIFY2(m_hangingProbe.create(m_fixtures.scrambled(), &error, kHangingProbe), qPrintable(error));
}

QProcessEnvironment TestTerminationSignals::runEnvironment(const QTemporaryDir &home, const QTemporaryDir &temp)
{
    const QDir homeDir(home.path());
    homeDir.mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(homeDir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        QSettings profile(homeDir.filePath(QStringLiteral(".config/Tessaro/Tessaro.conf")), QSettings::NativeFormat);
        profile.setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), homeDir.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), homeDir.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), homeDir.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), homeDir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

void TestTerminationSignals::signalQuitsCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestTerminationSignals::signalQuitsCleanly()
{
    QFETCH(int, signalNumber);
    QTemporaryDir home;
    QTemporaryDir temp;
    QVERIFY(home.isValid() && temp.isValid());
    const QString configFile = QDir(home.path()).filePath(QStringLiteral(".config/Tessaro/Tessaro.conf"));
    const QProcessEnvironment env = runEnvironment(home, temp);

    // What an earlier run that was killed left behind, and a copy that another run still holds.
    const QDir tempDir(temp.path());
    QFile abandoned(tempDir.filePath(QStringLiteral("tessaro_model_0ld.gguf")));
    QVERIFY(abandoned.open(QIODevice::WriteOnly) && abandoned.write("stale") == 5);
    abandoned.close();
    QFile held(tempDir.filePath(QStringLiteral("tessaro_model_he1d.gguf")));
    QVERIFY(held.open(QIODevice::WriteOnly) && held.write("held") == 4);

    QProcess tessaro;
    tessaro.setProcessEnvironment(env);
    tessaro.setProcessChannelMode(QProcess::ForwardedChannels);
    tessaro.start(m_installed.program(), {});
    QVERIFY(tessaro.waitForStarted(10000));

    // The model is loaded from its copy once the probe has passed it and a copy is there; the
    // copies of earlier versions in the temporary folder itself are cleaned up as before.
    const auto loaded = [&] {
        return copiesIn(temp.path()) == QStringList{QStringLiteral("tessaro_model_he1d.gguf")} &&
               copiesIn(copyFolderIn(temp.path())).size() == 1 &&
               QSettings(configFile, QSettings::NativeFormat).contains(QStringLiteral("engine/checkedModel"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
    QVERIFY(held.exists());

    QCOMPARE(::kill(pid_t(tessaro.processId()), signalNumber), 0);
    QVERIFY(tessaro.waitForFinished(30000));
    QCOMPARE(tessaro.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tessaro.exitCode(), 0);
    QCOMPARE(copiesIn(temp.path()), QStringList{QStringLiteral("tessaro_model_he1d.gguf")});
    QCOMPARE(copiesIn(copyFolderIn(temp.path())), QStringList());
}

void TestTerminationSignals::hangingModelLoadDoesNotKeepItRunning()
{
    QTemporaryDir home;
    QTemporaryDir temp;
    QVERIFY(home.isValid() && temp.isValid());
    QProcessEnvironment env = runEnvironment(home, temp);
    const QString started = QDir(home.path()).filePath(QStringLiteral("probe-started"));
    env.insert(QStringLiteral("TESSARO_TEST_PROBE_STARTED"), started);

    QProcess tessaro;
    tessaro.setProcessEnvironment(env);
    tessaro.setProcessChannelMode(QProcess::ForwardedChannels);
    tessaro.start(m_hangingProbe.program(), {});
    QVERIFY(tessaro.waitForStarted(10000));
    // The load is in the probe, which does not end.
    const auto probePid = [&] {
        QFile file(started);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(probePid() > 0, 60000);
    const pid_t probe = pid_t(probePid());
    // Should the program fail to end it, it must not outlive the test either.
    const auto stopProbe = qScopeGuard([probe] { ::kill(probe, SIGKILL); });
    QCOMPARE(copiesIn(copyFolderIn(temp.path())).size(), 1);

    QCOMPARE(::kill(pid_t(tessaro.processId()), SIGTERM), 0);
    const bool ended = tessaro.waitForFinished(30000);
    if (!ended) {
        tessaro.kill();
        tessaro.waitForFinished(10000);
    }
    QVERIFY2(ended, "SIGTERM did not end the program while its model load hung");
    QCOMPARE(tessaro.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tessaro.exitCode(), 0);
    // Nothing is left behind: not the copy, not the probe.
    QCOMPARE(copiesIn(copyFolderIn(temp.path())), QStringList());
    const auto probeRuns = [probe] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(probe));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const int state = line.lastIndexOf(')') + 2;
        return state > 1 && state < line.size() && line.at(state) != 'Z';
    };
    QTRY_VERIFY_WITH_TIMEOUT(!probeRuns(), 10000);
}

TESSARO_TEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_termination_signals.moc"
