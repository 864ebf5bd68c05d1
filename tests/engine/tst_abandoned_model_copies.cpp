// Start-up clean-up of unscrambled model copies that an earlier run could not remove: only regular
// files of the copy pattern, of this user's, that no process holds open or mapped go; a link under
// a copy's name (planted by another user in the shared temporary folder) takes nothing with it.
// And the private folder the copies are kept in, refused when anyone else could have been in it.
#include "abandoned_model_copies.h"
#include "other_local_user.h"
#include "test_environment.h"

#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessaro;
using tessaro::test::OtherLocalUser;

// Builds copy folders and entries in them on the real file system, then checks what
// removeAbandonedModelCopies() deletes and which folder openModelCopyFolder() accepts. Tests of
// the default folders first call Places::make(), because both functions find those folders through
// the environment. The clean-up tests compare the returned list of paths and also look at the
// disk, so a deletion that went unreported would show. The folder tests make the preferred folder
// unusable in several ways and expect the second one, or an error when neither will do.
class TestAbandonedModelCopies : public QObject {
    Q_OBJECT
private slots:
    void removesOnlyCopiesNobodyHolds();
    void defaultFoldersAreThePrivateAndTheTemporaryFolder();
    void linkPlantedByAnotherUserDeletesNothing();
    void onlyRegularFilesAreRemoved_data();
    void onlyRegularFilesAreRemoved();
    void copyFolderIsMadePrivate();
    void unsafeCopyFolderIsRefused_data();
    void unsafeCopyFolderIsRefused();
    void noPrivateFolderIsAnError();

private:
    // TMPDIR and XDG_CACHE_HOME pointed into a fresh folder, as the copy folders are found from them.
    struct Places {
        QTemporaryDir root;
        QString temp;
        QString cache;
        bool make()
        {
            temp = root.filePath(QStringLiteral("tmp"));
            cache = root.filePath(QStringLiteral("cache"));
            if (!root.isValid() || !QDir().mkpath(temp) || !QDir().mkpath(cache))
                return false;
            // Set only once both folders exist. The comparison below confirms that Qt now reports
            // this very path as the temporary folder.
            qputenv("TMPDIR", QFile::encodeName(temp));
            qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
            return QDir::tempPath() == temp;
        }
    };
    // A file of ours that a planted link points at.
    static QString victim(const QDir &dir) { return writeFile(dir, QStringLiteral("thesis.odt")); }
    // Writes 4096 bytes of 'm' and returns the path, or an empty string when the file cannot be
    // opened or fully written; callers check for that.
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
    // This one has the right prefix but the wrong ending, and the next has the right ending
    // without the prefix; both must survive even though nobody holds them.
    const QString otherName = writeFile(dir, QStringLiteral("tessaro_model_4444.txt"));
    const QString userModel = writeFile(dir, QStringLiteral("my-model.gguf"));
    for (const QString &path : {abandoned, open, mapped, otherName, userModel})
        QVERIFY(!path.isEmpty());

