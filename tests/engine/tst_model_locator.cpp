// Finding the models folder and the model file in temporary folder trees, and restoring a
// header-scrambled model into a temporary copy, private to this user; a model file that is not a
// regular file is not waited on.
#include "abandoned_model_copies.h"
#include "engine_fixture_models.h"
#include "model_locator.h"
#include "test_environment.h"

#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Creates missing parent folders first, so callers can name files deep in a tree that does not
// exist yet. An existing file is truncated, and a short write counts as failure. The result of
// mkpath() is not checked because open() fails anyway when the folder is missing.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty array as an empty file, so callers that need
// the difference have to check for it themselves.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a tree under `root`: entries ending in "/" are folders, "name->target" is a symbolic link,
// everything else a small file.
bool buildTree(const QString &root, const QStringList &entries)
{
    // Entries are made in list order and the first failure ends the build, leaving what was made
    // so far. With "a/models->real-models", the link is root/a/models and its target is
    // root/real-models; an entry without an arrow passes through section() whole.
    for (const QString &entry : entries) {
        const QString path = QDir(root).filePath(entry.section(QStringLiteral("->"), 0, 0));
        if (entry.contains(QStringLiteral("->"))) {
            QDir().mkpath(QFileInfo(path).path());
            // The target is given as a path under `root`, not relative to the link's own folder,
            // so a link at any depth reaches the same place.
            if (!QFile::link(QDir(root).filePath(entry.section(QStringLiteral("->"), 1)), path))
                return false;
        } else if (entry.endsWith(QLatin1Char('/'))) {
            // mkpath() also succeeds for a folder that is already there, so an entry may repeat a
            // folder that an earlier one created.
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
    // Reads with readdir() because QDir sorts by name by default, which would hide the order the
    // tests ask about. The list also holds "." and "..", and is empty when the folder cannot be
    // opened.
    QStringList names;
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    // The entry that readdir() returns may be overwritten by the next call, so the name is copied
    // into a QString at once.
    while (dirent *entry = readdir(dir))
        names.append(QFile::decodeName(entry->d_name));
    closedir(dir);
    return names;
}

// A model source that breaks off: its data ends early (it claims to be larger) or its reads fail
// from an offset on, as a file on a failing disk or a shrinking file would.
class BreakingSource : public QIODevice {
public:
    // `claimedSize` may exceed the data, which gives the early end; `failAt` is the offset that no
    // read may pass, and a negative value turns read errors off.
    BreakingSource(QByteArray data, qint64 claimedSize, qint64 failAt)
        : m_data(std::move(data))
        , m_claimedSize(claimedSize)
        , m_failAt(failAt)
    {
    }
    // Random access makes size() and seek() meaningful to the reader; a sequential device would
    // have no size to fall short of.
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_claimedSize; }
    // Keeps this class's own offset in step with the position QIODevice tracks, since readData()
    // is not told where to read from.
    bool seek(qint64 position) override
    {
        m_offset = position;
        return QIODevice::seek(position);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // A read that would cross the limit fails as a whole, even if it starts before it. With
        // m_failAt 1000 and offset 900, a read of 100 bytes passes and one of 101 fails.
        if (m_failAt >= 0 && m_offset + maxSize > m_failAt) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        // Clamped to what is left of the real data, not to the claimed size. Past the end this
        // gives 0, so the reader sees the data stop although size() promised more.
        const qint64 n = qMax(qint64(0), qMin(maxSize, qint64(m_data.size()) - m_offset));
        memcpy(data, m_data.constData() + m_offset, size_t(n));
        m_offset += n;
        return n;
    }
    // QIODevice declares this pure virtual, so it has to exist; the source is for reading and
    // refuses every write.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_claimedSize;
    qint64 m_failAt;
    qint64 m_offset = 0;
};

// Every copy in the temporary folder, where earlier versions wrote them, and in the private folder.
QStringList temporaryCopies()
{
    // Gives bare names from both folders in one list, and a folder that does not exist adds
    // nothing. QDir::System brings in FIFOs, sockets and dangling links, which AllEntries alone
    // leaves out. Tests that expect an empty list depend on earlier tests having removed their
    // copies.
    const QStringList pattern{QStringLiteral("tessaro_model_*")};
    const QDir privateFolder(modelCopyFolders().first());
    return QDir(QDir::tempPath()).entryList(pattern, QDir::AllEntries | QDir::System) +
           privateFolder.entryList(pattern, QDir::AllEntries | QDir::System);
}

} // namespace

