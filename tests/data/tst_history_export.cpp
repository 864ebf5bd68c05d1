// The history export: the plain JSON text byte for byte, the encrypted container and its key, with
// `openssl enc -d` as the independent decrypter, and what a failed write leaves behind.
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

using namespace tessaro;
using namespace tessaro::test;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The "exported_at" value of an export's text, or an empty text.
QString exportedAtOf(const QByteArray &json)
{
    static const QRegularExpression line(QStringLiteral("\n    \"exported_at\": \"([^\"]*)\",\n"));
    return line.match(QString::fromUtf8(json)).captured(1);
}

QByteArray withExportedAt(QByteArray json, const QString &exportedAt)
{
    const QString old = exportedAtOf(json);
    return json.replace("\"exported_at\": \"" + old.toUtf8() + '"', "\"exported_at\": \"" + exportedAt.toUtf8() + '"');
}

} // namespace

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
    void exportKeyIsIteratedSha256_data();
    void exportKeyIsIteratedSha256();
    void cipherMatchesAesCbcVector();
    void cipherRefusesWrongSizes_data();
    void cipherRefusesWrongSizes();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalHistory> m_history;
};

void TestHistoryExport::init()
{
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
    const QList<HistoryEntry> rows = m_history->recent(10);
    QCOMPARE(rows.size(), 2);

    const QString path = m_dir->filePath(QStringLiteral("history.json"));
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1000);
    QString error;
    QVERIFY2(m_history->exportTo(path, QString(), &error), qPrintable(error));
    const QDateTime after = QDateTime::currentDateTimeUtc();
    const QByteArray written = readAll(path);

    const QString exportedAt = exportedAtOf(written);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")).match(exportedAt).hasMatch(),
        qPrintable(exportedAt));
    const QDateTime stamp = QDateTime::fromString(exportedAt, Qt::ISODate);
    QVERIFY(stamp >= before && stamp <= after);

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
    QVERIFY(root.value(QStringLiteral("items")).isArray());
    QVERIFY(root.value(QStringLiteral("items")).toArray().isEmpty());
}

void TestHistoryExport::fullHistoryExportsAllRowsNewestFirst()
{
    // A full table written by another program in one go (ids 11..2010 after ten cleared rows).
    for (int i = 0; i < 10; ++i)
        QVERIFY(m_history->add(HistoryEntry::Translation, QStringLiteral("cleared"), QString()));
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
    const QString password = QStringLiteral("pässwörd 密码");
    const QString plainPath = m_dir->filePath(QStringLiteral("history.json"));
    const QString sealedPath = m_dir->filePath(QStringLiteral("history.tessarohist"));
    QString error;
    QVERIFY2(m_history->exportTo(sealedPath, password, &error), qPrintable(error));
    QVERIFY2(m_history->exportTo(plainPath, QString(), &error), qPrintable(error));

    const QByteArray container = readAll(sealedPath);
    const QByteArray plain = readAll(plainPath);
    QCOMPARE(container.left(4), QByteArray("TSH1"));
    QCOMPARE(container.size(), 36 + (plain.size() / 16 + 1) * 16);

    const QByteArray salt = container.mid(4, 16);
    const QByteArray iv = container.mid(20, 16);
    QByteArray decrypted;
    QVERIFY2(opensslDecryptAes256Cbc(deriveExportKey(password, salt), iv, container.mid(36), &decrypted, &error),
             qPrintable(error));
    // The two files were written moments apart; only their time stamps may differ.
    QCOMPARE(decrypted, withExportedAt(plain, exportedAtOf(decrypted)));
}

void TestHistoryExport::exportsWithOnePasswordDiffer()
{
    QVERIFY(m_history->add(HistoryEntry::Translation, QStringLiteral("same history"), QStringLiteral("gleich")));
    const QString first = m_dir->filePath(QStringLiteral("first.tessarohist"));
    const QString second = m_dir->filePath(QStringLiteral("second.tessarohist"));
    QVERIFY(m_history->exportTo(first, QStringLiteral("password")));
    QVERIFY(m_history->exportTo(second, QStringLiteral("password")));
    const QByteArray a = readAll(first);
    const QByteArray b = readAll(second);
    QCOMPARE(a.size(), b.size());
    QVERIFY(a.mid(4, 16) != b.mid(4, 16));
    QVERIFY(a.mid(20, 16) != b.mid(20, 16));
    QVERIFY(a.mid(4, 16) != a.mid(20, 16));
    QVERIFY(a.mid(36) != b.mid(36));
}

void TestHistoryExport::containerLengthRule_data()
{
    QTest::addColumn<int>("length");
    for (int length : {0, 1, 15, 16, 17, 31, 32, 1000})
        QTest::addRow("%d bytes", length) << length;
}

