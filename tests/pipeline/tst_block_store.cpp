// The store of translated blocks on real SQLite files, read back by the sqlite3 tool as any other
// program would; its folder and file are checked with stat, as another user would meet them.
#include "block_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include "test_environment.h"

#include <QtTest>

#include <sys/stat.h>

using namespace tessaro;

namespace {

// Makes the key the tests share. The values go in by position, so they depend on the order in
// which BlockKey declares its fields. With everything but the text fixed, two keys from here
// differ in their text alone.
BlockKey key(const QString &text)
{
    return {text, 2, 4, 0, QString(), QStringLiteral("model-a")};
}

// Returns what the tool prints, without the white space at its ends. A tool that cannot be started
// gives an empty string, as a query without rows does, so a match with expected text also shows
// that the tool ran.
QString sqlite(const QString &database, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {database, sql});
    // Waits up to ten seconds for the tool to end; read straight after the start, the output could
    // still be empty.
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

// Lets a key travel in a QVariant, as the data column and QFETCH need. The macro has to stand
// outside every namespace, hence the full name.
Q_DECLARE_METATYPE(tessaro::BlockKey)

class TestBlockStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void keptTranslationIsFoundAgain();
    void everyFieldOfTheKeyCounts_data();
    void everyFieldOfTheKeyCounts();
    void survivesTheProcessAndIsPrivate();
    void refusesAFolderThatIsNotItsOwn_data();
    void refusesAFolderThatIsNotItsOwn();
    void capDropsTheLeastRecentlyUsed();
    void clearEmptiesTheFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Two folders below the temporary one, neither of them made by init(), so open() has to create
    // them.
    QString path() const { return m_dir->filePath(QStringLiteral("data/blocks/blocks.db")); }
};

// Qt Test calls this before each test function and each data row. The assignment deletes the
// previous folder with its contents, so no database passes from one row to the next.
void TestBlockStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestBlockStore::keptTranslationIsFoundAgain()
{
    BlockStore store;
    QString error;
    QVERIFY2(store.open(path(), &error), qPrintable(error));
    QString found;
    QVERIFY(!store.find(key(QStringLiteral("Hello")), &found));
    QVERIFY(store.insert(key(QStringLiteral("Hello")), QStringLiteral("Bonjour")));
    QVERIFY(store.find(key(QStringLiteral("Hello")), &found));
    QCOMPARE(found, QStringLiteral("Bonjour"));
    // The same key again replaces the translation instead of adding a row: "Salut" comes back and
    // the count stays 1.
    QVERIFY(store.insert(key(QStringLiteral("Hello")), QStringLiteral("Salut")));
    QVERIFY(store.find(key(QStringLiteral("Hello")), &found));
    QCOMPARE(found, QStringLiteral("Salut"));
    QCOMPARE(store.count(), 1);
}

void TestBlockStore::everyFieldOfTheKeyCounts_data()
{
    QTest::addColumn<BlockKey>("other");
    const BlockKey base = key(QStringLiteral("Hello"));
    BlockKey k = base;
    k.text = QStringLiteral("Hello!");
    QTest::newRow("text") << k;
    // Back to the base before each change; otherwise a row would still carry the earlier
    // difference and would pass even if its own field were ignored.
    k = base;
    k.sourceLanguage = 1;
    QTest::newRow("source") << k;
    k = base;
    k.targetLanguage = 5;
    QTest::newRow("target") << k;
    k = base;
    k.style = 1;
    QTest::newRow("style") << k;
    k = base;
    k.glossary = QStringLiteral("Hello => Salut");
    QTest::newRow("glossary") << k;
    k = base;
    k.model = QStringLiteral("model-b");
    QTest::newRow("model") << k;
    // Fields that would run together into the same bytes if they were simply concatenated.
    k = base;
    // Glossary "He" followed by text "llo" gives "Hello", the same run of characters as the base's
    // empty glossary followed by "Hello".
    k.text = QStringLiteral("llo");
    k.glossary = QStringLiteral("He");
    QTest::newRow("shifted between fields") << k;
}

void TestBlockStore::everyFieldOfTheKeyCounts()
{
    QFETCH(BlockKey, other);
    BlockStore store;
    QVERIFY(store.open(path()));
    QVERIFY(store.insert(key(QStringLiteral("Hello")), QStringLiteral("Bonjour")));
    QString found;
    // A hit here would hand out a translation made for other settings.
    QVERIFY(!store.find(other, &found));
}

