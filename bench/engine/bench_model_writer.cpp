/*
 * Writes a GGUF model file that llama.cpp can load, with random quantized weights and a small
 * working tokenizer. The tensor plan is the shared backbone: it fixes names, types and sizes, and
 * is walked once to describe the tensors in the header and again to write their data, in the same
 * order. Weights are generated and quantized slab by slab on several threads, while one thread
 * writes the file. The result grows under a temporary name and takes its final name only when
 * complete.
 */
#include "bench_model_writer.h"

#include <ggml.h>
#include <gguf.h>

#include "language_table.h"
#include "prompt_builder.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace tessaro::bench {

namespace {

// Lets the unique_ptr in writeRandomQ4KMModel() free the context on each early return; the next
// struct does the same for the GGUF description.
struct GgmlContextDeleter {
    void operator()(ggml_context *ctx) const { ggml_free(ctx); }
};
struct GgufContextDeleter {
    void operator()(gguf_context *ctx) const { gguf_free(ctx); }
};

// Every character outside ASCII that the program's instructions and language names use, one token
// each. Without them a Chinese instruction falls back to three byte tokens per character, and a
// prompt would be about a hundred tokens longer than the real model's tokenizer makes it.
std::vector<QByteArray> instructionCharacters()
{
    QString all;
    // Builds a prompt for each target language, for styles 0 to 2, with and without a glossary,
    // and collects the characters in order of first appearance. A style numbered 3 or higher would
    // need the bound raised.
    for (const LanguageEntry &target : kLanguageTable) {
        for (int style = 0; style < 3; ++style) {
            for (const QString &glossary : {QString(), QStringLiteral("g")})
                all += buildTranslatePrompt(QStringLiteral("x"), 1, target.code, style, glossary);
        }
    }
    std::vector<QByteArray> characters;
    QSet<uint> seen;
    // Going through UCS-4 keeps a character outside the basic plane as one value instead of two
    // surrogates.
    for (const uint c : all.toUcs4()) {
        if (c >= 0x80 && !seen.contains(c)) {
            seen.insert(c);
            characters.push_back(QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1).toUtf8());
        }
    }
    return characters;
}

// Must match the entries that open the token list in writeRandomQ4KMModel(), since fillRows()
// zeroes that many output rows.
constexpr int kSpecialTokens = 5;      // <unk> <s> </s> <|im_start|> <|im_end|>
constexpr float kWeightScale = 0.035f; // uniform in [-scale, scale]: a standard deviation of about 0.02

// One tensor of the file. ne0 is the row length, the dimension stored contiguously, and ne1 the
// number of rows.
struct TensorPlan {
    QByteArray name;
    ggml_type type;
    int64_t ne0;
    int64_t ne1; // 1 for vectors
};

// llama.cpp's rule for which layers of a Q4_K_M model get the larger type.
bool usesMoreBits(int layer, int layers)
{
    // With 32 layers the larger type goes to layers 0 to 3, to 28 to 31, and to every third one
    // between: 6, 9, 12 and so on up to 27.
    return layer < layers / 8 || layer >= 7 * layers / 8 || (layer - layers / 8) % 3 == 2;
}

