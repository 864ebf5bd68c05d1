// The history export: the plain JSON text byte for byte; the encrypted container, with Python's
// cryptography library (scrypt, AES-GCM) as the independent reader and writer of the current
// version and `openssl enc` as the writer of the first; what a changed byte or a wrong password
// gives; and what a failed write leaves behind.
#include "data_oracles.h"
#include "history_export.h"
#include "local_history.h"
#include "test_environment.h"

#include <QtTest>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers compare the
// result with content they expect instead of testing for an error.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True means that write() took the whole array. An existing file is truncated first, and the QFile
// closes on return, so the bytes are flushed before a test reads the path again.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The "exported_at" value of an export's text, or an empty text.
QString exportedAtOf(const QByteArray &json)
{
    // The line break and the four-space indent tie the match to the top-level field. Text inside
    // an item cannot imitate it, because JSON writes a line break in a string as an escape.
    // Without a match, captured(1) is empty.
    static const QRegularExpression line(QStringLiteral("\n    \"exported_at\": \"([^\"]*)\",\n"));
    return line.match(QString::fromUtf8(json)).captured(1);
}

// Works on its own copy of the text and swaps the time stamp, so that two exports written in
// different seconds can be compared byte for byte.
QByteArray withExportedAt(QByteArray json, const QString &exportedAt)
{
    const QString old = exportedAtOf(json);
    return json.replace("\"exported_at\": \"" + old.toUtf8() + '"', "\"exported_at\": \"" + exportedAt.toUtf8() + '"');
}

} // namespace

// Qt runs a slot ending in _data first to fill the table for the test of the same name, then runs
// that test once per row. Renaming one of the pair without the other breaks the link.
class TestHistoryExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void plainExportIsIndentedJson();
    void emptyHistoryExportsEmptyItems();
    void fullHistoryExportsAllRowsNewestFirst();
    void encryptedExportDecryptsToPlainExport();
    void exportsWithOnePasswordDiffer();
    void containerLengthRule_data();
    void containerLengthRule();
    void pythonWrittenContainerOpens_data();
    void pythonWrittenContainerOpens();
    void changedByteOrWrongPasswordIsRefused_data();
    void changedByteOrWrongPasswordIsRefused();
    void hostileParametersAreRefusedBeforeDerivation_data();
    void hostileParametersAreRefusedBeforeDerivation();
    void scryptMatchesPublishedVector();
    void firstVersionFilesStillOpen_data();
    void firstVersionFilesStillOpen();
    void exportFileOpensByPath();
    void exportKeyIsIteratedSha256_data();
    void exportKeyIsIteratedSha256();
    void cipherDecryptsAesCbcVector();
    void cipherRefusesWrongSizes_data();
    void cipherRefusesWrongSizes();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void unreadableRowsFailTheExportAndKeepOldFile();

private:
    // Members are destroyed in reverse order of declaration, so the store goes before the
    // temporary directory that holds its database.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalHistory> m_history;
};

void TestHistoryExport::init()
{
    // Qt calls init() before every test and every data row, so each starts with an empty database
    // and ids from 1. If a check here fails, the test itself is not run.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_history = std::make_unique<LocalHistory>();
    QVERIFY(m_history->open(m_dir->filePath(QStringLiteral("history.db"))));
}