// Qt Test runs initTestCase() first and then the tests in the order declared here, calling each
// _data() slot before its test. The data slots can therefore read the fixture models, and one
// object serves all rows, so files and environment changes from one row are still there for the
// next.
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
    void searchDirectoriesInOrder();
    void findModelFile_data();
    void findModelFile();
    void userModelsDirectory();
    void ocrModelsInTheProgramsDataFolder();
    void copyThatCannotBeCompletedIsRemoved_data();
    void copyThatCannotBeCompletedIsRemoved();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();

private:
    QTemporaryDir m_dir;
    // Kept apart from m_dir so that the trees built by the tests and the restored copies do not
    // mix.
    QTemporaryDir m_tempFolder;
    EngineFixtureModels m_models;
    // Raised before each use in a folder or file name, so that data rows sharing m_dir do not find
    // each other's files.
    int m_tree = 0;
};

void TestModelLocator::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_tempFolder.isValid());
    // The copies land in the temporary folder: point it where the test can see every copy.
    qputenv("TMPDIR", QFile::encodeName(m_tempFolder.path()));
    // Confirms that Qt took up the new TMPDIR. Without this, the checks for leftover copies would
    // look at the machine's real temporary folder.
    QCOMPARE(QDir::tempPath(), m_tempFolder.path());
    QString error;
    // The scrambled fixture is written with the key that unscrambleModelHeader() is expected to
    // undo, so both sides have to keep using the same constant.
    QVERIFY2(m_models.writeAll(m_dir.path(), kModelHeaderXorKey, &error), qPrintable(error));
}

void TestModelLocator::modelsDirectory_data()
{
    // The executable sits in root/a/b/bin.
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("expected"); // relative to root
    QTest::addColumn<bool>("canonical");   // whether the answer is the resolved path

    // From root/a/b/bin, "../../models" is root/a/models and "../../../models" is root/models.
    // Most rows add one of these as a rival, so that the answer shows which folder won and not
    // merely which one existed.
    const QString beside = QStringLiteral("a/b/bin/models");
    // An OCR detector alone is enough to make the folder beside the program count, even though no
    // model file is in it.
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
    // The link sits at a/models, yet the expected answer is the folder it points to.
    QTest::newRow("../../models by canonical path through a link")
        << QStringList{"real-models/", "a/models->real-models"} << QStringLiteral("real-models") << true;
    QTest::newRow("only the empty folder beside") << QStringList{beside + "/"} << beside << true;
    // The expected folder does not exist here. canonicalFilePath() gives an empty string for a
    // missing path, so this row has to be compared as a cleaned path.
    QTest::newRow("none at all: the default folder") << QStringList{} << beside << false;
}

