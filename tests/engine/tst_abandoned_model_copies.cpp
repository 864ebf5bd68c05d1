// Start-up clean-up of unscrambled model copies that an earlier run could not remove: only files
// of the copy pattern that no process holds open or mapped go.
#include "abandoned_model_copies.h"
#include "test_environment.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace tessaro;

class TestAbandonedModelCopies : public QObject {
    Q_OBJECT
private slots:
    void removesOnlyCopiesNobodyHolds();
    void defaultFolderIsTheTemporaryFolder();

private:
    static QString writeFile(const QDir &dir, const QString &name)
    {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, 'm')) != 4096)
            return QString();
        return file.fileName();
    }
};

void TestAbandonedModelCopies::removesOnlyCopiesNobodyHolds()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    const QString abandoned = writeFile(dir, QStringLiteral("tessaro_model_1111.gguf"));
    const QString open = writeFile(dir, QStringLiteral("tessaro_model_2222.gguf"));
    const QString mapped = writeFile(dir, QStringLiteral("tessaro_model_3333.gguf"));
    const QString otherName = writeFile(dir, QStringLiteral("tessaro_model_4444.txt"));
    const QString userModel = writeFile(dir, QStringLiteral("my-model.gguf"));
    for (const QString &path : {abandoned, open, mapped, otherName, userModel})
        QVERIFY(!path.isEmpty());

    QFile held(open);
    QVERIFY(held.open(QIODevice::ReadOnly));
    // Mapped and closed, as llama.cpp leaves a model it has loaded: only the mapping holds it.
    const int fd = ::open(QFile::encodeName(mapped).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    void *mapping = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    QVERIFY(mapping != MAP_FAILED);
    const auto *view = static_cast<const uchar *>(mapping);

    const QString abandonedPath = QFileInfo(abandoned).canonicalFilePath();
    const QStringList removed = removeAbandonedModelCopies(folder.path());
    QCOMPARE(removed, QStringList{abandonedPath});
    QVERIFY(!QFile::exists(abandoned));
    QVERIFY(QFile::exists(open));
    QVERIFY(QFile::exists(mapped));
    QVERIFY(QFile::exists(otherName));
    QVERIFY(QFile::exists(userModel));
    QCOMPARE(view[0], uchar('m'));

    // Once released, the next start removes them.
    held.close();
    ::munmap(mapping, 4096);
    QCOMPARE(removeAbandonedModelCopies(folder.path()).size(), 2);
    QVERIFY(!QFile::exists(open));
    QVERIFY(!QFile::exists(mapped));
}

void TestAbandonedModelCopies::defaultFolderIsTheTemporaryFolder()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const QString abandoned = writeFile(QDir(temp.path()), QStringLiteral("tessaro_model_5555.gguf"));
    QVERIFY(!abandoned.isEmpty());
    QCOMPARE(removeAbandonedModelCopies().size(), 1);
    QVERIFY(!QFile::exists(abandoned));
}

TESSARO_TEST_GUILESS_MAIN(TestAbandonedModelCopies)
#include "tst_abandoned_model_copies.moc"