void TestHistoryExport::plainExportIsIndentedJson()
{
    QVERIFY(m_history->add(HistoryEntry::Translation, QStringLiteral("Hello \"world\""), QStringLiteral("Hallo Welt")));
    QVERIFY(
        m_history->add(HistoryEntry::Lookup, QStringLiteral("机器学习"), QStringLiteral("Übersetzung\nzweite Zeile")));
    // The rows are read back for their creation times, which the store sets itself and which the
    // expected text needs.
    const QList<HistoryEntry> rows = m_history->recent(10);
    QCOMPARE(rows.size(), 2);

    const QString path = m_dir->filePath(QStringLiteral("history.json"));
    // The stamp has whole seconds, so it can lie up to 999 ms before the real moment of writing.
    // An export at 12:00:05.900 is stamped 12:00:05, which would be earlier than a start time of
    // 12:00:05.890; the extra second absorbs that.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1000);
    QString error;
    QVERIFY2(m_history->exportTo(path, QString(), &error), qPrintable(error));
    const QDateTime after = QDateTime::currentDateTimeUtc();
    const QByteArray written = readAll(path);

    const QString exportedAt = exportedAtOf(written);
    // The shape is checked apart from the value, since Qt::ISODate also parses other forms, such
    // as a time without the "Z" that marks UTC.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")).match(exportedAt).hasMatch(),
        qPrintable(exportedAt));
    const QDateTime stamp = QDateTime::fromString(exportedAt, Qt::ISODate);
    QVERIFY(stamp >= before && stamp <= after);

    // The keys are in alphabetical order, the order in which QJsonObject keeps them, and the newer
    // row comes first. The numbers for "kind" and the position of the "version" field are part of
    // the text being pinned, so a change to any of them fails here.
    const QByteArray expected = QStringLiteral("{\n"
                                               "    \"app\": \"Tessaro\",\n"
                                               "    \"exported_at\": \"%1\",\n"
                                               "    \"items\": [\n"
                                               "        {\n"
                                               "            \"created_at\": %2,\n"
                                               "            \"id\": 2,\n"
                                               "            \"kind\": 1,\n"
                                               "            \"result\": \"Übersetzung\\nzweite Zeile\",\n"
                                               "            \"source\": \"机器学习\"\n"
                                               "        },\n"
                                               "        {\n"
                                               "            \"created_at\": %3,\n"
                                               "            \"id\": 1,\n"
                                               "            \"kind\": 0,\n"
                                               "            \"result\": \"Hallo Welt\",\n"
                                               "            \"source\": \"Hello \\\"world\\\"\"\n"
                                               "        }\n"
                                               "    ],\n"
                                               "    \"version\": 1\n"
                                               "}\n")
                                    .arg(exportedAt)
                                    .arg(rows.at(0).createdAt)
                                    .arg(rows.at(1).createdAt)
                                    .toUtf8();
    QCOMPARE(written, expected);
}

void TestHistoryExport::emptyHistoryExportsEmptyItems()
{
    // A null password selects the plain JSON form; no separate switch is passed to exportTo().
    const QString path = m_dir->filePath(QStringLiteral("empty.json"));
    QVERIFY(m_history->exportTo(path, QString()));
    const QByteArray written = readAll(path);
    QVERIFY(written.endsWith("}\n"));
    QJsonParseError parseError;
    const QJsonObject root = QJsonDocument::fromJson(written, &parseError).object();
    QCOMPARE(parseError.error, QJsonParseError::NoError);
    QCOMPARE(root.keys(), (QStringList{"app", "exported_at", "items", "version"}));
    QCOMPARE(root.value(QStringLiteral("app")).toString(), QStringLiteral("Tessaro"));
    QCOMPARE(root.value(QStringLiteral("version")).toInt(), 1);
    QVERIFY(!exportedAtOf(written).isEmpty());
    // toArray() also gives an empty array for a missing or wrongly typed value, so isArray() has
    // to be checked first for the emptiness to mean anything.
    QVERIFY(root.value(QStringLiteral("items")).isArray());
    QVERIFY(root.value(QStringLiteral("items")).toArray().isEmpty());
}

void TestHistoryExport::fullHistoryExportsAllRowsNewestFirst()
{
    // A full table written by another program in one go (ids 11..2010 after ten cleared rows).
    for (int i = 0; i < 10; ++i)
        QVERIFY(m_history->add(HistoryEntry::Translation, QStringLiteral("cleared"), QString()));
    // Clearing does not reset the id counter: the ten removed rows used ids 1 to 10, so the next
    // row gets 11. This makes ids differ from row positions, and an export that wrote a position
    // as the id would be noticed.
    QVERIFY(m_history->clear());
    QString output;
    QString error;
    QVERIFY2(runSqlite3(m_history->path(),
                        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                       "INSERT INTO history(kind, source, result, created_at) "
                                       "SELECT 0, 'source ' || i, 'result ' || i, 1700000000 + i FROM n;"),
                        &output, &error),
             qPrintable(error));
    const QString path = m_dir->filePath(QStringLiteral("full.json"));
    QVERIFY(m_history->exportTo(path, QString(), &error));
    const QJsonArray items = QJsonDocument::fromJson(readAll(path)).object().value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), 2000);
    for (int i = 0; i < items.size(); ++i) {
        // At i = 0 the item must have id 2010, "source 2000" and time 1700002000; at i = 1999 it
        // must have id 11, "source 1" and time 1700000001. A skipped, repeated or misplaced row
        // breaks the sequence.
        const QJsonObject item = items.at(i).toObject();
        QCOMPARE(item.value(QStringLiteral("id")).toInteger(), 2010 - i);
        QCOMPARE(item.value(QStringLiteral("source")).toString(), QStringLiteral("source %1").arg(2000 - i));
        QCOMPARE(item.value(QStringLiteral("created_at")).toInteger(), 1700000000 + 2000 - i);
    }
}