void TestModelLocator::modelsDirectory()
{
    QFETCH(QStringList, tree);
    QFETCH(QString, expected);
    QFETCH(bool, canonical);
    const QString root = m_dir.filePath(QStringLiteral("tree%1").arg(++m_tree));
    // Adds the executable's folder for rows that do not mention it, such as the one with just
    // "models/" and "a/models/".
    QVERIFY(buildTree(root, tree + QStringList{QStringLiteral("a/b/bin/")}));
    const QString appDir = QDir(root).filePath(QStringLiteral("a/b/bin"));
    const QString found = ModelLocator::modelsDirectory(appDir);
    const QString expectedPath = QDir(root).filePath(expected);
    // The temporary folder may itself be reached through a link, so resolved and unresolved
    // answers can differ as text. Each row states which form it expects.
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

    // The winner stands third in the list, and "other-Q4_K_M.gguf" would match a quantization
    // name, so neither creation order nor the quantization decides here.
    QTest::newRow("tessaro.dat first") << QStringList{"Hy-MT2-1.8B-Q8_0.gguf", "Hy-MT2-1.8B-Q4_K_M.gguf", "tessaro.dat",
                                                      "other-Q4_K_M.gguf"}
                                       << QStringLiteral("tessaro.dat");
    // The Hy-MT2-1.8B names have a fixed order in this row and the next: Q4_K_M, then Q6_K, then
    // Q8_0. Other quantized names have no such ranking, as listingOrderDecidesAmongQuantizations()
    // checks.
    QTest::newRow("then Q4_K_M") << QStringList{"Hy-MT2-1.8B-Q8_0.gguf", "Hy-MT2-1.8B-Q6_K.gguf",
                                                "Hy-MT2-1.8B-Q4_K_M.gguf"}
                                 << QStringLiteral("Hy-MT2-1.8B-Q4_K_M.gguf");
    QTest::newRow("then Q6_K") << QStringList{"Hy-MT2-1.8B-Q8_0.gguf", "Hy-MT2-1.8B-Q6_K.gguf"}
                               << QStringLiteral("Hy-MT2-1.8B-Q6_K.gguf");
    QTest::newRow("quantized name before plain gguf")
        << QStringList{"plain.gguf", "my-Q6_K-model.gguf"} << QStringLiteral("my-Q6_K-model.gguf");
    QTest::newRow("any gguf") << QStringList{"plain.gguf", "notes.txt"} << QStringLiteral("plain.gguf");
    // The quantization mark does not help a file with another suffix, so the answer falls back to
    // tessaro.dat, which is not in the folder.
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
    // The two fallback rows expect a path to a file that does not exist, so a non-empty answer
    // from modelFilePath() is no proof that there is a model.
    QCOMPARE(ModelLocator::modelFilePath(folder), QDir(folder).absoluteFilePath(expected));
}

void TestModelLocator::listingOrderDecidesAmongQuantizations()
{
    // Neither pattern takes precedence: whichever the file system lists first wins. Several folders
    // so that both orders are likely to occur.
    for (int i = 0; i < 8; ++i) {
        const QString folder = m_dir.filePath(QStringLiteral("listing%1").arg(i));
        const QString q8 = QStringLiteral("model-%1-Q8_0.gguf").arg(i);
        // Counting down against `i` also swaps the alphabetical order: for i = 2 the names are
        // model-2-Q8_0 and model-5-Q4_K_M, for i = 5 they are model-5-Q8_0 and model-2-Q4_K_M. The
        // numbers differ in each round because 7 is odd.
        const QString q4 = QStringLiteral("model-%1-Q4_K_M.gguf").arg(7 - i);
        QVERIFY(buildTree(folder, {q8, q4, QStringLiteral("plain.gguf")}));
        QString first;
        // Listed after the tree is complete, since adding a file may change the order. plain.gguf
        // is skipped because a quantized name goes before it wherever it is listed.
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
    // Shows that the fixture is scrambled in its first 64 bytes at most; the comparisons of the
    // restored copy below rest on this split.
    QCOMPARE(scrambled.mid(64), original.mid(64));

    const QString copy = unscrambleModelHeader(m_models.scrambled());
    QVERIFY(!copy.isEmpty());
    // Private to this user: the copy holds the whole model.
    const QString folder = QDir(m_tempFolder.path()).filePath(QStringLiteral("tessaro-%1").arg(::geteuid()));
    QCOMPARE(QFileInfo(copy).path(), folder);
    QCOMPARE(test::fileModeOf(folder), 0700);
    QCOMPARE(test::fileModeOf(copy), 0600);
    // The name has to be the prefix, a lower-case UUID without braces and ".gguf".
    // temporaryCopies() finds copies by the same prefix, so a change of name must reach both
    // places.
    const QRegularExpression name(
        QStringLiteral("^tessaro_model_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.gguf$"));
    QVERIFY2(name.match(QFileInfo(copy).fileName()).hasMatch(), qPrintable(copy));
    const QByteArray restored = readFile(copy);
    QVERIFY(restored.startsWith("GGUF"));
    // The header is compared with the original and the body with the scrambled file, so a failure
    // tells whether the unscrambling or the copying went wrong.
    QCOMPARE(restored.left(64), original.left(64));
    QCOMPARE(restored.mid(64), scrambled.mid(64));

    // Each call writes a fresh copy of its own.
    const QString second = unscrambleModelHeader(m_models.scrambled());
    QVERIFY(!second.isEmpty() && second != copy);
    // The caller owns the returned file. Both copies have to go, because nothingToUnscramble()
    // next expects to find none.
    QVERIFY(QFile::remove(copy));
    QVERIFY(QFile::remove(second));
}

void TestModelLocator::nothingToUnscramble_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file is missing
    const QByteArray plain = readFile(m_models.chain());
    QByteArray lowerMagic = plain;
    lowerMagic.replace(0, 4, "gguf");
    // One byte short of the 64-byte header but scrambled with the right key, so the length is the
    // one thing that can rule it out.
    QByteArray scrambledShort = plain.left(63);
    for (char &c : scrambledShort)
        c = char(static_cast<unsigned char>(c) ^ kModelHeaderXorKey);
    // Full length and scrambled like the real fixture, but undoing kModelHeaderXorKey does not
    // bring back the magic. The row has meaning as long as that constant is not 0x33.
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
    // Writing empty content would create a zero-length file, which is a different case from the
    // missing file this row stands for.
    if (!content.isEmpty())
        QVERIFY(writeFile(path, content));
    QCOMPARE(unscrambleModelHeader(path), QString());
    // An empty answer is not enough: no partial copy may be left behind in either folder.
    QCOMPARE(temporaryCopies(), QStringList());
}

