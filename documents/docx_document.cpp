// Word files: the paragraphs of the main part, headers, footers, footnotes and endnotes are
// blocks; the translation is spliced into the parts' own bytes and the package rebuilt around them.
#include "block_text.h"
#include "document_factories.h"
#include "docx_package_parts.h"
#include "docx_paragraphs.h"
#include "docx_splice.h"
#include "docx_text.h"
#include "reader_errors.h"
#include "zip_buffer.h"

#include <QHash>

namespace tessaro {

namespace {

// As the text reader's cap on word/document.xml, for every part read here.
constexpr qint64 kMaxPartBytes = qint64(64) * 1024 * 1024;

const QString kDocumentPart = QStringLiteral("word/document.xml");

struct DocxPart {
    QString member;
    BlockKind kind = BlockKind::Paragraph;
    QByteArray bytes;
    QList<DocxParagraph> paragraphs;
};

struct BlockPlace {
    qsizetype part = 0;
    qsizetype paragraph = 0;
};

BlockKind bodyKind(const DocxParagraph &paragraph, const DocxStyles &styles)
{
    const QString &style = paragraph.styleId;
    if (styles.headings.contains(style) || style.startsWith(QLatin1String("Heading"), Qt::CaseInsensitive) ||
        style.compare(QLatin1String("Title"), Qt::CaseInsensitive) == 0)
        return BlockKind::Heading;
    if (paragraph.numbered || styles.numbered.contains(style))
        return BlockKind::ListItem;
    return paragraph.inTable ? BlockKind::TableCell : BlockKind::Paragraph;
}

class DocxDocument final : public TranslatableDocument {
public:
    DocxDocument(QByteArray package, QList<DocxPart> parts, const DocxStyles &styles)
        : m_package(std::move(package))
        , m_parts(std::move(parts))
    {
        for (qsizetype p = 0; p < m_parts.size(); ++p) {
            const DocxPart &part = m_parts.at(p);
            for (qsizetype i = 0; i < part.paragraphs.size(); ++i) {
                const DocxParagraph &paragraph = part.paragraphs.at(i);
                // Separator notes hold the line above the notes, and empty paragraphs nothing:
                // neither is a block, and both stay in the package as they are.
                if (paragraph.inSeparator || paragraph.text.trimmed().isEmpty())
                    continue;
                DocumentBlock block;
                block.kind = part.kind == BlockKind::Paragraph ? bodyKind(paragraph, styles) : part.kind;
                // The white space around a paragraph's text is layout left by its runs.
                block.text = paragraph.text.trimmed();
                block.translate = carriesTranslatableText(block.text);
                m_blocks.append(block);
                m_places.append({p, i});
            }
        }
    }

    bool hasText() const { return !m_blocks.isEmpty(); }

    // The body's paragraphs one line each, as the text reader gives them; then, after an empty
    // line, the footnotes' and endnotes' paragraphs. Headers and footers are left out: they repeat
    // on every page of a printed document, and a flowing text has no page for them; their
    // translation is in the Word output, where they are.
    QString translatedText(const QStringList &translations) const override
    {
        const QHash<qsizetype, QHash<qsizetype, QString>> changed = changedParagraphs(translations);
        QStringList body;
        QStringList notes;
        for (qsizetype p = 0; p < m_parts.size(); ++p) {
            const DocxPart &part = m_parts.at(p);
            if (part.kind == BlockKind::Header || part.kind == BlockKind::Footer)
                continue;
            const QHash<qsizetype, QString> partChanges = changed.value(p);
            for (qsizetype i = 0; i < part.paragraphs.size(); ++i) {
                const DocxParagraph &paragraph = part.paragraphs.at(i);
                const QString line = partChanges.value(i, paragraph.text);
                if (part.kind == BlockKind::Paragraph)
                    body.append(line);
                else if (!paragraph.inSeparator && !line.trimmed().isEmpty())
                    notes.append(line.trimmed());
            }
        }
        QString text = normalizeDocxText(body.join(QLatin1Char('\n')));
        if (!notes.isEmpty())
            text += QStringLiteral("\n\n") + notes.join(QLatin1Char('\n'));
        return text;
    }

    QString nativeOutputSuffix() const override { return QStringLiteral(".translated.docx"); }

    QByteArray translatedNative(const QStringList &translations, QString *error) const override
    {
        const QHash<qsizetype, QHash<qsizetype, QString>> changed = changedParagraphs(translations);
        QHash<QString, QByteArray> replacements;
        for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
            const DocxPart &part = m_parts.at(it.key());
            replacements.insert(part.member, spliceDocxParagraphs(part.bytes, part.paragraphs, it.value()));
        }
        QByteArray package;
        QString zipError;
        if (!replaceZipMembers(m_package, replacements, &package, &zipError)) {
            reader::setError(error, QStringLiteral("Cannot build the translated docx: %1").arg(zipError));
            return QByteArray();
        }
        return package;
    }

private:
    // The new text of every paragraph whose translation differs from its own text, by part and
    // paragraph; the others keep their runs untouched.
    QHash<qsizetype, QHash<qsizetype, QString>> changedParagraphs(const QStringList &translations) const
    {
        QHash<qsizetype, QHash<qsizetype, QString>> changed;
        for (qsizetype b = 0; b < m_blocks.size() && b < translations.size(); ++b) {
            const DocumentBlock &block = m_blocks.at(b);
            if (!block.translate || translations.at(b) == block.text)
                continue;
            changed[m_places.at(b).part].insert(m_places.at(b).paragraph, translations.at(b));
        }
        return changed;
    }

    QByteArray m_package;
    QList<DocxPart> m_parts;
    QList<BlockPlace> m_places; // one per block
};

} // namespace

std::unique_ptr<TranslatableDocument> readDocxDocument(QByteArray package, QString *error)
{
    ZipBuffer zip;
    QByteArray body;
    if (!zip.open(package) || zip.read(kDocumentPart, kMaxPartBytes, &body) != ZipMemberStatus::Ok) {
        reader::setError(error, reader::notADocxText());
        return nullptr;
    }
    if (body.isEmpty()) {
        reader::setError(error, reader::documentXmlEmptyText());
        return nullptr;
    }

    QList<DocxPart> parts;
    parts.append({kDocumentPart, BlockKind::Paragraph, body, scanDocxParagraphs(body)});
    const QStringList members = zip.memberNames();
    QByteArray relationships;
    zip.read(QStringLiteral("word/_rels/document.xml.rels"), kMaxPartBytes, &relationships);
    for (const DocxPartName &name : docxSecondaryParts(relationships, members)) {
        // A damaged header or note costs its translation, not the document: the part is copied.
        QByteArray bytes;
        if (zip.read(name.member, kMaxPartBytes, &bytes) == ZipMemberStatus::Ok)
            parts.append({name.member, name.kind, bytes, scanDocxParagraphs(bytes)});
    }
    QByteArray stylesXml;
    zip.read(QStringLiteral("word/styles.xml"), kMaxPartBytes, &stylesXml);

    auto document = std::make_unique<DocxDocument>(std::move(package), std::move(parts), readDocxStyles(stylesXml));
    if (!document->hasText()) {
        reader::setError(error, reader::noDocxText());
        return nullptr;
    }
    return document;
}

} // namespace tessaro