void TestHistoryExport::encryptedExportDecryptsToPlainExport()
{
    QVERIFY(m_history->add(HistoryEntry::Translation, QStringLiteral("secret text 秘密"), QStringLiteral("geheim")));
    QVERIFY(m_history->add(HistoryEntry::Examples, QStringLiteral("second"), QStringLiteral("zweite")));
    // The password goes beyond ASCII so that the exporter and the Python reader must agree on how
    // its characters become bytes, not only on the cipher.
    const QString password = QStringLiteral("pässwörd 密码");
    const QString plainPath = m_dir->filePath(QStringLiteral("history.json"));
    const QString sealedPath = m_dir->filePath(QStringLiteral("history.tessarohist"));
    QString error;
    QVERIFY2(m_history->exportTo(sealedPath, password, &error), qPrintable(error));
    QVERIFY2(m_history->exportTo(plainPath, QString(), &error), qPrintable(error));

    const QByteArray container = readAll(sealedPath);
    const QByteArray plain = readAll(plainPath);
    // "TSH2", suite 1, N = 2^17, r = 8, p = 1; then salt, nonce, ciphertext as long as the text, tag.
    QCOMPARE(container.left(14).toHex(), QByteArray("54534832"
                                                    "01"
                                                    "11"
                                                    "00000008"
                                                    "00000001"));
    // 42 is the 14 bytes of parameters plus a 16-byte salt and a 12-byte nonce; the last 16 bytes
    // are the tag. The plain file can supply the text length even if it was written a second
    // later, because the time stamp has a fixed width.
    QCOMPARE(container.size(), 42 + plain.size() + 16);

    QByteArray decrypted;
    // The Python reader goes first. A mistake made alike in our writer and our reader would cancel
    // out in a round trip, but not here.
    QVERIFY2(pythonDecryptHistoryV2(container, password, &decrypted, &error), qPrintable(error));
    // The two files were written moments apart; only their time stamps may differ.
    QCOMPARE(decrypted, withExportedAt(plain, exportedAtOf(decrypted)));
    QByteArray ours;
    QVERIFY2(readHistoryExport(sealedPath, password, &ours, &error), qPrintable(error));
    // Our own reader must give exactly what the independent one gave, time stamp included.
    QCOMPARE(ours, decrypted);
}

void TestHistoryExport::exportsWithOnePasswordDiffer()
{
    QVERIFY(m_history->add(HistoryEntry::Translation, QStringLiteral("same history"), QStringLiteral("gleich")));
    const QString first = m_dir->filePath(QStringLiteral("first.tessarohist"));
    const QString second = m_dir->filePath(QStringLiteral("second.tessarohist"));
    QVERIFY(m_history->exportTo(first, QStringLiteral("password")));
    QVERIFY(m_history->exportTo(second, QStringLiteral("password")));
    // History and password are the same for both files, so sizes and parameters must agree, and
    // whatever differs further on comes from values made anew for each export.
    const QByteArray a = readAll(first);
    const QByteArray b = readAll(second);
    QCOMPARE(a.size(), b.size());
    QCOMPARE(a.left(14), b.left(14));
    // Bytes 14 to 29 are the salt and 30 to 41 the nonce. A new salt gives a new key from the same
    // password; were key and nonce both repeated, GCM would encrypt two texts with the same key
    // stream.
    QVERIFY(a.mid(14, 16) != b.mid(14, 16));
    QVERIFY(a.mid(30, 12) != b.mid(30, 12));
    QVERIFY(a.mid(42) != b.mid(42));
}

void TestHistoryExport::containerLengthRule_data()
{
    QTest::addColumn<int>("length");
    // 15, 16 and 17 lie around the AES block size, where padding or a block-wise loop would show,
    // and 0 is the text with no ciphertext at all.
    for (int length : {0, 1, 15, 16, 17, 1000})
        QTest::addRow("%d bytes", length) << length;
}

