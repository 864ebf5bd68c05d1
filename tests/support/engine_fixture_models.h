#pragma once

#include <QByteArray>
#include <QString>

namespace tessaro::test {

// The fixed answer of the chain model: each of its bytes is a separate byte token, so "é", "世" and
// "界" arrive split across two or three tokens.
QString chainModelAnswer();
// The answer of the medium model: the 94 printable ASCII characters from "!" to "~", one token each,
// long enough for a request to be still running a moment after it started.
QString mediumModelAnswer();

// GGUF fixture models for the engine tests, written once per test run into one folder. Each is a
// one-layer llama model with zero block weights, so the residual carries the last token's embedding
// to the output, whose rows make that token's successor win by a margin no sampler setting of the
// runtime can overturn.
class EngineFixtureModels {
public:
    // Writes every fixture into `folder`, the scrambled one with the packagers' `scrambleKey`; false
    // with a reason in `error` when one cannot be written. Also keeps the test process to two of
    // its processors (keepToTwoProcessors).
    bool writeAll(const QString &folder, unsigned char scrambleKey, QString *error = nullptr);

    QString chain() const { return m_chain; }                     // answers chainModelAnswer(), then ends
    QString instantEnd() const { return m_instantEnd; }           // ends before its first token
    QString chainNoTemplate() const { return m_chainNoTemplate; } // chain model without a chat template
    QString medium() const { return m_medium; }                   // answers mediumModelAnswer(), then ends
    QString endless() const { return m_endless; }                 // answers "a" forever, never ends
    QString endlessNoTemplate() const { return m_endlessNoTemplate; }
    // The endless model made slow (a few milliseconds a token), for tests that must act while an
    // answer is still growing. Written on first use, into the folder of writeAll; empty on failure.
    QString slowEndless(QString *error = nullptr);
    // The endless model with a template that llama.cpp does not recognise.
    QString endlessUnknownTemplate() const { return m_endlessUnknownTemplate; }
    QString truncated() const { return m_truncated; }   // the chain model cut in half
    QString wrongMagic() const { return m_wrongMagic; } // the chain model with a foreign magic
    QString zeroBytes() const { return m_zeroBytes; }
    QString scrambled() const { return m_scrambled; } // the chain model, header XOR-scrambled
    // Random weights whose greedy answer (RuntimeSettings::greedy) depends on the whole prompt
    // through its attention: lower-case letters and spaces that never end (tests cap them with an
    // answer limit). Two prompts almost always get different answers, so answers that come back
    // to the wrong prompt, or attention that reaches into another sequence, show.
    QString promptDependent() const { return m_promptDependent; }

private:
    QString m_chain;
    QString m_instantEnd;
    QString m_chainNoTemplate;
    QString m_medium;
    QString m_folder;
    QString m_slowEndless;
    QString m_endless;
    QString m_endlessNoTemplate;
    QString m_endlessUnknownTemplate;
    QString m_truncated;
    QString m_wrongMagic;
    QString m_zeroBytes;
    QString m_scrambled;
    QString m_promptDependent;
};

// Restricts this process to two of the processors it may use, picked by its process id so that
// tests run side by side spread over the machine. The engine starts one thread per physical core
// it may use, and the fixtures' graphs are so small that those threads do little but wait for each
// other: on a busy many-core machine every wait can cost a scheduler time slice. Two processors is
// what the machines the suite is made for have.
void keepToTwoProcessors();

// What a packager does to a model file: XOR its first 64 bytes with `key`, the rest unchanged.
bool writeHeaderScrambledCopy(const QString &source, const QString &target, unsigned char key,
                              QString *error = nullptr);

// The ChatML text the fixtures' template produces for one user message, with the assistant prefix.
QByteArray chatMlFormatted(const QByteArray &userContent);

} // namespace tessaro::test