QVector<TensorPlan> tensorPlan(const BenchModelShape &s)
{
    const int64_t embd = s.embedding;
    // Width of the key and value projections: the size of one head times the number of key/value
    // heads. An embedding of 2048 with 16 heads and 4 key/value heads gives 128 * 4 = 512.
    const int64_t kv = embd / s.heads * s.kvHeads;
    QVector<TensorPlan> plan{{"token_embd.weight", GGML_TYPE_Q4_K, embd, s.vocabulary},
                             {"output_norm.weight", GGML_TYPE_F32, embd, 1},
                             {"output.weight", GGML_TYPE_Q6_K, embd, s.vocabulary}};
    for (int layer = 0; layer < s.layers; ++layer) {
        const QByteArray p = "blk." + QByteArray::number(layer) + '.';
        const ggml_type wide = usesMoreBits(layer, s.layers) ? GGML_TYPE_Q6_K : GGML_TYPE_Q4_K;
        plan.append({p + "attn_norm.weight", GGML_TYPE_F32, embd, 1});
        plan.append({p + "attn_q.weight", GGML_TYPE_Q4_K, embd, embd});
        plan.append({p + "attn_k.weight", GGML_TYPE_Q4_K, embd, kv});
        plan.append({p + "attn_v.weight", wide, embd, kv});
        plan.append({p + "attn_output.weight", GGML_TYPE_Q4_K, embd, embd});
        plan.append({p + "ffn_norm.weight", GGML_TYPE_F32, embd, 1});
        plan.append({p + "ffn_gate.weight", GGML_TYPE_Q4_K, embd, s.feedForward});
        plan.append({p + "ffn_up.weight", GGML_TYPE_Q4_K, embd, s.feedForward});
        // The dimensions are swapped against ffn_gate and ffn_up, because this tensor maps back
        // from the feed-forward width to the embedding.
        plan.append({p + "ffn_down.weight", wide, s.feedForward, embd});
    }
    return plan;
}

// splitmix64: fast, and good enough for weights whose values do not matter.
uint64_t nextRandom(uint64_t &state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Fills `rows` rows starting at `out`, which stands for firstRow and not for row 0 of the tensor.
void fillRows(const TensorPlan &t, int64_t firstRow, int64_t rows, float *out)
{
    for (int64_t r = 0; r < rows; ++r) {
        const int64_t row = firstRow + r;
        float *dst = out + r * t.ne0;
        // A zero row gives its token a logit of exactly 0, below the largest of many random ones.
        // An end token is thus unlikely to be sampled, and generation seldom stops early.
        if (t.name == "output.weight" && row < kSpecialTokens) {
            std::fill(dst, dst + t.ne0, 0.0f);
            continue;
        }
        // The seed depends only on the tensor name and the row number, so the weights do not
        // change with the number of threads or the way rows are shared out.
        uint64_t state = qHash(t.name) * 1000003ull + uint64_t(row);
        // The shift keeps 24 random bits, which a float holds exactly. Dividing by 2^24 gives [0,
        // 1), and the rest maps that to [-1, 1) before scaling: 2^23 becomes 0.5 and then 0.
        for (int64_t i = 0; i < t.ne0; ++i)
            dst[i] = (float(nextRandom(state) >> 40) / float(1 << 24) * 2.0f - 1.0f) * kWeightScale;
    }
}

bool writeTensorData(const TensorPlan &t, QFile &file, QString *error)
{
    // Writes ne0 values only, which is the whole tensor because the plan uses F32 just for
    // vectors.
    if (t.type == GGML_TYPE_F32) {
        std::vector<float> ones(size_t(t.ne0), 1.0f);
        return file.write(reinterpret_cast<const char *>(ones.data()), qint64(ones.size() * sizeof(float))) ==
               qint64(ones.size() * sizeof(float));
    }
    const size_t rowBytes = ggml_row_size(t.type, t.ne0);
    const int threads = std::max(1, QThread::idealThreadCount());
    // Bounds the memory used: with rows of 2048 floats the source buffer takes 16 MiB, whatever
    // the tensor's size.
    const int64_t slabRows = 2048;
    std::vector<float> src(size_t(slabRows * t.ne0));
    std::vector<char> dst(size_t(slabRows) * rowBytes);
    for (int64_t first = 0; first < t.ne1; first += slabRows) {
        const int64_t rows = std::min(slabRows, t.ne1 - first);
        // Rounded up so that no row is left over. For 2048 rows and 12 threads it is 171: eleven
        // workers take 171 rows and the last takes 167. With fewer rows than threads the loop
        // stops once nothing remains.
        const int64_t perThread = (rows + threads - 1) / threads;
        std::vector<std::thread> workers;
        for (int w = 0; w < threads; ++w) {
            const int64_t begin = w * perThread;
            const int64_t count = std::min(perThread, rows - begin);
            if (count <= 0)
                break;
            // begin and count are copied because they end with the iteration; the rest can be held
            // by reference since the workers are joined before the slab ends. Their row ranges do
            // not overlap, so no lock is needed.
            workers.emplace_back([&, begin, count] {
                fillRows(t, first + begin, count, src.data() + begin * t.ne0);
                // This call takes the start of both buffers plus an offset in elements, which must
                // fall on a row boundary, whereas fillRows() gets a pointer already moved.
                ggml_quantize_chunk(t.type, src.data(), dst.data(), begin * t.ne0, count, t.ne0, nullptr);
            });
        }
        for (std::thread &w : workers)
            w.join();
        const qint64 bytes = qint64(size_t(rows) * rowBytes);
        if (file.write(dst.data(), bytes) != bytes) {
            if (error)
                *error = QStringLiteral("cannot write %1").arg(file.fileName());
            return false;
        }
    }
    return true;
}

} // namespace

