#pragma once

#include <QMetaType>
#include <QString>

namespace tessaro {

// What an OCR engine answers for one image: the recognised lines joined by line feeds, or a
// user-readable reason why there is no text.
struct OcrResult {
    bool ok = false;  // true only when `text` is non-empty
    QString text;     // lines separated by U+000A; empty when ok is false
    QString error;    // empty when ok is true

    static OcrResult success(const QString &text) { return {true, text, QString()}; }
    static OcrResult failure(const QString &error) { return {false, QString(), error}; }
};

// Registers OcrResult under its qualified name so that it travels through queued signals and calls.
// Idempotent; every engine's constructor calls it.
void registerOcrMetaTypes();

}  // namespace tessaro

Q_DECLARE_METATYPE(tessaro::OcrResult)
