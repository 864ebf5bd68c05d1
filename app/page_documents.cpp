/*
 * Swaps two pairs of documents in and out of the same two editors, so a page switch copies no
 * text; only the draft's cursor and anchor are saved on leaving and put back on return.
 */
#include "page_documents.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace tessaro {

namespace {

QTextDocument *plainTextDocument(QObject *owner, const QFont &font)
{
    auto *document = new QTextDocument(owner);
    // QPlainTextEdit refuses a document with any other kind of layout.
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setDefaultFont(font);
    return document;
}

} // namespace

PageDocuments::PageDocuments(QPlainTextEdit *source, QPlainTextEdit *result, QObject *owner)
    : m_source(source),
      m_result(result),
      m_draftSource(plainTextDocument(owner, source->font())),
      m_draftResult(plainTextDocument(owner, source->font())),
      m_previewSource(plainTextDocument(owner, source->font())),
      m_previewResult(plainTextDocument(owner, source->font()))
{
    m_previewSource->setUndoRedoEnabled(false);
    m_previewResult->setUndoRedoEnabled(false);
    m_source->setDocument(m_draftSource);
    m_result->setDocument(m_draftResult);
}

void PageDocuments::showTranslatePage(bool translatePage)
{
    QTextDocument *wanted = translatePage ? m_draftSource : m_previewSource;
    // A repeated call for the preview would otherwise save the preview's cursor over the draft's.
    if (m_source->document() == wanted)
        return;
    if (!translatePage) {
        // Read before setDocument(), which gives the editor a new cursor.
        const QTextCursor cursor = m_source->textCursor();
        m_draftCursor = cursor.position();
        m_draftAnchor = cursor.anchor();
    }
    m_source->setDocument(wanted);
    m_result->setDocument(translatePage ? m_draftResult : m_previewResult);
    m_source->setReadOnly(!translatePage);
    if (translatePage) {
        QTextCursor cursor(m_draftSource);
        // The count includes the final paragraph separator: "abc" gives 4, so 3 is the last valid
        // position. A draft shortened while hidden needs the clamp.
        cursor.setPosition(std::min(m_draftAnchor, m_draftSource->characterCount() - 1));
        cursor.setPosition(std::min(m_draftCursor, m_draftSource->characterCount() - 1), QTextCursor::KeepAnchor);
        m_source->setTextCursor(cursor);
    }
}

void PageDocuments::clearPreview()
{
    // Works whichever page is showing; the draft stays untouched.
    m_previewSource->clear();
    m_previewResult->clear();
}

} // namespace tessaro
