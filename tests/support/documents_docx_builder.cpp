/*
 * Writes ZIP archives through libzip, and on top of that small Word documents and archives with
 * one large member of zeros. Every writer follows the same path: create the archive, add sources,
 * then close it, and the closing step is where the data is read and compressed. Until then the
 * archive is held by an owner that discards it, so an early return writes nothing. Memory behind a
 * source must therefore stay valid until the close.
 */
#include "documents_docx_builder.h"

#include <QFile>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tessaro::test {

namespace {

// Discarding drops all pending changes and frees the handle without writing the file.
struct ZipDiscard {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

ZipArchive createArchive(const QString &path, QString *error)
{
    int code = 0;
    // An existing file at this path is treated as empty, so its old members do not survive. On
    // failure there is no archive to ask, so the message is built from the error code.
    ZipArchive archive(zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        setError(error, QString::fromUtf8(zip_error_strerror(&zipError)));
        zip_error_fini(&zipError);
    }
    return archive;
}

// Adds `source` under `name` (taking ownership of it) and asks for deflate.
bool addSource(zip_t *archive, const QString &name, zip_source_t *source, QString *error)
{
    // A null source is accepted and reported here, so callers can pass on the result of a failed
    // creation without a check of their own.
    if (!source) {
        setError(error, QString::fromUtf8(zip_strerror(archive)));
        return false;
    }
    const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // libzip takes over the source only when adding succeeds; after a failure it still belongs
        // to the caller.
        zip_source_free(source);
        setError(error, QString::fromUtf8(zip_strerror(archive)));
        return false;
    }
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    return true;
}

// zip_close writes everything; the archive is released either way.
bool finish(ZipArchive archive, QString *error)
{
    // A failed close leaves the archive allocated, so the owner still has to discard it, and the
    // message must be read first. A successful close has freed it, so the owner lets go of the
    // pointer without calling its deleter.
    if (zip_close(archive.get()) != 0) {
        setError(error, QString::fromUtf8(zip_strerror(archive.get())));
        return false;
    }
    archive.release();
    return true;
}

// A libzip source that yields `size` zero bytes on demand.
struct ZeroSource {
    // Keeps a size and a position in place of the data, so a member of any size costs no matching
    // memory.
    explicit ZeroSource(zip_uint64_t total)
        : size(total)
    {
        zip_error_init(&error);
    }
    ~ZeroSource() { zip_error_fini(&error); }
    zip_uint64_t size = 0;
    zip_uint64_t offset = 0;
    zip_error_t error;
};

// libzip drives the source through these commands. The return value depends on the command: a byte
// count for reads, the size of the filled structure for stat, a bitmap for the supported commands,
// and -1 for anything else.
zip_int64_t zeroSourceCallback(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *state = static_cast<ZeroSource *>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Rewinds, so the source yields its full content again if it is opened more than once.
        state->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // With 10000 bytes in total and a buffer of 8192, the reads return 8192, then 1808, then
        // 0, which marks the end.
        const zip_uint64_t n = std::min(length, state->size - state->offset);
        std::memset(data, 0, n);
        state->offset += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->size = state->size;
        // Only the size is declared valid; libzip ignores the fields whose bits are not set.
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&state->error, data, length);
    case ZIP_SOURCE_FREE:
        // The state belongs to the source and ends with it, also when addSource frees a source
        // that was not accepted.
        delete state;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list of commands has variable length and is closed by -1.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

} // namespace

// Members are stored in the order of the list, and their names and contents are taken as given.
bool writeZip(const QString &path, const QList<ZipEntry> &entries, QString *error)
{
    ZipArchive archive = createArchive(path, error);
    if (!archive)
        return false;
    for (const ZipEntry &entry : entries) {
        // The source copies nothing: `entries` outlives zip_close below.
        zip_source_t *source =
            zip_source_buffer(archive.get(), entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        if (!addSource(archive.get(), entry.name, source, error))
            return false;
    }
    return finish(std::move(archive), error);
}

bool writeZeroFilledZip(const QString &path, const QString &memberName, qint64 size, QString *error)
{
    ZipArchive archive = createArchive(path, error);
    if (!archive)
        return false;
    auto *state = new ZeroSource(zip_uint64_t(size));
    zip_source_t *source = zip_source_function(archive.get(), zeroSourceCallback, state);
    // Without a source there is no free command to delete the state, so that is done here. The
    // null source then goes to addSource, which reports the error.
    if (!source)
        delete state;
    if (!addSource(archive.get(), memberName, source, error))
        return false;
    return finish(std::move(archive), error);
}

// The body is inserted verbatim: it must be well-formed, use the `w` prefix for Word's elements
// and have its text already escaped.
QByteArray wordDocumentXml(const QByteArray &bodyXml)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                             "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n"
                             "<w:body>\n") +
           bodyXml + QByteArrayLiteral("\n</w:body>\n</w:document>\n");
}

bool writeDocx(const QString &path, const QByteArray &documentXml, QString *error)
{
    // The default for "xml" is too general for the main part, so an override gives it Word's own
    // type.
    const QByteArray contentTypes = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>");
    const QByteArray relationships =
        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" "
                          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                          "Target=\"word/document.xml\"/>"
                          "</Relationships>");
    // The path of the main part appears in three places that must agree: the override above, the
    // relationship's target and this member name. The document XML is not checked, so a test can
    // also write a malformed one.
    return writeZip(path,
                    {{QStringLiteral("[Content_Types].xml"), contentTypes},
                     {QStringLiteral("_rels/.rels"), relationships},
                     {QStringLiteral("word/document.xml"), documentXml}},
                    error);
}

} // namespace tessaro::test
