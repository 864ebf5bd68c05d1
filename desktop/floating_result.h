#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tessaro {

// A popup title kept untranslated, so that the popup words it again when the interface language
// changes while it shows. `context` and `text` are a translation function's arguments (marked with
// QT_TRANSLATE_NOOP where they are written); without a context the text is shown as it is.
struct PopupTitle {
    const char *context = nullptr;
    const char *text = nullptr;
    bool isEmpty() const { return !text || !*text; }
    QString translated() const;
};

// The small always-on-top popup in which hotkey and screenshot translations appear beside the
// mouse cursor: a title, the source text, the result, and Speak, Copy and Close. One instance lives
// for the whole run; it is only ever hidden, never destroyed before shutdown.
class FloatingResult : public QWidget {
    Q_OBJECT
public:
    explicit FloatingResult(QWidget *parent = nullptr);

    // A fixed text, kept as it is across language switches.
    void setTitle(const QString &text);
    // A text in the interface language of each moment.
    void setTitle(const PopupTitle &title);
    // An empty text clears the pane.
    void setSourceText(const QString &text);
    // A translation, whole or still growing: Copy puts it on the clipboard.
    void setResultText(const QString &text);
    // What the popup says instead of a translation ("Translating…", a capture failure, an error):
    // shown in the result pane, but Copy is off so that it never replaces the user's clipboard.
    void setNoticeText(const QString &text);
    // True while the result pane holds a notice rather than a translation.
    bool showsNotice() const;

    // Sizes the popup to its contents and shows it 16 pixels right of and below the cursor, moved
    // back inside the available area of the cursor's screen when it would cross its right or bottom
    // edge.
    void showNearCursor();

    QString title() const;
    QString sourceText() const;
    QString resultText() const;

    // Where a popup of `size` goes for a cursor at `cursor`, given the available geometry of the
    // screen at the starting point (none when no screen is there).
    static QPoint placementFor(const QPoint &cursor, const QSize &size, const std::optional<QRect> &available);

signals:
    void speakRequested(QString text);
    // The popup was closed by its Close button, by Escape or by the window manager.
    void closed();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void retranslate();
    // What Close and Escape do.
    void dismiss();

    QLabel *m_title = nullptr;
    PopupTitle m_titleSource; // empty when the title is a fixed text
    QLabel *m_sourceCaption = nullptr;
    QPlainTextEdit *m_source = nullptr;
    QLabel *m_resultCaption = nullptr;
    QPlainTextEdit *m_result = nullptr;
    QPushButton *m_speak = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace tessaro