void TestHistoryExport::containerLengthRule()
{
    QFETCH(int, length);
    // The array may start uninitialized because the loop sets every byte. The running alphabet
    // makes shifted or lost bytes visible in the comparison.
    QByteArray plaintext(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        plaintext[i] = char('a' + i % 26);
    QString error;
    // A low cost keeps the table quick; the layout does not depend on it.
    const QByteArray container =
        encryptHistoryBytes(plaintext, QStringLiteral("pw"), ScryptParameters{10, 8, 1}, &error);
    // An empty result can stand for failure because even an empty text gives a container of 42 + 0
    // + 16 = 58 bytes.
    QVERIFY2(!container.isEmpty(), qPrintable(error));
    // GCM adds no padding: header, text, tag.
    QCOMPARE(container.size(), 42 + length + 16);
    QByteArray decrypted;
    QVERIFY2(pythonDecryptHistoryV2(container, QStringLiteral("pw"), &decrypted, &error), qPrintable(error));
    QCOMPARE(decrypted, plaintext);
}

void TestHistoryExport::pythonWrittenContainerOpens_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("log2N");
    // The rows differ in cost, so a reader that assumed the export's own 17 would derive the wrong
    // key for the other two. The last row shows that the reader takes an empty password, although
    // exportTo() with one writes plain JSON instead.
    QTest::newRow("the export's own cost") << QStringLiteral("correct horse") << 17;
    QTest::newRow("another cost, read from the header") << QStringLiteral("pässwörd 密码") << 12;
    QTest::newRow("empty password") << QString() << 10;
}

void TestHistoryExport::pythonWrittenContainerOpens()
{
    QFETCH(QString, password);
    QFETCH(int, log2N);
    // The document is built directly with a fixed row and a fixed time, so the plaintext is the
    // same on every run and does not pass through the database.
    const QByteArray plaintext = historyJsonDocument(
        {{7, HistoryEntry::Translation, QStringLiteral("Grüße 你好"), QStringLiteral("greetings"), 1700000000, {}}},
        QDateTime::fromSecsSinceEpoch(1700000001, Qt::UTC));
    QByteArray container;
    QString error;
    QVERIFY2(pythonEncryptHistoryV2(plaintext, password, log2N, &container, &error), qPrintable(error));
    const QString path = m_dir->filePath(QStringLiteral("python.tessarohist"));
    QVERIFY(writeFile(path, container));
    // The old content shows that the reader replaces the output instead of appending to it.
    QByteArray decrypted("stale");
    QVERIFY2(readHistoryExport(path, password, &decrypted, &error), qPrintable(error));
    QCOMPARE(decrypted, plaintext);
}

void TestHistoryExport::changedByteOrWrongPasswordIsRefused_data()
{
    QTest::addColumn<int>("offset"); // the byte changed (negative: from the end); 1000: none
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expectedError");
    const QString right = QStringLiteral("right password");
    const QString refused = QStringLiteral("Wrong password or damaged file");
    // The offsets follow the container layout and the mask is XORed into the byte. Here the "2" of
    // "TSH2" (0x32) becomes "3" (0x33), so the file is no longer recognized at all.
    QTest::newRow("magic") << 3 << 0x01 << right << QStringLiteral("Not an encrypted Tessaro history export");
    // Suite 1 becomes 1 ^ 3 = 2, which is refused as an unsupported parameter before the password
    // matters.
    QTest::newRow("suite") << 4 << 0x03 << right << QStringLiteral("Unsupported export parameters");
    // 12 becomes 13, and in the next rows r goes from 8 to 10 and p from 1 to 3. Such values pass
    // the bounds check, so the change comes to light only when decryption fails, with the same
    // message as a wrong password.
    QTest::newRow("cost, still in bounds") << 5 << 0x01 << right << refused;
    QTest::newRow("block size, still in bounds") << 9 << 0x02 << right << refused;
    QTest::newRow("parallelism, still in bounds") << 13 << 0x02 << right << refused;
    QTest::newRow("salt, first byte") << 14 << 0x80 << right << refused;
    QTest::newRow("salt, last byte") << 29 << 0x01 << right << refused;
    QTest::newRow("nonce, first byte") << 30 << 0x01 << right << refused;
    QTest::newRow("nonce, last byte") << 41 << 0x40 << right << refused;
    QTest::newRow("ciphertext, first byte") << 42 << 0x01 << right << refused;
    // The tag fills the last 16 bytes, so -17 is the last byte of the ciphertext and -16 the first
    // of the tag.
    QTest::newRow("ciphertext, last byte") << -17 << 0x01 << right << refused;
    QTest::newRow("tag, first byte") << -16 << 0x01 << right << refused;
    QTest::newRow("tag, last byte") << -1 << 0x80 << right << refused;
    // With 1000 no byte is changed and the password alone is at fault. The message is the same as
    // for damage, since a failed tag check cannot tell the two apart.
    QTest::newRow("wrong password") << 1000 << 0 << QStringLiteral("wrong password") << refused;
    QTest::newRow("password of other case") << 1000 << 0 << QStringLiteral("Right password") << refused;
}

