#pragma once

#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>

namespace tessaro::test {

// Token kinds as llama.cpp's SPM vocabulary stores them in "tokenizer.ggml.token_type".
enum class TokenKind : int32_t { Normal = 1, Unknown = 2, Control = 3, UserDefined = 4, Byte = 6 };

struct GgufToken {
    QByteArray text;
    float score = 0.0f;
    TokenKind kind = TokenKind::Normal;
};

// A tiny llama-architecture model described in full, written with ggml's gguf API so that the real
// llama.cpp loads it. Every tensor is F32; tensors without a filler stay zero.
struct GgufModelDescription {
    int embedding = 32;
    int layers = 1;
    int declaredLayers = -1;  // the block count the header claims; -1: `layers`
    int heads = 2;
    int kvHeads = 2;
    int feedForward = 64;
    int contextLength = 4096;
    QVector<GgufToken> tokens;
    int bosId = -1;
    int eosId = -1;
    int unknownId = -1;
    bool addBos = false;
    bool addSpacePrefix = false;
    QString chatTemplate;  // empty: the key is not written
    QString name = QStringLiteral("tessaro-fixture");

    // Fills a tensor by its GGUF name ("token_embd.weight", "output.weight", "blk.0.attn_q.weight",
    // ...). `data` holds ne0 * ne1 floats, row-major with ne0 the fast dimension; it arrives zeroed.
    std::function<void(const QByteArray &name, float *data, int64_t ne0, int64_t ne1)> fill;
};

// The byte-fallback SPM vocabulary the fixtures share: <unk>, <s>, </s>, <|im_start|>, <|im_end|>,
// then the 256 byte tokens <0x00>..<0xFF>. Ids of the specials are the constants below.
QVector<GgufToken> byteVocabulary();
constexpr int kUnkId = 0;
constexpr int kBosId = 1;
constexpr int kEosId = 2;
constexpr int kImStartId = 3;
constexpr int kImEndId = 4;
constexpr int kFirstByteId = 5;
inline int byteTokenId(unsigned char byte) { return kFirstByteId + byte; }

// The ChatML template of the fixtures, in the form llama.cpp recognises.
QString chatMlTemplate();

// Writes the model; false with a reason in `error` when ggml refuses.
bool writeGgufModel(const GgufModelDescription &model, const QString &path, QString *error = nullptr);

}  // namespace tessaro::test
