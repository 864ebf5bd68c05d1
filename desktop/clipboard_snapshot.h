#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QMimeData;

namespace tessaro {

// What the selection capture keeps of the clipboard's content while it borrows the clipboard: the
// plain text, the HTML, the list of copied files' URIs and one image, each only when the owner
// offers it. The many other forms an owner may offer (every image encoding Qt can write, private
// formats of the owner) are left out: they would cost the time and memory of a full copy per form
// for content that the kept ones already carry.
struct ClipboardSnapshot {
    bool hasText = false;
    QString text;
    // Kept as the owner's bytes: text/html, text/uri-list and one image/* format.
    QList<QPair<QString, QByteArray>> data;
    // The image of this process's own clipboard, shared rather than encoded.
    QImage image;

    bool isEmpty() const { return !hasText && data.isEmpty() && image.isNull(); }
    qsizetype byteSize() const;

    // A new mime data object for QClipboard::setMimeData, which takes ownership; null when empty.
    QMimeData *toMimeData() const;

    // The kept part of `mime` (this process's own clipboard); empty for null.
    static ClipboardSnapshot fromMimeData(const QMimeData *mime);

    // The X selection targets to ask another owner for, out of those it offers, in the order to
    // ask: one plain-text target (UTF-8 first), text/html, text/uri-list, then one image (PNG
    // preferred, otherwise the first image type offered).
    static QStringList wantedTargets(const QStringList &offered);
    // Takes the owner's answer for `target` (one of wantedTargets) into the snapshot.
    void addTarget(const QString &target, const QByteArray &bytes);
};

}  // namespace tessaro