void TestModelLocator::copyStreamsBodiesLargerThanOneChunk()
{
    // A body of two and a half chunks with a pattern that shows any lost or repeated chunk.
    QByteArray plain = readFile(m_models.chain()).left(64);
    // 5 * 512 KiB is 2.5 MiB, and the 17 extra bytes make the last read end at an uneven size.
    QByteArray body(5 * 512 * 1024 + 17, '\0');
    // i * 131 alone repeats every 256 bytes, so every 1 MiB chunk would look the same. Adding i /
    // 1048576 shifts each one: the chunks start with 0, 1 and 2, and a swapped or repeated chunk
    // shows. The product stays near 343 million, well within int.
    for (int i = 0; i < body.size(); ++i)
        body[i] = char((i * 131 + i / 1048576) & 0xff);
    const QString source = m_dir.filePath(QStringLiteral("large.dat"));
    const QString plainSource = m_dir.filePath(QStringLiteral("large.gguf"));
    QVERIFY(writeFile(plainSource, plain + body));
    // The body is no real model data, so this also relies on the header being all that is
    // examined.
    QVERIFY(writeHeaderScrambledCopy(plainSource, source, kModelHeaderXorKey));
    const QString copy = unscrambleModelHeader(source);
    QVERIFY(!copy.isEmpty());
    QVERIFY(readFile(copy) == plain + body);
    QVERIFY(QFile::remove(copy));
}

