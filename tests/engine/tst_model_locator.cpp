// Finding the models folder and the model file in temporary folder trees, and restoring a
// header-scrambled model into a temporary copy.
#include "engine_fixture_models.h"
#include "model_locator.h"
#include "test_environment.h"

#include <QtTest>

#include <dirent.h>

using namespace tessaro;
using namespace tessaro::test;

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a tree under `root`: entries ending in "/" are folders, "name->target" is a symbolic link,
// everything else a small file.
bool buildTree(const QString &root, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString path = QDir(root).filePath(entry.section(QStringLiteral("->"), 0, 0));
        if (entry.contains(QStringLiteral("->"))) {
            QDir().mkpath(QFileInfo(path).path());
            if (!QFile::link(QDir(root).filePath(entry.section(QStringLiteral("->"), 1)), path))
                return false;
        } else if (entry.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path))
                return false;
        } else if (!writeFile(path, "x")) {
            return false;
        }
    }
    return true;
}

// File names of `folder` in the order the file system lists them.
QStringList listingOrder(const QString &folder)
{
    QStringList names;
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (dirent *entry = readdir(dir))
        names.append(QFile::decodeName(entry->d_name));
    closedir(dir);
    return names;
}

QStringList temporaryCopies()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("tessaro_model_*")}, QDir::Files);
}

} // namespace

class TestModelLocator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void modelsDirectory_data();
    void modelsDirectory();
    void modelFilePath_data();
    void modelFilePath();
    void listingOrderDecidesAmongQuantizations();
    void scrambledFileGivesARestoredCopy();
    void nothingToUnscramble_data();
    void nothingToUnscramble();
    void copyStreamsBodiesLargerThanOneChunk();

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_tempFolder;
    EngineFixtureModels m_models;
    int m_tree = 0;
};

void TestModelLocator::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_tempFolder.isValid());
    // The copies land in the temporary folder: point it where the test can see every copy.
    qputenv("TMPDIR", QFile::encodeName(m_tempFolder.path()));
    QCOMPARE(QDir::tempPath(), m_tempFolder.path());
    QString error;
    QVERIFY2(m_models.writeAll(m_dir.path(), kModelHeaderXorKey, &error), qPrintable(error));
}

void TestModelLocator::modelsDirectory_data()
{
    // The executable sits in root/a/b/bin.
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("expected"); // relative to root
    QTest::addColumn<bool>("canonical");   // whether the answer is the resolved path

    const QString beside = QStringLiteral("a/b/bin/models");
    QTest::newRow("ocr detector only, no model file")
        << QStringList{beside + "/ocr/ch_PP-OCRv4_det_infer.onnx", "a/models/"} << beside << false;
    QTest::newRow("tessaro.dat beside") << QStringList{beside + "/tessaro.dat", "a/models/"} << beside << false;
    QTest::newRow("a gguf beside") << QStringList{beside + "/any.gguf", "models/"} << beside << false;
    QTest::newRow("empty folder beside loses to ../../models")
        << QStringList{beside + "/", "a/models/"} << QStringLiteral("a/models") << true;
    QTest::newRow("other ocr files do not count")
        << QStringList{beside + "/ocr/ch_PP-OCRv4_rec_infer.onnx", "a/models/"} << QStringLiteral("a/models") << true;
    QTest::newRow("a folder named like a gguf does not count")
        << QStringList{beside + "/fake.gguf/", "a/models/"} << QStringLiteral("a/models") << true;
    QTest::newRow("../../../models before ../../models")
        << QStringList{"models/", "a/models/"} << QStringLiteral("models") << true;
    QTest::newRow("../../models by canonical path through a link")
        << QStringList{"real-models/", "a/models->real-models"} << QStringLiteral("real-models") << true;
    QTest::newRow("only the empty folder beside") << QStringList{beside + "/"} << beside << true;
    QTest::newRow("none at all: the default folder") << QStringList{} << beside << false;
}

void TestModelLocator::modelsDirectory()
{
    QFETCH(QStringList, tree);
    QFETCH(QString, expected);
    QFETCH(bool, canonical);
    const QString root = m_dir.filePath(QStringLiteral("tree%1").arg(++m_tree));
    QVERIFY(buildTree(root, tree + QStringList{QStringLiteral("a/b/bin/")}));
    const QString appDir = QDir(root).filePath(QStringLiteral("a/b/bin"));
    const QString found = ModelLocator::modelsDirectory(appDir);
    const QString expectedPath = QDir(root).filePath(expected);
    if (canonical)
        QCOMPARE(found, QFileInfo(expectedPath).canonicalFilePath());
    else
        QCOMPARE(QDir::cleanPath(found), QDir::cleanPath(expectedPath));
    // Only the "a gguf beside" tree has a model file in the folder found; "tessaro.dat" is the answer
    // for every other one, whether it exists or not.
    const QString modelName = QFileInfo(QDir(found).filePath(QStringLiteral("any.gguf"))).isFile()
                                  ? QStringLiteral("any.gguf")
                                  : QStringLiteral("tessaro.dat");
    QCOMPARE(ModelLocator::modelFilePath(found), QDir(found).absoluteFilePath(modelName));
}

