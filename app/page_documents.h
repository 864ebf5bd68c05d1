#pragma once

class QObject;
class QPlainTextEdit;
class QTextDocument;

namespace tessaro {

// The Translate page's draft and the History page's preview share the window's two editors. Each
// page has documents of its own, so that a preview never replaces the draft or its undo history,
// and the draft's cursor and selection come back with it. The preview is read, not edited.
class PageDocuments {
public:
    // Puts the draft into both editors. The documents belong to `owner`: an editor deletes a
    // document it owns when it is given another.
    PageDocuments(QPlainTextEdit *source, QPlainTextEdit *result, QObject *owner);

    void showTranslatePage(bool translatePage);

    QTextDocument *draftSource() const { return m_draftSource; }
    QTextDocument *draftResult() const { return m_draftResult; }
    QTextDocument *previewSource() const { return m_previewSource; }
    QTextDocument *previewResult() const { return m_previewResult; }
    void clearPreview();

private:
    QPlainTextEdit *m_source;
    QPlainTextEdit *m_result;
    QTextDocument *m_draftSource;
    QTextDocument *m_draftResult;
    QTextDocument *m_previewSource;
    QTextDocument *m_previewResult;
    int m_draftCursor = 0;
    int m_draftAnchor = 0;
};

} // namespace tessaro