    // Held by this very process: its own open files count as in use too.
    QFile held(open);
    QVERIFY(held.open(QIODevice::ReadOnly));
    // Mapped and closed, as llama.cpp leaves a model it has loaded: only the mapping holds it.
    const int fd = ::open(QFile::encodeName(mapped).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    // The length equals the file's size, so the whole mapping is backed by the file and view[0]
    // can be read.
    void *mapping = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    QVERIFY(mapping != MAP_FAILED);
    const auto *view = static_cast<const uchar *>(mapping);

    // Taken before the clean-up, since canonicalFilePath() returns an empty string for a file that
    // no longer exists.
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
    // Two, the released files: the .txt file and my-model.gguf are still there and still do not
    // match.
    QCOMPARE(removeAbandonedModelCopies(folder.path()).size(), 2);
    QVERIFY(!QFile::exists(open));
    QVERIFY(!QFile::exists(mapped));
}

void TestAbandonedModelCopies::defaultFoldersAreThePrivateAndTheTemporaryFolder()
{
    Places places;
    QVERIFY(places.make());
    const QStringList folders = modelCopyFolders();
    // The order matters to the other tests: the folder under the temporary one comes first, named
    // after the effective user id (tessaro-1000 for user 1000), and the cache folder is the
    // fallback.
    QCOMPARE(folders, (QStringList{QDir(places.temp).filePath(QStringLiteral("tessaro-%1").arg(::geteuid())),
                                   QDir(places.cache).filePath(QStringLiteral("Tessaro/model-copies"))}));
    QStringList copies;
    for (const QString &folder : folders) {
        QVERIFY(QDir().mkpath(folder));
        // mkpath() leaves the mode to the umask, and the clean-up passes over a folder that others
        // can enter, so the mode is narrowed to 0700 here.
        QVERIFY(
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        copies.append(writeFile(QDir(folder), QStringLiteral("tessaro_model_5555.gguf")));
    }
    // Where earlier versions wrote their copies.
    copies.append(writeFile(QDir(places.temp), QStringLiteral("tessaro_model_6666.gguf")));
    for (const QString &copy : copies)
        QVERIFY(!copy.isEmpty());
    // One copy from each of the two private folders and one from the temporary folder itself,
    // which the call without an argument covers although modelCopyFolders() does not list it.
    QCOMPARE(removeAbandonedModelCopies().size(), 3);
    for (const QString &copy : copies)
        QVERIFY2(!QFile::exists(copy), qPrintable(copy));
}

void TestAbandonedModelCopies::linkPlantedByAnotherUserDeletesNothing()
{
    OtherLocalUser other;
    // Where the test cannot act as a second user it is skipped rather than failed.
    if (!other.isReady())
        QSKIP(qPrintable(other.error()));
    Places places;
    QVERIFY(places.make());
    // A shared temporary folder as /tmp is: anyone may add entries, only to their own. The other
    // user has to get through the test's own folder to reach it.
    QVERIFY(::chmod(QFile::encodeName(places.root.path()).constData(), 0711) == 0);
    QVERIFY(::chmod(QFile::encodeName(places.temp).constData(), 01777) == 0);
    QTemporaryDir mine;
    QVERIFY(mine.isValid());
    const QString thesis = victim(QDir(mine.path()));
    QVERIFY(!thesis.isEmpty());

    const QString planted = QDir(places.temp).filePath(QStringLiteral("tessaro_model_x.gguf"));
    // A symbolic link can be made without any access to its target, so the other user needs only
    // to be able to write to the temporary folder.
    const OtherLocalUser::Run run = other.run(QStringLiteral("ln"), {QStringLiteral("-s"), thesis, planted});
    QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());
    QVERIFY(QFileInfo(planted).isSymLink());

    // An empty list and the link still in place: the entry is neither followed nor removed.
    QCOMPARE(removeAbandonedModelCopies(), QStringList());
    QVERIFY(QFile::exists(thesis));
    QCOMPARE(QFile(thesis).size(), qint64(4096));
    QVERIFY(QFileInfo(planted).isSymLink());
}

void TestAbandonedModelCopies::onlyRegularFilesAreRemoved_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a file of ours") << QStringLiteral("link");
    QTest::newRow("link to a folder of ours") << QStringLiteral("folder link");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("folder") << QStringLiteral("folder");
}

void TestAbandonedModelCopies::onlyRegularFilesAreRemoved()
{
    QFETCH(QString, kind);
    Places places;
    QVERIFY(places.make());
    QString folder;
    FileDescriptor fd = openModelCopyFolder(&folder);
    QVERIFY(fd.isValid());
    QTemporaryDir mine;
    QVERIFY(mine.isValid());
    const QString thesis = victim(QDir(mine.path()));
    QVERIFY(!thesis.isEmpty());
    // The name fits the copy pattern, so only the kind of entry can keep it from being removed.
    const QString entry = QDir(folder).filePath(QStringLiteral("tessaro_model_odd.gguf"));
    const QByteArray native = QFile::encodeName(entry);
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(thesis, entry));
    } else if (kind == QLatin1String("folder link")) {
        QVERIFY(QFile::link(mine.path(), entry));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    } else {
        QVERIFY(QDir().mkpath(entry));
        // Something inside the folder, so that the row covers one that is not empty.
        QVERIFY(!writeFile(QDir(entry), QStringLiteral("inside")).isEmpty());
    }
    // An ordinary abandoned copy beside the odd entry. Its removal shows that the clean-up did
    // work in this folder and did not just pass it over.
    const QString abandoned = writeFile(QDir(folder), QStringLiteral("tessaro_model_7777.gguf"));
    QVERIFY(!abandoned.isEmpty());

    // Asked for this folder by name as well as by default: neither follows the entry.
    QCOMPARE(removeAbandonedModelCopies(folder), QStringList{QFileInfo(abandoned).canonicalFilePath()});
    // Nothing is left for the second call, as the first has already removed the ordinary copy.
    QCOMPARE(removeAbandonedModelCopies(), QStringList());
    QVERIFY(QFile::exists(thesis));
    QCOMPARE(QDir(mine.path()).entryList(QDir::Files), QStringList{QStringLiteral("thesis.odt")});
    struct stat info {};
    // lstat() looks at the entry itself, so a link counts as present whatever it points at, and a
    // FIFO is not opened.
    QVERIFY(::lstat(native.constData(), &info) == 0);
}