void TestHistoryExport::containerLengthRule()
{
    QFETCH(int, length);
    QByteArray plaintext(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        plaintext[i] = char('a' + i % 26);
    QString error;
    const QByteArray container = encryptHistoryBytes(plaintext, QStringLiteral("pw"), &error);
    QVERIFY2(!container.isEmpty(), qPrintable(error));
    // A length that is already a multiple of 16 gains a whole block of padding.
    QCOMPARE(container.size(), 36 + (length / 16 + 1) * 16);
    QByteArray decrypted;
    QVERIFY2(opensslDecryptAes256Cbc(deriveExportKey(QStringLiteral("pw"), container.mid(4, 16)), container.mid(20, 16),
                                     container.mid(36), &decrypted, &error),
             qPrintable(error));
    QCOMPARE(decrypted, plaintext);
}

void TestHistoryExport::exportKeyIsIteratedSha256_data()
{
    // Expected keys computed with Python's hashlib (10,000 rounds of SHA-256 over UTF-8 + salt).
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<QByteArray>("key");
    QByteArray counting(16, Qt::Uninitialized);
    for (int i = 0; i < 16; ++i)
        counting[i] = char(i);
    QTest::newRow("ASCII password, zero salt")
        << QStringLiteral("secret") << QByteArray(16, '\0')
        << QByteArray::fromHex("3d50b9b2e3f741fde37570af8acca238716eb869f53ac7279886443cf547cfb1");
    QTest::newRow("non-ASCII password hashed as UTF-8")
        << QStringLiteral("pässwörd 密码") << counting
        << QByteArray::fromHex("7bae1f60f544b506db295edde96f54e333f324bb205f95be48075df68eb2fc8f");
    QTest::newRow("empty password") << QString() << QByteArray(16, '\xff')
                                    << QByteArray::fromHex(
                                           "b2a84fd227713e59fd862e4b80e6d1103c2bccbe39d859577c98117cf7986f3b");
}

void TestHistoryExport::exportKeyIsIteratedSha256()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, salt);
    QFETCH(QByteArray, key);
    QCOMPARE(deriveExportKey(password, salt).toHex(), key.toHex());
}

void TestHistoryExport::cipherMatchesAesCbcVector()
{
    // NIST SP 800-38A, F.2.5 CBC-AES256.Encrypt; PKCS#7 then appends one whole block.
    const QByteArray key = QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const QByteArray iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plaintext =
        QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                            "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const QByteArray nistCiphertext =
        QByteArray::fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                            "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
    QByteArray output;
    QString error;
    QVERIFY2(aesCbcTransform(key, iv, plaintext, output, &error), qPrintable(error));
    QCOMPARE(output.size(), 80);
    QCOMPARE(output.left(64).toHex(), nistCiphertext.toHex());
    QByteArray decrypted;
    QVERIFY2(opensslDecryptAes256Cbc(key, iv, output, &decrypted, &error), qPrintable(error));
    QCOMPARE(decrypted, plaintext);
}

void TestHistoryExport::cipherRefusesWrongSizes_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("iv");
    QTest::addColumn<QString>("expectedError");
    QTest::newRow("16-byte key") << QByteArray(16, 'k') << QByteArray(16, 'i')
                                 << QStringLiteral("Failed to generate key");
    QTest::newRow("empty key") << QByteArray() << QByteArray(16, 'i') << QStringLiteral("Failed to generate key");
    QTest::newRow("8-byte IV") << QByteArray(32, 'k') << QByteArray(8, 'i')
                               << QStringLiteral("Failed to query encryption size");
}

void TestHistoryExport::cipherRefusesWrongSizes()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, iv);
    QFETCH(QString, expectedError);
    QByteArray output("stale");
    QString error;
    QVERIFY(!aesCbcTransform(key, iv, QByteArray("plaintext"), output, &error));
    QCOMPARE(error, expectedError);
    QVERIFY(output.isEmpty());
}

void TestHistoryExport::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("plain JSON") << QString();
    QTest::newRow("encrypted") << QStringLiteral("password");
}

void TestHistoryExport::failedWriteKeepsOldFile()
{
    QFETCH(QString, password);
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
        QVERIFY(limit.isActive());
        QVERIFY(!m_history->exportTo(path, password, &error));
    }
    QCOMPARE(error, QStringLiteral("Write incomplete"));
    QCOMPARE(readAll(path), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).filter(QStringLiteral("export")), QStringList{"export.out"});

    // Where no file can be made at all, the path is named.
    const QString missingFolder = m_dir->filePath(QStringLiteral("missing/export.out"));
    QVERIFY(!m_history->exportTo(missingFolder, password, &error));
    QCOMPARE(error, QStringLiteral("Cannot write: %1").arg(missingFolder));
    QVERIFY(!m_history->exportTo(m_dir->path(), password, &error));
    QCOMPARE(error, QStringLiteral("Cannot write: %1").arg(m_dir->path()));

    // Without the limit the same export replaces the old file.
    QVERIFY2(m_history->exportTo(path, password, &error), qPrintable(error));
    QVERIFY(readAll(path) != old);
}

TESSARO_TEST_GUILESS_MAIN(TestHistoryExport)
#include "tst_history_export.moc"
