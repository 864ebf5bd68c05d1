/*
 * Copies the worthwhile part of a clipboard into a value and turns it back into mime data. A
 * snapshot is filled in one of two ways: fromMimeData reads a QMimeData in one go, while for
 * another owner wantedTargets picks from the offer and addTarget stores each answer. Both end in
 * the same fields, which toMimeData writes out again.
 */
#include "clipboard_snapshot.h"

#include <QMimeData>

namespace tessaro {

namespace {

const QString kHtml = QStringLiteral("text/html");
const QString kUriList = QStringLiteral("text/uri-list");
const QString kPng = QStringLiteral("image/png");
const QString kLatin1Text = QStringLiteral("STRING");

// Plain-text targets in the order of preference; all but STRING carry UTF-8.
const QStringList &plainTextTargets()
{
    static const QStringList targets{QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain;charset=utf-8"),
                                     QStringLiteral("text/plain"), kLatin1Text};
    return targets;
}

bool isImageType(const QString &type)
{
    return type.startsWith(QLatin1String("image/"));
}

}  // namespace

qsizetype ClipboardSnapshot::byteSize() const
{
    // Counts payload only, not the format names: a text of 3 code units adds 6 bytes, and a null
    // image adds 0.
    qsizetype size = text.size() * qsizetype(sizeof(QChar)) + image.sizeInBytes();
    for (const auto &entry : data)
        size += entry.second.size();
    return size;
}

QMimeData *ClipboardSnapshot::toMimeData() const
{
    if (isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    // Tests the flag and not the text, so that a text that was offered but empty is still put
    // back.
    if (hasText)
        mime->setText(text);
    for (const auto &entry : data)
        mime->setData(entry.first, entry.second);
    if (!image.isNull())
        mime->setImageData(image);
    return mime;
}

ClipboardSnapshot ClipboardSnapshot::fromMimeData(const QMimeData *mime)
{
    ClipboardSnapshot snapshot;
    if (!mime)
        return snapshot;
    if (mime->hasText()) {
        snapshot.hasText = true;
        snapshot.text = mime->text();
    }
    const QStringList formats = mime->formats();
    for (const QString &format : {kHtml, kUriList}) {
        if (formats.contains(format))
            snapshot.data.append({format, mime->data(format)});
    }
    if (mime->hasImage()) {
        snapshot.image = qvariant_cast<QImage>(mime->imageData());
    } else {
        QString imageFormat = formats.contains(kPng) ? kPng : QString();
        for (int i = 0; i < formats.size() && imageFormat.isEmpty(); ++i) {
            if (isImageType(formats.at(i)))
                imageFormat = formats.at(i);
        }
        if (!imageFormat.isEmpty())
            snapshot.data.append({imageFormat, mime->data(imageFormat)});
    }
    return snapshot;
}

QStringList ClipboardSnapshot::wantedTargets(const QStringList &offered)
{
    QStringList wanted;
    // Stops at the first match in order of preference: an owner offering STRING and UTF8_STRING is
    // asked for UTF8_STRING alone.
    for (const QString &target : plainTextTargets()) {
        if (offered.contains(target)) {
            wanted.append(target);
            break;
        }
    }
    for (const QString &target : {kHtml, kUriList}) {
        if (offered.contains(target))
            wanted.append(target);
    }
    if (offered.contains(kPng)) {
        wanted.append(kPng);
    } else {
        for (const QString &target : offered) {
            if (isImageType(target)) {
                wanted.append(target);
                break;
            }
        }
    }
    return wanted;
}

void ClipboardSnapshot::addTarget(const QString &target, const QByteArray &bytes)
{
    if (plainTextTargets().contains(target)) {
        hasText = true;
        // STRING is Latin-1: its byte 0xE9 is "é", which decoding as UTF-8 would turn into a
        // replacement character.
        text = target == kLatin1Text ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
        return;
    }
    data.append({target, bytes});
}

}  // namespace tessaro
