#pragma once

#include <QString>
#include <QStringList>

namespace tessaro {

// A block's text with the spans a translation must not touch (inline code, link and image
// targets, reference labels, autolinks, bare URLs, inline HTML tags) replaced by numbered markers
// "⟦1⟧", "⟦2⟧"...: brackets no Markdown source uses, which models copy through as they do other
// symbols. A text that already holds a marker bracket is left as it is, with no spans.
struct ProtectedText {
    QString text;
    QStringList spans; // spans[n - 1] stands behind marker n
};

ProtectedText protectInlineSpans(const QString &text);

// Puts the spans back in place of their markers (white space inside a marker tolerated). The span
// of a marker the translation lost is appended at its end, so that no link or code goes missing.
QString restoreInlineSpans(const QString &translation, const QStringList &spans);

} // namespace tessaro
