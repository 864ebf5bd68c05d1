#pragma once

#include <QString>

struct llama_vocab;

namespace tessaro::bench {

// Paragraph lengths in tokens of their text, as a document's blocks run: headings, short and long
// paragraphs.
inline constexpr int kBlockTokens[] = {24, 120, 180, 90, 260, 150, 60, 210, 130, 100, 40, 170, 240, 110, 80, 200};

// A paragraph of about `tokens` tokens under `vocab`, its words chosen by `seed`.
QString paragraphOfTokens(const llama_vocab *vocab, int tokens, int seed);

// The random-weight model of the shipped model's shape and quantization, in
// ~/.cache/tessaro-bench/; written there first when it is missing. Empty, with the reason printed,
// when it cannot be written.
QString benchModelPath();

// The one-minute load average, so that a figure can be read against how busy the machine was; -1
// when it cannot be read.
double loadAverage();

} // namespace tessaro::bench