void TestAbandonedModelCopies::copyFolderIsMadePrivate()
{
    Places places;
    QVERIFY(places.make());
    ::umask(0);
    // Made with the umask cleared, so that the 0700 expected below must come from the code and not
    // from the environment. The umask is set again before the first check, because a failing check
    // leaves the function at once.
    QString folder;
    const FileDescriptor fd = openModelCopyFolder(&folder);
    ::umask(022);
    QVERIFY(fd.isValid());
    QCOMPARE(folder, modelCopyFolders().first());
    QCOMPARE(test::fileModeOf(folder), 0700);
    // Opened again as it is.
    QString again;
    // A folder that already exists with the right owner and mode is accepted, not refused for
    // being there.
    QVERIFY(openModelCopyFolder(&again).isValid());
    QCOMPARE(again, folder);
}

void TestAbandonedModelCopies::unsafeCopyFolderIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("another user's folder") << QStringLiteral("foreign");
    QTest::newRow("open to everyone") << QStringLiteral("0777");
    QTest::newRow("open to the group") << QStringLiteral("0750");
    QTest::newRow("a link to a folder of ours") << QStringLiteral("link");
    QTest::newRow("a file") << QStringLiteral("file");
}

void TestAbandonedModelCopies::unsafeCopyFolderIsRefused()
{
    QFETCH(QString, kind);
    Places places;
    QVERIFY(places.make());
    const QString first = modelCopyFolders().first();
    const QByteArray native = QFile::encodeName(first);
    QTemporaryDir target;
    QVERIFY(target.isValid());
    std::unique_ptr<OtherLocalUser> other;
    if (kind == QLatin1String("foreign")) {
        other = std::make_unique<OtherLocalUser>();
        if (!other->isReady())
            QSKIP(qPrintable(other->error()));
        QVERIFY(::mkdir(native.constData(), 0700) == 0);
        // Made as our own and then given away, so the mode is a proper 0700 and the owner is the
        // only thing wrong with it.
        QVERIFY(::chown(native.constData(), other->uid(), other->gid()) == 0);
    } else if (kind == QLatin1String("0777") || kind == QLatin1String("0750")) {
        QVERIFY(::mkdir(native.constData(), 0700) == 0);
        // chmod() is not subject to the umask, which mkdir() is: under 022 a requested 0777 would
        // come out as 0755. The row's text is read as an octal number.
        QVERIFY(::chmod(native.constData(), kind.toUInt(nullptr, 8)) == 0);
    } else if (kind == QLatin1String("link")) {
        // The target is a temporary folder of ours, so being a link is the only ground for
        // refusing it.
        QVERIFY(QFile::link(target.path(), first));
    } else {
        QVERIFY(!writeFile(QDir(places.temp), QFileInfo(first).fileName()).isEmpty());
    }
    // Compared again after the call: a refused folder is left as it was and not repaired.
    const int before = test::fileModeOf(first);
    // A copy's name in the refused folder: the clean-up does not go in there either.
    const QString inside = writeFile(QDir(kind == QLatin1String("link") ? target.path() : first),
                                     QStringLiteral("tessaro_model_8888.gguf"));

    QString folder;
    QString error;
    const FileDescriptor fd = openModelCopyFolder(&folder, &error);
    QVERIFY(fd.isValid());
    QCOMPARE(folder, modelCopyFolders().at(1));
    // Falling back to the second folder counts as success, so no error is reported for the first.
    QCOMPARE(error, QString());
    QCOMPARE(test::fileModeOf(folder), 0700);
    QCOMPARE(test::fileModeOf(first), before);
    // In the "file" row the path is no folder, so no copy could be written under it and inside is
    // empty.
    if (kind != QLatin1String("file")) {
        QVERIFY(!inside.isEmpty());
        QCOMPARE(removeAbandonedModelCopies(), QStringList());
        QVERIFY(QFile::exists(inside));
    }
}

void TestAbandonedModelCopies::noPrivateFolderIsAnError()
{
    Places places;
    QVERIFY(places.make());
    const QStringList folders = modelCopyFolders();
    QVERIFY(QDir().mkpath(folders.at(0)));
    QVERIFY(::chmod(QFile::encodeName(folders.at(0)).constData(), 0777) == 0);
    // Only the parent is created, since the link has to take the place of the last folder itself.
    QVERIFY(QDir().mkpath(QFileInfo(folders.at(1)).path()));
    QTemporaryDir target;
    QVERIFY(QFile::link(target.path(), folders.at(1)));

    QString folder;
    QString error;
    QVERIFY(!openModelCopyFolder(&folder, &error).isValid());
    // On failure the path still names the preferred folder, though the descriptor is not valid.
    QCOMPARE(folder, folders.at(0));
    // The message has to name both folders, so that the user can see each place that was tried.
    QVERIFY2(error.contains(folders.at(0)) && error.contains(folders.at(1)), qPrintable(error));
    // The folder behind the link stays empty: nothing was created through it before the refusal.
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TESSARO_TEST_GUILESS_MAIN(TestAbandonedModelCopies)
#include "tst_abandoned_model_copies.moc"
