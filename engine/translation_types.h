#pragma once

#include <QMetaType>
#include <QString>

namespace tessaro {

// One translation job as the window hands it to an engine.
struct TranslateRequest {
    QString text;            // as the user gave it; the engine trims it
    int sourceLanguage = 0;  // code of kLanguageTable; 0 = detect from the text
    int targetLanguage = 0;  // code of kLanguageTable; 0 = automatic (Chinese <-> English)
    int style = 0;           // 0 General, 1 Technical, 2 Business; any other value acts as General
    QString glossary;        // glossary lines for the terms in `text`; empty when there are none
};

// What an engine answers: a trimmed translation, or a user-readable error.
struct TranslateResult {
    bool ok = false;
    QString text;
    QString error;

    static TranslateResult success(const QString &text) { return {true, text, QString()}; }
    static TranslateResult failure(const QString &error) { return {false, QString(), error}; }
};

// Registers both records with Qt's meta-type system under their qualified names so that they can
// travel through queued signals. Idempotent.
void registerTranslationMetaTypes();

}  // namespace tessaro

Q_DECLARE_METATYPE(tessaro::TranslateRequest)
Q_DECLARE_METATYPE(tessaro::TranslateResult)
