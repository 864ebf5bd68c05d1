#pragma once

#include <QString>

namespace tessaro::bench {

// The shape of the translation model the program ships for: a 1.8B-class dense llama model.
struct BenchModelShape {
    int embedding = 2048;
    int layers = 32;
    int heads = 16;
    int kvHeads = 4;
    int feedForward = 6144;
    int vocabulary = 120000;
    int contextLength = 32768;
};

// Writes a random-weight model of `shape`, quantized as llama.cpp's Q4_K_M mix (Q4_K with Q6_K for
// the output, and for attn_v and ffn_down in the layers that type gives more bits), straight to
// `path` one slab of rows at a time, so no float copy of the model is ever held or written. Its
// vocabulary is <unk>, <s>, </s>, <|im_start|>, <|im_end|>, the 256 byte tokens, one token for each
// character beyond ASCII of the program's instructions, and plain word tokens; the output rows of
// the five special tokens are zero, so random logits never end a generation early. False with a
// reason in `error` on failure.
bool writeRandomQ4KMModel(const BenchModelShape &shape, const QString &path, QString *error = nullptr);

} // namespace tessaro::bench