bool writeRandomQ4KMModel(const BenchModelShape &shape, const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QVector<TensorPlan> plan = tensorPlan(shape);
    // The last value, no_alloc, makes the context hold tensor descriptions only, so its size is
    // the overhead per tensor plus some slack. The weights never live in it.
    ggml_init_params params{plan.size() * ggml_tensor_overhead() + 1024, nullptr, true};
    std::unique_ptr<ggml_context, GgmlContextDeleter> ctx(ggml_init(params));
    std::unique_ptr<gguf_context, GgufContextDeleter> gguf(gguf_init_empty());
    if (!ctx || !gguf)
        return fail(QStringLiteral("ggml could not set up the model description"));
    gguf_context *g = gguf.get();

    gguf_set_val_str(g, "general.architecture", "llama");
    gguf_set_val_str(g, "general.name", "tessaro-bench-1.8b-shape");
    gguf_set_val_u32(g, "general.file_type", 15); // LLAMA_FTYPE_MOSTLY_Q4_K_M
    gguf_set_val_u32(g, "llama.context_length", uint32_t(shape.contextLength));
    gguf_set_val_u32(g, "llama.embedding_length", uint32_t(shape.embedding));
    gguf_set_val_u32(g, "llama.block_count", uint32_t(shape.layers));
    gguf_set_val_u32(g, "llama.feed_forward_length", uint32_t(shape.feedForward));
    gguf_set_val_u32(g, "llama.attention.head_count", uint32_t(shape.heads));
    gguf_set_val_u32(g, "llama.attention.head_count_kv", uint32_t(shape.kvHeads));
    gguf_set_val_u32(g, "llama.rope.dimension_count", uint32_t(shape.embedding / shape.heads));
    gguf_set_val_f32(g, "llama.rope.freq_base", 10000.0f);
    gguf_set_val_f32(g, "llama.attention.layer_norm_rms_epsilon", 1e-5f);
    gguf_set_val_u32(g, "llama.vocab_size", uint32_t(shape.vocabulary));

    // The position in this list is the token id, so the order must agree with the bos, eos and
    // unknown ids set below. `kinds` runs parallel to it with llama.cpp's token types: 1 normal, 2
    // unknown, 3 control, 6 byte.
    std::vector<QByteArray> texts{"<unk>", "<s>", "</s>", "<|im_start|>", "<|im_end|>"};
    std::vector<int32_t> kinds{2, 3, 3, 3, 3};
    // Byte b gets id b + 5: the letter a, 0x61, is "<0x61>" with id 102. Text without a token of
    // its own falls back to these.
    for (int b = 0; b < 256; ++b) {
        texts.push_back(QByteArray("<0x") + QByteArray::number(b, 16).toUpper().rightJustified(2, '0') + '>');
        kinds.push_back(6);
    }
    for (const QByteArray &character : instructionCharacters()) {
        texts.push_back(character);
        kinds.push_back(1);
    }
    // Fills the list up to the row count of the embedding tensors. The tokenizer merges pairs step
    // by step and no beginning such as "w0" is a token, so ordinary text does not turn into these.
    while (int(texts.size()) < shape.vocabulary) {
        texts.push_back("w" + QByteArray::number(qulonglong(texts.size())).rightJustified(6, '0'));
        kinds.push_back(1);
    }
    // The pointers refer into `texts`, which must not change until the array has been handed to
    // gguf.
    std::vector<const char *> textPtrs;
    for (const QByteArray &t : texts)
        textPtrs.push_back(t.constData());
    std::vector<float> scores(texts.size(), 0.0f);
    gguf_set_val_str(g, "tokenizer.ggml.model", "llama");
    gguf_set_arr_str(g, "tokenizer.ggml.tokens", textPtrs.data(), textPtrs.size());
    gguf_set_arr_data(g, "tokenizer.ggml.scores", GGUF_TYPE_FLOAT32, scores.data(), scores.size());
    gguf_set_arr_data(g, "tokenizer.ggml.token_type", GGUF_TYPE_INT32, kinds.data(), kinds.size());
    gguf_set_val_u32(g, "tokenizer.ggml.bos_token_id", 1);
    gguf_set_val_u32(g, "tokenizer.ggml.eos_token_id", 4);
    gguf_set_val_u32(g, "tokenizer.ggml.unknown_token_id", 0);
    // With nothing added at either end or in front, token counts depend on the text alone;
    // promptOfTokens() in the benchmark builds on that.
    gguf_set_val_bool(g, "tokenizer.ggml.add_bos_token", false);
    gguf_set_val_bool(g, "tokenizer.ggml.add_eos_token", false);
    gguf_set_val_bool(g, "tokenizer.ggml.add_space_prefix", false);
    gguf_set_val_str(g, "tokenizer.chat_template",
                     "{% for message in messages %}{{'<|im_start|>' + message['role'] + '\n' + message['content'] + "
                     "'<|im_end|>' + '\n'}}{% endfor %}{% if add_generation_prompt %}{{ '<|im_start|>assistant\n' "
                     "}}{% endif %}");

    for (const TensorPlan &t : plan) {
        ggml_tensor *tensor = t.ne1 == 1 ? ggml_new_tensor_1d(ctx.get(), t.type, t.ne0)
                                         : ggml_new_tensor_2d(ctx.get(), t.type, t.ne0, t.ne1);
        if (!tensor)
            return fail(QStringLiteral("ggml could not describe %1").arg(QString::fromLatin1(t.name)));
        ggml_set_name(tensor, t.name.constData());
        // gguf assigns data offsets in the order of these calls, so the writing loop below has to
        // follow the same plan order.
        gguf_add_tensor(g, tensor);
    }

    const QString partial = path + QStringLiteral(".partial");
    std::vector<char> meta(gguf_get_meta_size(g));
    gguf_get_meta_data(g, meta.data());
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(meta.data(), qint64(meta.size())) != qint64(meta.size()))
        return fail(QStringLiteral("cannot write %1").arg(partial));
    const size_t alignment = GGUF_DEFAULT_ALIGNMENT;
    for (const TensorPlan &t : plan) {
        if (!writeTensorData(t, file, error))
            return false;
        // Each tensor starts at a multiple of the alignment, counted from the end of the header.
        // With 32, a position of 100 needs 28 bytes; the outer remainder turns a full 32 into 0
        // when it is already aligned.
        const qint64 padding = qint64((alignment - size_t(file.pos() - qint64(meta.size())) % alignment) % alignment);
        if (padding > 0 && file.write(QByteArray(int(padding), '\0')) != padding)
            return fail(QStringLiteral("cannot write %1").arg(partial));
    }
    file.close();
    // QFile::rename() does not overwrite, so an older file has to go first. The file is closed
    // before that, so that buffered data is written out.
    QFile::remove(path);
    if (!QFile::rename(partial, path))
        return fail(QStringLiteral("cannot move %1 into place").arg(partial));
    return true;
}

} // namespace tessaro::bench
