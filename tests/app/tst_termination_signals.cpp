// The real `tessaro` executable ended by SIGTERM, SIGINT or SIGHUP quits through its event loop:
// the window's destructor runs, so the unscrambled model copy is gone afterwards; and a start
// removes the copies an earlier run left behind, but not one that a running process holds.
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

// A folder laid out as an installed program: `tessaro` and the probe beside the shared objects, and
// a models folder holding a header-scrambled model, which is loaded from an unscrambled copy.
class InstalledTessaro {
public:
    bool create(const QString &scrambledModel, QString *error)
    {
        const QDir bin(QCoreApplication::applicationDirPath());
        // Beside the build's own folder, so that the executable can be hard-linked, not copied.
        m_dir = std::make_unique<QTemporaryDir>(bin.filePath(QStringLiteral("../signal-test-XXXXXX")));
        const QDir dir(m_dir->path());
        for (const QString &name : bin.entryList({QStringLiteral("lib*.so*")}, QDir::Files))
            QFile::link(bin.filePath(name), dir.filePath(name));
        for (const QString &program : {QStringLiteral("tessaro"), QStringLiteral("tessaro-model-probe")}) {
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

private:
    QTemporaryDir m_models;
    EngineFixtureModels m_fixtures;
    InstalledTessaro m_installed;
};

void TestTerminationSignals::initTestCase()
{
    QVERIFY(m_models.isValid());
    QString error;
    QVERIFY2(m_fixtures.writeAll(m_models.path(), kModelHeaderXorKey, &error), qPrintable(error));
    QVERIFY2(m_installed.create(m_fixtures.scrambled(), &error), qPrintable(error));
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
    const QDir homeDir(home.path());
    homeDir.mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(homeDir.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner |
                                                                           QFileDevice::WriteOwner |
                                                                           QFileDevice::ExeOwner);
    const QString configFile = homeDir.filePath(QStringLiteral(".config/Tessaro/Tessaro.conf"));
    {
        QSettings profile(configFile, QSettings::NativeFormat);
        profile.setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    }

    // What an earlier run that was killed left behind, and a copy that another run still holds.
    const QDir tempDir(temp.path());
    QFile abandoned(tempDir.filePath(QStringLiteral("tessaro_model_0ld.gguf")));
    QVERIFY(abandoned.open(QIODevice::WriteOnly) && abandoned.write("stale") == 5);
    abandoned.close();
    QFile held(tempDir.filePath(QStringLiteral("tessaro_model_he1d.gguf")));
    QVERIFY(held.open(QIODevice::WriteOnly) && held.write("held") == 4);

    QProcess tessaro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), homeDir.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), homeDir.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), homeDir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tessaro.setProcessEnvironment(env);
    tessaro.setProcessChannelMode(QProcess::ForwardedChannels);
    tessaro.start(m_installed.program(), {});
    QVERIFY(tessaro.waitForStarted(10000));

    // The model is loaded from its copy once the probe has passed it and a copy is there.
    const auto loaded = [&] {
        const QStringList copies = copiesIn(temp.path());
        return copies.size() == 2 && !copies.contains(QStringLiteral("tessaro_model_0ld.gguf")) &&
               QSettings(configFile, QSettings::NativeFormat).contains(QStringLiteral("engine/checkedModel"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
    QVERIFY(held.exists());

    QCOMPARE(::kill(pid_t(tessaro.processId()), signalNumber), 0);
    QVERIFY(tessaro.waitForFinished(30000));
    QCOMPARE(tessaro.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tessaro.exitCode(), 0);
    QCOMPARE(copiesIn(temp.path()), QStringList{QStringLiteral("tessaro_model_he1d.gguf")});
}

TESSARO_TEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_termination_signals.moc"