void TestModelLocator::searchDirectoriesInOrder()
{
    // An installed program: root/prefix/bin/tessaro, two system data folders.
    const QString root = m_dir.filePath(QStringLiteral("search%1").arg(++m_tree));
    const QString appDir = root + QStringLiteral("/prefix/bin");
    QVERIFY(QDir().mkpath(appDir));
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The user's folder listed among the system ones again is searched once, in its own place.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root + QStringLiteral("/sys1:") + userData + QStringLiteral(":") + root +
                                               QStringLiteral("/sys2/")));
    // Three system folders are set but two appear, because the user's one is dropped as a repeat.
    // The repeat has to be noticed on the data folder itself: the finished paths would differ,
    // "Tessaro/models" for the user and "tessaro/models" for the system. The trailing slash of
    // "sys2/" must not show in the result either.
    QCOMPARE(ModelLocator::searchDirectories(appDir),
             (QStringList{appDir + QStringLiteral("/models"), userData + QStringLiteral("/Tessaro/models"),
                          root + QStringLiteral("/prefix/share/tessaro/models"),
                          root + QStringLiteral("/sys1/tessaro/models"), root + QStringLiteral("/sys2/tessaro/models")}));
    // Holds when XDG_DATA_HOME is unset, empty or set to ~/.local/share.
    QCOMPARE(ModelLocator::userDataModelsDirectory(), QDir::homePath() + QStringLiteral("/.local/share/Tessaro/models"));
    qunsetenv("XDG_DATA_DIRS");
    // Without XDG_DATA_DIRS, the freedesktop defaults.
    const QStringList defaults = ModelLocator::searchDirectories(appDir);
    // The first three entries, beside the program, the user's and the program's own data folder,
    // do not depend on XDG_DATA_DIRS and are skipped.
    QCOMPARE(defaults.mid(3), (QStringList{QStringLiteral("/usr/local/share/tessaro/models"),
                                           QStringLiteral("/usr/share/tessaro/models")}));
}

void TestModelLocator::findModelFile_data()
{
    // Paths relative to a root holding prefix/bin (the executable), the user's data folder "user",
    // and the system data folders "sys1" and "sys2".
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("expected"); // empty: none found

    // The rival is a tessaro.dat, the name preferred within a folder. It loses all the same,
    // because the order of folders comes before the preference among names.
    QTest::newRow("beside the program before the user's folder")
        << QStringList{"prefix/bin/models/a-Q8_0.gguf", "user/Tessaro/models/tessaro.dat"}
        << QStringLiteral("prefix/bin/models/a-Q8_0.gguf");
    QTest::newRow("the user's folder before the program's data folder")
        << QStringList{"user/Tessaro/models/x.gguf", "prefix/share/tessaro/models/tessaro.dat"}
        << QStringLiteral("user/Tessaro/models/x.gguf");
    QTest::newRow("the program's data folder before the system folders")
        << QStringList{"prefix/share/tessaro/models/Hy-MT2-1.8B-Q6_K.gguf", "sys1/tessaro/models/tessaro.dat"}
        << QStringLiteral("prefix/share/tessaro/models/Hy-MT2-1.8B-Q6_K.gguf");
    QTest::newRow("system folders in their order")
        << QStringList{"sys2/tessaro/models/tessaro.dat", "sys1/tessaro/models/b.gguf"}
        << QStringLiteral("sys1/tessaro/models/b.gguf");
    // An OCR detector does not make a folder count here, unlike in modelsDirectory(), where it
    // does.
    QTest::newRow("a folder without a model is passed over")
        << QStringList{"user/Tessaro/models/notes.txt", "user/Tessaro/models/ocr/ch_PP-OCRv4_det_infer.onnx",
                       "sys2/tessaro/models/tessaro.dat"}
        << QStringLiteral("sys2/tessaro/models/tessaro.dat");
    QTest::newRow("within a folder the usual preference")
        << QStringList{"user/Tessaro/models/plain.gguf", "user/Tessaro/models/Hy-MT2-1.8B-Q4_K_M.gguf"}
        << QStringLiteral("user/Tessaro/models/Hy-MT2-1.8B-Q4_K_M.gguf");
    // With no model anywhere the answer is empty, not a default path as modelFilePath() gives.
    QTest::newRow("nothing anywhere") << QStringList{"user/Tessaro/models/", "sys1/tessaro/models/readme.txt"}
                                      << QString();
}