void TestHistoryExport::changedByteOrWrongPasswordIsRefused()
{
    QFETCH(int, offset);
    QFETCH(int, mask);
    QFETCH(QString, password);
    QFETCH(QString, expectedError);
    const QByteArray plaintext = historyJsonDocument(
        {{1, HistoryEntry::Translation, QStringLiteral("secret"), QStringLiteral("geheim"), 1700000000, {}}},
        QDateTime::fromSecsSinceEpoch(1700000001, Qt::UTC));
    QString error;
    // A lower cost than the export's keeps the table quick; every byte is covered the same way.
    QByteArray container =
        encryptHistoryBytes(plaintext, QStringLiteral("right password"), ScryptParameters{12, 8, 1}, &error);
    QVERIFY2(!container.isEmpty(), qPrintable(error));
    QByteArray decrypted;
    // The untouched container must open first; otherwise a refusal further down could have another
    // cause than the change under test.
    QVERIFY2(decryptHistoryBytes(container, QStringLiteral("right password"), &decrypted, &error), qPrintable(error));
    QCOMPARE(decrypted, plaintext);

    if (offset != 1000) {
        // A negative offset counts from the end: -1 becomes size - 1, the last byte.
        const int at = offset < 0 ? int(container.size()) + offset : offset;
        container[at] = char(container.at(at) ^ mask);
    }
    // Output and error are set back so that the checks below see what the refused call did and not
    // what the successful one left.
    decrypted = "stale";
    error.clear();
    QVERIFY(!decryptHistoryBytes(container, password, &decrypted, &error));
    QCOMPARE(error, expectedError);
    QVERIFY(decrypted.isEmpty());
    // The independent reader refuses the same bytes: the change is a real one, not one that only
    // our reader minds.
    QString oracleError;
    QVERIFY(!pythonDecryptHistoryV2(container, password, &decrypted, &oracleError));
}

void TestHistoryExport::hostileParametersAreRefusedBeforeDerivation_data()
{
    QTest::addColumn<int>("log2N");
    QTest::addColumn<quint32>("r");
    QTest::addColumn<quint32>("p");
    // scrypt needs about 128 * N * r bytes, which for N = 2^20 and r = 8 is 1 GiB. The rows go
    // past the limits on both sides: N too large and too small, r and p too large and zero. 9 is
    // one below the exponent 10 that other tests use with success.
    QTest::newRow("N = 2^40") << 40 << 8u << 1u;
    QTest::newRow("N = 2^9") << 9 << 8u << 1u;
    QTest::newRow("1 GiB: N = 2^20, r = 8") << 20 << 8u << 1u;
    // With its top bit set, this value would turn negative if it were read as a signed 32-bit
    // number, and could then slip under an upper limit.
    QTest::newRow("r = 2^31") << 14 << 0x80000000u << 1u;
    QTest::newRow("r = 0") << 14 << 0u << 1u;
    QTest::newRow("p = 1000") << 14 << 8u << 1000u;
    QTest::newRow("p = 0") << 14 << 8u << 0u;
}

void TestHistoryExport::hostileParametersAreRefusedBeforeDerivation()
{
    QFETCH(int, log2N);
    QFETCH(quint32, r);
    QFETCH(quint32, p);
    // The header is put together by hand, so that the decryption side is tested without relying on
    // the encrypting function to accept such figures.
    QByteArray container = QByteArray("TSH2") + char(1) + char(log2N);
    for (quint32 value : {r, p}) {
        // r and p are stored with the highest byte first, whatever the byte order of the machine,
        // so 8 becomes 00 00 00 08.
        char bytes[4];
        qToBigEndian(value, bytes);
        container.append(bytes, 4);
    }
    // Filler for salt, nonce, 32 bytes of ciphertext and tag gives the container a plausible
    // length, so a refusal cannot be put down to a file that is too short.
    container += QByteArray(16 + 12 + 32 + 16, 'x');
    QVERIFY(!scryptParametersAcceptable({quint8(log2N), r, p}));
    QByteArray decrypted;
    QString error;
    // Refused on the header's figures alone: no key derivation with them is attempted, which with
    // the larger ones would take gigabytes of memory or hours.
    QVERIFY(!decryptHistoryBytes(container, QStringLiteral("pw"), &decrypted, &error));
    QCOMPARE(error, QStringLiteral("Unsupported export parameters"));
    QVERIFY(decrypted.isEmpty());
}