void TestModelLocator::modelFilePath_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");

    QTest::newRow("tessaro.dat first") << QStringList{"Hy-MT2-1.8B-Q8_0.gguf", "Hy-MT2-1.8B-Q4_K_M.gguf", "tessaro.dat",
                                                      "other-Q4_K_M.gguf"}
                                       << QStringLiteral("tessaro.dat");
    QTest::newRow("then Q4_K_M") << QStringList{"Hy-MT2-1.8B-Q8_0.gguf", "Hy-MT2-1.8B-Q6_K.gguf",
                                                "Hy-MT2-1.8B-Q4_K_M.gguf"}
                                 << QStringLiteral("Hy-MT2-1.8B-Q4_K_M.gguf");
    QTest::newRow("then Q6_K") << QStringList{"Hy-MT2-1.8B-Q8_0.gguf", "Hy-MT2-1.8B-Q6_K.gguf"}
                               << QStringLiteral("Hy-MT2-1.8B-Q6_K.gguf");
    QTest::newRow("quantized name before plain gguf")
        << QStringList{"plain.gguf", "my-Q6_K-model.gguf"} << QStringLiteral("my-Q6_K-model.gguf");
    QTest::newRow("any gguf") << QStringList{"plain.gguf", "notes.txt"} << QStringLiteral("plain.gguf");
    QTest::newRow("quantized name without gguf suffix")
        << QStringList{"model-Q4_K_M.bin"} << QStringLiteral("tessaro.dat");
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("tessaro.dat");
}

void TestModelLocator::modelFilePath()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    const QString folder = m_dir.filePath(QStringLiteral("models%1").arg(++m_tree));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(buildTree(folder, files));
    QCOMPARE(ModelLocator::modelFilePath(folder), QDir(folder).absoluteFilePath(expected));
}

void TestModelLocator::listingOrderDecidesAmongQuantizations()
{
    // Neither pattern takes precedence: whichever the file system lists first wins. Several folders
    // so that both orders are likely to occur.
    for (int i = 0; i < 8; ++i) {
        const QString folder = m_dir.filePath(QStringLiteral("listing%1").arg(i));
        const QString q8 = QStringLiteral("model-%1-Q8_0.gguf").arg(i);
        const QString q4 = QStringLiteral("model-%1-Q4_K_M.gguf").arg(7 - i);
        QVERIFY(buildTree(folder, {q8, q4, QStringLiteral("plain.gguf")}));
        QString first;
        for (const QString &name : listingOrder(folder)) {
            if (name == q8 || name == q4) {
                first = name;
                break;
            }
        }
        QCOMPARE(ModelLocator::modelFilePath(folder), QDir(folder).absoluteFilePath(first));
    }
}

void TestModelLocator::scrambledFileGivesARestoredCopy()
{
    const QByteArray original = readFile(m_models.chain());
    const QByteArray scrambled = readFile(m_models.scrambled());
    QVERIFY(!scrambled.startsWith("GGUF"));
    QCOMPARE(scrambled.mid(64), original.mid(64));

    const QString copy = unscrambleModelHeader(m_models.scrambled());
    QVERIFY(!copy.isEmpty());
    QCOMPARE(QFileInfo(copy).path(), m_tempFolder.path());
    const QRegularExpression name(
        QStringLiteral("^tessaro_model_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.gguf$"));
    QVERIFY2(name.match(QFileInfo(copy).fileName()).hasMatch(), qPrintable(copy));
    const QByteArray restored = readFile(copy);
    QVERIFY(restored.startsWith("GGUF"));
    QCOMPARE(restored.left(64), original.left(64));
    QCOMPARE(restored.mid(64), scrambled.mid(64));

    // Each call writes a fresh copy of its own.
    const QString second = unscrambleModelHeader(m_models.scrambled());
    QVERIFY(!second.isEmpty() && second != copy);
    QVERIFY(QFile::remove(copy));
    QVERIFY(QFile::remove(second));
}

void TestModelLocator::nothingToUnscramble_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file is missing
    const QByteArray plain = readFile(m_models.chain());
    QByteArray lowerMagic = plain;
    lowerMagic.replace(0, 4, "gguf");
    QByteArray scrambledShort = plain.left(63);
    for (char &c : scrambledShort)
        c = char(static_cast<unsigned char>(c) ^ kModelHeaderXorKey);
    QByteArray otherKey = plain;
    for (int i = 0; i < 64; ++i)
        otherKey[i] = char(static_cast<unsigned char>(otherKey[i]) ^ 0x33);

    QTest::newRow("plain GGUF") << plain;
    QTest::newRow("lower-case gguf magic") << lowerMagic;
    QTest::newRow("63-byte scrambled file") << scrambledShort;
    QTest::newRow("scrambled with another key") << otherKey;
    QTest::newRow("missing file") << QByteArray();
}

void TestModelLocator::nothingToUnscramble()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(QStringLiteral("candidate%1.dat").arg(++m_tree));
    if (!content.isEmpty())
        QVERIFY(writeFile(path, content));
    QCOMPARE(unscrambleModelHeader(path), QString());
    QCOMPARE(temporaryCopies(), QStringList());
}

void TestModelLocator::copyStreamsBodiesLargerThanOneChunk()
{
    // A body of two and a half chunks with a pattern that shows any lost or repeated chunk.
    QByteArray plain = readFile(m_models.chain()).left(64);
    QByteArray body(5 * 512 * 1024 + 17, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char((i * 131 + i / 1048576) & 0xff);
    const QString source = m_dir.filePath(QStringLiteral("large.dat"));
    const QString plainSource = m_dir.filePath(QStringLiteral("large.gguf"));
    QVERIFY(writeFile(plainSource, plain + body));
    QVERIFY(writeHeaderScrambledCopy(plainSource, source, kModelHeaderXorKey));
    const QString copy = unscrambleModelHeader(source);
    QVERIFY(!copy.isEmpty());
    QVERIFY(readFile(copy) == plain + body);
    QVERIFY(QFile::remove(copy));
}

TESSARO_TEST_GUILESS_MAIN(TestModelLocator)
#include "tst_model_locator.moc"