void TestModelLocator::findModelFile()
{
    QFETCH(QStringList, tree);
    QFETCH(QString, expected);
    const QString root = m_dir.filePath(QStringLiteral("find%1").arg(++m_tree));
    QVERIFY(buildTree(root, tree + QStringList{QStringLiteral("prefix/bin/")}));
    const QByteArray home = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/user")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root + QStringLiteral("/sys1:") + root + QStringLiteral("/sys2")));
    const QString found = ModelLocator::findModelFile(root + QStringLiteral("/prefix/bin"));
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // later tests with this row's folders. If the variable was unset it comes back empty, which
    // the XDG rules treat the same way.
    qputenv("XDG_DATA_HOME", home);
    qunsetenv("XDG_DATA_DIRS");
    QCOMPARE(found, expected.isEmpty() ? QString() : QDir(root).filePath(expected));
}

void TestModelLocator::userModelsDirectory()
{
    const QString root = m_dir.filePath(QStringLiteral("user%1").arg(++m_tree));
    // portable/models/ is left empty: for userModelsDirectory() it is enough that the folder
    // exists.
    QVERIFY(buildTree(root, {QStringLiteral("prefix/bin/"), QStringLiteral("portable/models/")}));
    // Installed: nothing beside the program, so the user's data folder, created or not.
    QCOMPARE(ModelLocator::userModelsDirectory(root + QStringLiteral("/prefix/bin")),
             ModelLocator::userDataModelsDirectory());
    // A folder that ships its models beside the program keeps them there.
    QCOMPARE(ModelLocator::userModelsDirectory(root + QStringLiteral("/portable")),
             root + QStringLiteral("/portable/models"));
}

void TestModelLocator::ocrModelsInTheProgramsDataFolder()
{
    const QString root = m_dir.filePath(QStringLiteral("ocr%1").arg(++m_tree));
    const QString appDir = root + QStringLiteral("/prefix/bin");
    QVERIFY(buildTree(root, {QStringLiteral("prefix/bin/"),
                             QStringLiteral("prefix/share/tessaro/models/ocr/ch_PP-OCRv4_det_infer.onnx")}));
    // The answer is the models folder, not the "ocr" folder inside it that holds the detector.
    QCOMPARE(ModelLocator::ocrModelsDirectory(appDir), root + QStringLiteral("/prefix/share/tessaro/models"));
    // A detector beside the program wins, as in the build tree.
    QVERIFY(buildTree(root, {QStringLiteral("prefix/bin/models/ocr/ch_PP-OCRv4_det_infer.onnx")}));
    QCOMPARE(ModelLocator::ocrModelsDirectory(appDir), appDir + QStringLiteral("/models"));
    // None anywhere: the folder the OCR engine then reports as missing its files.
    const QString bare = m_dir.filePath(QStringLiteral("bare%1/bin").arg(++m_tree));
    QVERIFY(QDir().mkpath(bare));
    QCOMPARE(ModelLocator::ocrModelsDirectory(bare), ModelLocator::modelsDirectory(bare));
}

void TestModelLocator::copyThatCannotBeCompletedIsRemoved_data()
{
    QTest::addColumn<qint64>("claimedSize"); // the size the source reports
    QTest::addColumn<qint64>("failAt");      // reads reaching this offset fail; -1: never
    QTest::addColumn<QString>("error");
    // Taken from the fixture and not written as a number, so the expected messages follow when the
    // fixture changes.
    const qint64 size = readFile(m_models.scrambled()).size();
    // The message gives the bytes really read and the size claimed: a file of 10000 bytes would be
    // reported as ended after 10000 of 14096.
    QTest::newRow("source ends before its size")
        << size + 4096 << qint64(-1)
        << QStringLiteral("Cannot read scrambled.dat: the file ended after %1 of %2 bytes").arg(size).arg(size + 4096);
    // Half the size has to lie beyond the 64-byte header, or the failure would hit the header and
    // not the body.
    QTest::newRow("read error in the body")
        << size << size / 2 << QStringLiteral("Cannot read scrambled.dat: Input/output error");
}