void TestHistoryExport::scryptMatchesPublishedVector()
{
    // RFC 7914, section 12: scrypt("password", "NaCl", N = 1024, r = 8, p = 16), first 32 bytes.
    QString error;
    // The first 32 bytes are enough to compare: scrypt makes its output in 32-byte SHA-256 blocks,
    // and the first does not depend on how many follow.
    const QByteArray key = deriveScryptKey(QStringLiteral("password"), QByteArray("NaCl"), {10, 8, 16}, &error);
    QCOMPARE(key.toHex(), QByteArray("fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"));
    // p = 16 is accepted and 17 is refused, which pins the limit exactly. deriveScryptKey()
    // applies it itself and reports failure through an empty key.
    QVERIFY(deriveScryptKey(QStringLiteral("password"), QByteArray("NaCl"), {10, 8, 17}, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Unsupported export parameters"));
}

void TestHistoryExport::firstVersionFilesStillOpen_data()
{
    QTest::addColumn<QString>("writtenWith");
    QTest::addColumn<QString>("openedWith");
    // Null and empty are told apart here: a null value asks the test to build the document itself,
    // while a row with its own bytes has them used as they are.
    QTest::addColumn<QByteArray>("plaintext"); // null: the export document
    QTest::addColumn<QString>("expectedError");
    QTest::newRow("ASCII password") << QStringLiteral("secret") << QStringLiteral("secret") << QByteArray()
                                    << QString();
    QTest::newRow("non-ASCII password") << QStringLiteral("pässwörd 密码") << QStringLiteral("pässwörd 密码")
                                        << QByteArray() << QString();
    // CBC has no tag, so a wrong password is mostly noticed by bad padding. By chance a wrong key
    // can still yield valid padding, and then the look at the decrypted content has to catch it.
    QTest::newRow("wrong password") << QStringLiteral("secret") << QStringLiteral("Secret") << QByteArray()
                                    << QStringLiteral("Wrong password or damaged file");
    // Valid padding is not enough: what comes out must be an export document.
    QTest::newRow("not an export inside")
        << QStringLiteral("secret") << QStringLiteral("secret") << QByteArray("[\"some other JSON\"]\n")
        << QStringLiteral("Wrong password or damaged file");
}

void TestHistoryExport::firstVersionFilesStillOpen()
{
    QFETCH(QString, writtenWith);
    QFETCH(QString, openedWith);
    QFETCH(QByteArray, plaintext);
    QFETCH(QString, expectedError);
    // This has to happen before encrypting, and the same variable later serves as the expected
    // result.
    if (plaintext.isNull())
        plaintext = historyJsonDocument(
            {{3, HistoryEntry::Lookup, QStringLiteral("机器学习"), QStringLiteral("machine learning"), 1600000000, {}}},
            QDateTime::fromSecsSinceEpoch(1600000001, Qt::UTC));
    // A container as earlier versions wrote it, encrypted by openssl under the iterated-SHA-256 key.
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // Salt and initialization vector are fixed so that each run builds the same file. The first
    // version stores "TSH1", 16 bytes of salt, 16 bytes of vector and the ciphertext, with no cost
    // parameters.
    const QByteArray iv = QByteArray::fromHex("0f0e0d0c0b0a09080706050403020100");
    QByteArray ciphertext;
    QString error;
    // The tool gets the finished key, so its own password handling plays no part. That the key is
    // right is shown separately in exportKeyIsIteratedSha256().
    QVERIFY2(opensslEncryptAes256Cbc(deriveExportKey(writtenWith, salt), iv, plaintext, &ciphertext, &error),
             qPrintable(error));
    const QString path = m_dir->filePath(QStringLiteral("old.tessarohist"));
    QVERIFY(writeFile(path, QByteArray("TSH1") + salt + iv + ciphertext));

    QByteArray decrypted("stale");
    error.clear();
    // The same function opens both versions and must go by the magic, since the caller does not
    // say which one it has. An empty expected error means that the file must open.
    QCOMPARE(readHistoryExport(path, openedWith, &decrypted, &error), expectedError.isEmpty());
    QCOMPARE(error, expectedError);
    // On failure the output must be empty: neither the old content nor a partly decrypted text may
    // reach the caller.
    QCOMPARE(decrypted, expectedError.isEmpty() ? plaintext : QByteArray());
}

void TestHistoryExport::exportFileOpensByPath()
{
    QVERIFY(m_history->add(HistoryEntry::Translation, QStringLiteral("by path"), QStringLiteral("per Pfad")));
    const QString path = m_dir->filePath(QStringLiteral("history.tessarohist"));
    QString error;
    QVERIFY2(m_history->exportTo(path, QStringLiteral("pw"), &error), qPrintable(error));
    QByteArray decrypted;
    QVERIFY2(readHistoryExport(path, QStringLiteral("pw"), &decrypted, &error), qPrintable(error));
    // The search text has the spacing of the JSON export, so it also shows that the encrypted file
    // holds the same indented document.
    QVERIFY(decrypted.contains("\"source\": \"by path\""));

    const QString missing = m_dir->filePath(QStringLiteral("missing.tessarohist"));
    QVERIFY(!readHistoryExport(missing, QStringLiteral("pw"), &decrypted, &error));
    QCOMPARE(error, QStringLiteral("Cannot read: %1").arg(missing));
    const QString plain = m_dir->filePath(QStringLiteral("history.json"));
    QVERIFY(m_history->exportTo(plain, QString()));
    // A plain export begins with "{" and not with the magic, so it is refused as the wrong kind of
    // file and not blamed on the password.
    QVERIFY(!readHistoryExport(plain, QStringLiteral("pw"), &decrypted, &error));
    QCOMPARE(error, QStringLiteral("Not an encrypted Tessaro history export"));
    // The first, successful read had filled this array, so the refused reads must have cleared it.
    QVERIFY(decrypted.isEmpty());
}

void TestHistoryExport::exportKeyIsIteratedSha256_data()
{
    // Expected keys computed with Python's hashlib (10,000 rounds of SHA-256 over UTF-8 + salt).
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<QByteArray>("key");
    // The salt holds the bytes 0 to 15, all different, so bytes taken in the wrong order would
    // change the key.
    QByteArray counting(16, Qt::Uninitialized);
    for (int i = 0; i < 16; ++i)
        counting[i] = char(i);
    QTest::newRow("ASCII password, zero salt")
        << QStringLiteral("secret") << QByteArray(16, '\0')
        << QByteArray::fromHex("3d50b9b2e3f741fde37570af8acca238716eb869f53ac7279886443cf547cfb1");
    QTest::newRow("non-ASCII password hashed as UTF-8")
        << QStringLiteral("pässwörd 密码") << counting
        << QByteArray::fromHex("7bae1f60f544b506db295edde96f54e333f324bb205f95be48075df68eb2fc8f");
    // No password bytes at all, and salt bytes with the top bit set, which would go wrong if they
    // were treated as signed numbers or as text.
    QTest::newRow("empty password") << QString() << QByteArray(16, '\xff')
                                    << QByteArray::fromHex(
                                           "b2a84fd227713e59fd862e4b80e6d1103c2bccbe39d859577c98117cf7986f3b");
}

void TestHistoryExport::exportKeyIsIteratedSha256()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, salt);
    QFETCH(QByteArray, key);
    // Comparing as hex makes a mismatch readable in the test output.
    QCOMPARE(deriveExportKey(password, salt).toHex(), key.toHex());
}

