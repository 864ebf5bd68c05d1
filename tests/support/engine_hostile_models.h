#pragma once

#include <QString>

namespace tessaro::test {

// GGUF files that are well-formed enough to get deep into llama.cpp and then break it, each a
// one-layer byte-vocabulary model unless said otherwise. Written once per test run into one folder.
class HostileModels {
public:
    // Writes every file into `folder`; false with a reason in `error` when one cannot be written.
    bool writeAll(const QString &folder, QString *error = nullptr);

    // Byte tokens named in lower-case hex ("<0x0a>"): the model loads, and the tokenizer throws
    // std::out_of_range at the first text that needs a byte such as the line feed.
    QString misnamedByteTokens() const { return m_misnamedByteTokens; }
    // A header claiming a block count of 0: the library aborts the process while loading it.
    QString zeroBlocks() const { return m_zeroBlocks; }
    // A header claiming more blocks than the library allows (its limit is 512).
    QString tooManyBlocks() const { return m_tooManyBlocks; }
    // Two vocabulary entries with the same text: the library aborts the process while loading it.
    QString duplicateTokenText() const { return m_duplicateTokenText; }

private:
    QString m_misnamedByteTokens;
    QString m_zeroBlocks;
    QString m_tooManyBlocks;
    QString m_duplicateTokenText;
};

} // namespace tessaro::test