void TestModelLocator::copyThatCannotBeCompletedIsRemoved()
{
    QFETCH(qint64, claimedSize);
    QFETCH(qint64, failAt);
    QFETCH(QString, error);
    BreakingSource source(readFile(m_models.scrambled()), claimedSize, failAt);
    // Unbuffered passes the reader's own request sizes on to readData(). With buffering, QIODevice
    // would read ahead, and a small read of the header could already run into the failing offset.
    QVERIFY(source.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    // A value that must not survive: the failing call has to replace it with its own message.
    QString why = QStringLiteral("stale");
    QCOMPARE(unscrambleModelHeader(source, QStringLiteral("scrambled.dat"), &why), QString());
    QCOMPARE(why, error);
    QCOMPARE(temporaryCopies(), QStringList());

    // The same source whole: a copy, and no error.
    BreakingSource whole(readFile(m_models.scrambled()), readFile(m_models.scrambled()).size(), -1);
    QVERIFY(whole.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    const QString copy = unscrambleModelHeader(whole, QStringLiteral("scrambled.dat"), &why);
    QVERIFY(!copy.isEmpty());
    QCOMPARE(why, QString());
    QCOMPARE(readFile(copy).mid(64), readFile(m_models.scrambled()).mid(64));
    QVERIFY(QFile::remove(copy));
}

void TestModelLocator::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name"); // as the error names it
    QTest::addColumn<bool>("fifo");    // made here, as `path`
    // Nobody writes to them: an open() that waits for a writer would never return.
    QTest::newRow("FIFO named tessaro.dat")
        << m_dir.filePath(QStringLiteral("fifo1/tessaro.dat")) << QStringLiteral("tessaro.dat") << true;
    QTest::newRow("FIFO named like a model") << m_dir.filePath(QStringLiteral("fifo2/Hy-MT2-1.8B-Q4_K_M.gguf"))
                                             << QStringLiteral("Hy-MT2-1.8B-Q4_K_M.gguf") << true;
    // Opening this one does not block, but its data has no end, so a reader that does not check
    // the file type would go on reading.
    QTest::newRow("character device") << QStringLiteral("/dev/zero") << QStringLiteral("zero") << false;
    QTest::newRow("folder") << m_dir.filePath(QStringLiteral("fifo3")) << QStringLiteral("fifo3") << false;
}

void TestModelLocator::onlyRegularFilesAreRead()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(bool, fifo);
    const QByteArray native = QFile::encodeName(path);
    // Each row's folder is made here: the FIFO's parent, or fifo3, which is itself the path under
    // test in the folder row. For the device row it makes no difference.
    QVERIFY(QDir().mkpath(fifo ? QFileInfo(path).path() : m_dir.filePath(QStringLiteral("fifo3"))));
    if (fifo)
        QVERIFY(mkfifo(native.constData(), 0600) == 0);

    // Set last in the thread, after both results. The strings themselves are not atomic, so they
    // are read only after join().
    std::atomic<bool> done{false};
    QString copy;
    QString why;
    // Runs in a thread of its own because an open() that blocks would hang the whole test. The
    // lambda refers to locals of this function, so no check that can return early may stand
    // between here and join(); destroying a thread that is still joinable would also end the
    // program.
    std::thread reader([&] {
        copy = unscrambleModelHeader(path, &why);
        done = true;
    });
    // Returns as soon as the flag is set, so the ten seconds are spent only when the call is
    // stuck.
    const bool inTime = QTest::qWaitFor([&] { return done.load(); }, 10000);
    if (!inTime && fifo) {
        // Stuck in open(): a writer that comes and goes lets it through, so that the test ends.
        const int writer = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    reader.join();
    // Checked after the join, so that a timeout is reported as a failure with the thread already
    // finished.
    QVERIFY2(inTime, "the model file was waited on");
    QCOMPARE(copy, QString());
    // The message carries the file name without its folder, also for the device, which appears as
    // "zero".
    QCOMPARE(why, QStringLiteral("Cannot read %1: not a regular file").arg(name));
    QCOMPARE(temporaryCopies(), QStringList());
}

TESSARO_TEST_GUILESS_MAIN(TestModelLocator)
#include "tst_model_locator.moc"