void TestHistoryExport::cipherDecryptsAesCbcVector()
{
    // NIST SP 800-38A, F.2.6 CBC-AES256.Decrypt, followed by the block that PKCS#7 padding adds to
    // a whole number of blocks (sixteen 0x10 bytes, encrypted by openssl).
    const QByteArray key = QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const QByteArray iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plaintext =
        QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                            "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const QByteArray nistCiphertext =
        QByteArray::fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                            "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
    QByteArray padded;
    QString error;
    QVERIFY2(opensslEncryptAes256Cbc(key, iv, plaintext, &padded, &error), qPrintable(error));
    // 64 bytes are four whole blocks, and PKCS#7 then adds a full block of padding: 64 + 16 = 80.
    QCOMPARE(padded.size(), 80);
    // The tool's output is held against the published ciphertext before it is used to judge our
    // own function, so both rest on the standard.
    QCOMPARE(padded.left(64).toHex(), nistCiphertext.toHex());
    QByteArray output;
    QVERIFY2(aesCbcDecrypt(key, iv, padded, output, &error), qPrintable(error));
    QCOMPARE(output.toHex(), plaintext.toHex());
    // Without its padding block the last block's bytes are no valid padding.
    QVERIFY(!aesCbcDecrypt(key, iv, nistCiphertext, output, &error));
    // The last block of this plaintext happens to end in 0x37 0x10. Its final byte claims 16 bytes
    // of padding, but the others are not 0x10; a check of the last byte alone would accept it and
    // return 48 bytes.
    QCOMPARE(error, QStringLiteral("Decryption failed"));
    QVERIFY(output.isEmpty());
}