void TestBlockStore::survivesTheProcessAndIsPrivate()
{
    {
        // The inner scope closes the store before sqlite3 reads the file, and leaves the second
        // store nothing but the file to find the translation in.
        BlockStore store;
        QVERIFY(store.open(path()));
        QVERIFY(store.insert(key(QStringLiteral("Hello")), QStringLiteral("Bonjour")));
    }
    QCOMPARE(sqlite(path(), QStringLiteral("SELECT translation FROM blocks")), QStringLiteral("Bonjour"));
    // The block's text itself is not kept, only a digest of the key.
    QVERIFY(!sqlite(path(), QStringLiteral(".dump")).contains(QStringLiteral("Hello")));
    QCOMPARE(test::fileModeOf(QFileInfo(path()).absolutePath()), 0700);
    QCOMPARE(test::fileModeOf(path()), 0600);
    BlockStore again;
    QVERIFY(again.open(path()));
    QString found;
    QVERIFY(again.find(key(QStringLiteral("Hello")), &found));
    QCOMPARE(found, QStringLiteral("Bonjour"));
}

void TestBlockStore::refusesAFolderThatIsNotItsOwn_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("folder is a link") << QStringLiteral("link");
    QTest::newRow("folder is a file") << QStringLiteral("file");
    QTest::newRow("database is a link") << QStringLiteral("database link");
}

void TestBlockStore::refusesAFolderThatIsNotItsOwn()
{
    QFETCH(QString, setup);
    const QString folder = QFileInfo(path()).absolutePath();
    // Makes only the parent, data, because the name data/blocks must stay free for the link or the
    // plain file.
    QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    const QString victim = QDir(elsewhere).filePath(QStringLiteral("thesis.txt"));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("my thesis");
    file.close();
    // Taken before open(), so that a change of permissions made through a link would show.
    const int before = test::fileModeOf(victim);
    if (setup == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, folder));
    } else if (setup == QLatin1String("file")) {
        QFile plain(folder);
        QVERIFY(plain.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(folder));
        // The folder is a real one here; only the database's name leads out of it, to the text
        // file.
        QVERIFY(QFile::link(victim, path()));
    }
    BlockStore store;
    QString error;
    QVERIFY(!store.open(path(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(test::fileModeOf(victim), before);
    QFile check(victim);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("my thesis"));
}

void TestBlockStore::capDropsTheLeastRecentlyUsed()
{
    BlockStore store(20);
    QVERIFY(store.open(path()));
    for (int i = 0; i < 20; ++i)
        QVERIFY(store.insert(key(QString::number(i)), QStringLiteral("t%1").arg(i)));
    // The oldest one is used again, so it is not among those to go.
    QString found;
    QVERIFY(store.find(key(QStringLiteral("0")), &found));
    for (int i = 20; i < 30; ++i)
        QVERIFY(store.insert(key(QString::number(i)), QStringLiteral("t%1").arg(i)));
    // An upper bound, not an exact count, so the store may drop several entries at once. After
    // thirty inserts at least ten are gone, and "1" was the oldest once "0" had been read again.
    QVERIFY(store.count() <= 20);
    QVERIFY(store.find(key(QStringLiteral("0")), &found));
    QVERIFY(!store.find(key(QStringLiteral("1")), &found));
    QVERIFY(store.find(key(QStringLiteral("29")), &found));
}

void TestBlockStore::clearEmptiesTheFile()
{
    {
        BlockStore store;
        QVERIFY(store.open(path()));
        QVERIFY(store.insert(key(QStringLiteral("Hello")), QStringLiteral("Bonjour unique-marker")));
    }
    QVERIFY(BlockStore::clearFile(path()));
    QCOMPARE(sqlite(path(), QStringLiteral("SELECT count(*) FROM blocks")), QStringLiteral("0"));
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A count of zero is not enough: SQLite can leave the bytes of deleted rows in the file until
    // they are overwritten, so the raw content is searched too.
    QVERIFY(!file.readAll().contains("unique-marker"));
    // Clearing a database that was never made counts as success.
    QVERIFY(BlockStore::clearFile(m_dir->filePath(QStringLiteral("never/made.db"))));
}

QTEST_GUILESS_MAIN(TestBlockStore)
#include "tst_block_store.moc"