void TestHistoryExport::cipherRefusesWrongSizes_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("iv");
    QTest::addColumn<QByteArray>("input");
    // Each row breaks one size and keeps the other two right, so the refusal can be traced to it:
    // 32 bytes of key, 16 of vector, and input in whole blocks.
    QTest::newRow("16-byte key") << QByteArray(16, 'k') << QByteArray(16, 'i') << QByteArray(16, 'c');
    QTest::newRow("empty key") << QByteArray() << QByteArray(16, 'i') << QByteArray(16, 'c');
    QTest::newRow("8-byte IV") << QByteArray(32, 'k') << QByteArray(8, 'i') << QByteArray(16, 'c');
    QTest::newRow("no whole block") << QByteArray(32, 'k') << QByteArray(16, 'i') << QByteArray(17, 'c');
    // Zero is a multiple of 16, so a test for whole blocks lets it pass. It still has to be
    // refused, because padded CBC output has at least one block.
    QTest::newRow("empty input") << QByteArray(32, 'k') << QByteArray(16, 'i') << QByteArray();
}

void TestHistoryExport::cipherRefusesWrongSizes()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, iv);
    QFETCH(QByteArray, input);
    QByteArray output("stale");
    QString error;
    QVERIFY(!aesCbcDecrypt(key, iv, input, output, &error));
    QCOMPARE(error, QStringLiteral("Decryption failed"));
    QVERIFY(output.isEmpty());
}

void TestHistoryExport::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("password");
    // The plain and the encrypted export must both leave the old file alone.
    QTest::newRow("plain JSON") << QString();
    QTest::newRow("encrypted") << QStringLiteral("password");
}

void TestHistoryExport::failedWriteKeepsOldFile()
{
    QFETCH(QString, password);
    // 50 results of 100 characters are 5,000 bytes before any JSON around them, well past the
    // limit set below, encrypted or not.
    for (int i = 0; i < 50; ++i)
        QVERIFY(m_history->add(HistoryEntry::Translation, QStringLiteral("row %1 with some text").arg(i),
                               QString(100, QLatin1Char('r'))));
    const QString path = m_dir->filePath(QStringLiteral("export.out"));
    const QByteArray old("the previous export\n");
    QVERIFY(writeFile(path, old));

    QString error;
    {
        // The export is several kilobytes; the file system refuses everything past 1,000 bytes.
        FileSizeLimit limit(1000);
        // If the limit could not be set, the export would succeed and the next check would fail
        // for a misleading reason. The inner block ends the limit before the test goes on to write
        // again.
        QVERIFY(limit.isActive());
        QVERIFY(!m_history->exportTo(path, password, &error));
    }
    QCOMPARE(error, QStringLiteral("Write incomplete"));
    QCOMPARE(readAll(path), old);
    // The name filter leaves out the database. Just the old file may be left: a partial or
    // temporary file with "export" in its name would appear in this list.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).filter(QStringLiteral("export")), QStringList{"export.out"});

    // Where no file can be made at all, the path is named.
    const QString missingFolder = m_dir->filePath(QStringLiteral("missing/export.out"));
    QVERIFY(!m_history->exportTo(missingFolder, password, &error));
    QCOMPARE(error, QStringLiteral("Cannot write: %1").arg(missingFolder));
    // The target is an existing directory, which cannot be written as a file, and the error names
    // it as well.
    QVERIFY(!m_history->exportTo(m_dir->path(), password, &error));
    QCOMPARE(error, QStringLiteral("Cannot write: %1").arg(m_dir->path()));

    // Without the limit the same export replaces the old file.
    QVERIFY2(m_history->exportTo(path, password, &error), qPrintable(error));
    // The new content must differ, which shows that the earlier failures left the path usable.
    QVERIFY(readAll(path) != old);
}

void TestHistoryExport::unreadableRowsFailTheExportAndKeepOldFile()
{
    // With a row in the store, an export without items would be plainly wrong and not just the
    // picture of an empty history.
    QVERIFY(m_history->add(HistoryEntry::Translation, QStringLiteral("kept"), QStringLiteral("behalten")));
    const QString path = m_dir->filePath(QStringLiteral("export.json"));
    const QByteArray old("the previous export\n");
    QVERIFY(writeFile(path, old));
    // Another program takes the table away under the open store: the rows cannot be read, and an
    // empty export must not replace the previous one as if it had worked.
    QString output;
    QString toolError;
    // The table is dropped through the sqlite3 tool and not through the store, so the store gets
    // no notice and must find out when it reads.
    QVERIFY2(runSqlite3(m_history->path(), QStringLiteral("DROP TABLE history;"), &output, &toolError),
             qPrintable(toolError));
    QString error;
    QVERIFY(!m_history->exportTo(path, QString(), &error));
    QCOMPARE(error, QStringLiteral("History not ready"));
    // A failed read must be noticed before the target is replaced; otherwise the only remaining
    // copy of the rows would be lost along with the table.
    QCOMPARE(readAll(path), old);
}

TESSARO_TEST_GUILESS_MAIN(TestHistoryExport)
#include "tst_history_export.moc"
