/*
 * Turns a model description into a GGUF file through ggml's own API, and supplies the vocabulary
 * and chat template that descriptions can share. writeGgufModel() derives the list of tensor
 * shapes first, because the memory for all tensors is reserved in one go. It then sets the header
 * keys, creates and fills each tensor, and saves the file last, while the ggml context that holds
 * the tensor data is still alive.
 */
#include "gguf_model_writer.h"

#include <ggml.h>
#include <gguf.h>

#include <QFile>

#include <memory>
#include <vector>

namespace tessaro::test {

namespace {

struct GgmlContextDeleter {
    void operator()(ggml_context *ctx) const { ggml_free(ctx); }
};
struct GgufContextDeleter {
    void operator()(gguf_context *ctx) const { gguf_free(ctx); }
};

struct TensorShape {
    QByteArray name;
    int64_t ne0;
    int64_t ne1;  // 1 for vectors
};

// Lists the tensors of the llama layout, three global ones plus nine per layer. Key and value
// projections shrink with kvHeads: embedding 32 and 2 heads give 16 per head, so kvHeads 2 makes
// them 32 wide and kvHeads 1 makes them 16.
QVector<TensorShape> llamaTensorShapes(const GgufModelDescription &model)
{
    const int64_t vocab = model.tokens.size();
    const int64_t embd = model.embedding;
    const int64_t headDim = embd / model.heads;
    const int64_t embdKv = headDim * model.kvHeads;
    QVector<TensorShape> shapes{{"token_embd.weight", embd, vocab},
                                {"output_norm.weight", embd, 1},
                                {"output.weight", embd, vocab}};
    // The loop follows layers, not declaredLayers, so a false block count in the header leaves the
    // tensors written unchanged.
    for (int layer = 0; layer < model.layers; ++layer) {
        const QByteArray p = "blk." + QByteArray::number(layer) + '.';
        shapes.append({p + "attn_norm.weight", embd, 1});
        shapes.append({p + "attn_q.weight", embd, embd});
        shapes.append({p + "attn_k.weight", embd, embdKv});
        shapes.append({p + "attn_v.weight", embd, embdKv});
        shapes.append({p + "attn_output.weight", embd, embd});
        shapes.append({p + "ffn_norm.weight", embd, 1});
        shapes.append({p + "ffn_gate.weight", embd, model.feedForward});
        shapes.append({p + "ffn_up.weight", embd, model.feedForward});
        shapes.append({p + "ffn_down.weight", model.feedForward, embd});
    }
    return shapes;
}

}  // namespace

// A token's id is its position here, so this order must match the id constants: five specials take
// 0 to 4, and byte 0x0A becomes "<0x0A>" at id 15.
QVector<GgufToken> byteVocabulary()
{
    QVector<GgufToken> tokens{{"<unk>", 0.0f, TokenKind::Unknown},
                              {"<s>", 0.0f, TokenKind::Control},
                              {"</s>", 0.0f, TokenKind::Control},
                              {"<|im_start|>", 0.0f, TokenKind::Control},
                              {"<|im_end|>", 0.0f, TokenKind::Control}};
    for (int b = 0; b < 256; ++b)
        tokens.append({QByteArray("<0x") + QByteArray::number(b, 16).toUpper().rightJustified(2, '0') + '>',
                       0.0f, TokenKind::Byte});
    return tokens;
}

QString chatMlTemplate()
{
    return QStringLiteral(
        "{% for message in messages %}{{'<|im_start|>' + message['role'] + '\n' + message['content'] + "
        "'<|im_end|>' + '\n'}}{% endfor %}{% if add_generation_prompt %}{{ '<|im_start|>assistant\n' }}{% endif %}");
}

bool writeGgufModel(const GgufModelDescription &model, const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // heads is tested before the modulo, which would divide by zero at 0. Embedding 32 with 3
    // heads is refused, as 2 would be left over.
    if (model.tokens.isEmpty() || model.heads <= 0 || model.embedding % model.heads != 0)
        return fail(QStringLiteral("inconsistent model shape"));

    const QVector<TensorShape> shapes = llamaTensorShapes(model);
    // Each tensor counts its floats plus a margin of 64 bytes: 261 tokens at embedding 32 take
    // 33408 + 64 bytes.
    size_t dataBytes = 0;
    for (const TensorShape &s : shapes)
        dataBytes += size_t(s.ne0 * s.ne1) * sizeof(float) + 64;
    // With no_alloc false, ggml places the tensor data inside this context, so the size must cover
    // data and per-tensor overhead together.
    ggml_init_params params{dataBytes + shapes.size() * ggml_tensor_overhead() + 1024, nullptr, false};
    std::unique_ptr<ggml_context, GgmlContextDeleter> ctx(ggml_init(params));
    // Declared after ctx, so it is freed first; its tensor entries point to data that ctx owns.
    std::unique_ptr<gguf_context, GgufContextDeleter> gguf(gguf_init_empty());
    if (!ctx || !gguf)
        return fail(QStringLiteral("ggml could not allocate the model"));

    gguf_context *g = gguf.get();
    gguf_set_val_str(g, "general.architecture", "llama");
    gguf_set_val_str(g, "general.name", model.name.toUtf8().constData());
    gguf_set_val_u32(g, "general.file_type", 0);  // all F32
    gguf_set_val_u32(g, "llama.context_length", uint32_t(model.contextLength));
    gguf_set_val_u32(g, "llama.embedding_length", uint32_t(model.embedding));
    gguf_set_val_u32(g, "llama.block_count",
                     uint32_t(model.declaredLayers >= 0 ? model.declaredLayers : model.layers));
    gguf_set_val_u32(g, "llama.feed_forward_length", uint32_t(model.feedForward));
    gguf_set_val_u32(g, "llama.attention.head_count", uint32_t(model.heads));
    gguf_set_val_u32(g, "llama.attention.head_count_kv", uint32_t(model.kvHeads));
    gguf_set_val_u32(g, "llama.rope.dimension_count", uint32_t(model.embedding / model.heads));
    gguf_set_val_f32(g, "llama.attention.layer_norm_rms_epsilon", 1e-5f);
    gguf_set_val_u32(g, "llama.vocab_size", uint32_t(model.tokens.size()));

    gguf_set_val_str(g, "tokenizer.ggml.model", "llama");
    std::vector<QByteArray> texts;
    std::vector<const char *> textPtrs;
    std::vector<float> scores;
    std::vector<int32_t> kinds;
    for (const GgufToken &t : model.tokens) {
        texts.push_back(t.text);
        scores.push_back(t.score);
        kinds.push_back(int32_t(t.kind));
    }
    // Pointers are taken only once texts is complete, and texts must live until gguf_set_arr_str
    // has read them.
    for (const QByteArray &t : texts)
        textPtrs.push_back(t.constData());
    gguf_set_arr_str(g, "tokenizer.ggml.tokens", textPtrs.data(), textPtrs.size());
    gguf_set_arr_data(g, "tokenizer.ggml.scores", GGUF_TYPE_FLOAT32, scores.data(), scores.size());
    gguf_set_arr_data(g, "tokenizer.ggml.token_type", GGUF_TYPE_INT32, kinds.data(), kinds.size());
    // A negative id leaves its key out, as the cast would turn -1 into 4294967295.
    if (model.bosId >= 0)
        gguf_set_val_u32(g, "tokenizer.ggml.bos_token_id", uint32_t(model.bosId));
    if (model.eosId >= 0)
        gguf_set_val_u32(g, "tokenizer.ggml.eos_token_id", uint32_t(model.eosId));
    if (model.unknownId >= 0)
        gguf_set_val_u32(g, "tokenizer.ggml.unknown_token_id", uint32_t(model.unknownId));
    gguf_set_val_bool(g, "tokenizer.ggml.add_bos_token", model.addBos);
    gguf_set_val_bool(g, "tokenizer.ggml.add_eos_token", false);
    gguf_set_val_bool(g, "tokenizer.ggml.add_space_prefix", model.addSpacePrefix);
    if (!model.chatTemplate.isEmpty())
        gguf_set_val_str(g, "tokenizer.chat_template", model.chatTemplate.toUtf8().constData());

    for (const TensorShape &s : shapes) {
        ggml_tensor *t = s.ne1 == 1 ? ggml_new_tensor_1d(ctx.get(), GGML_TYPE_F32, s.ne0)
                                    : ggml_new_tensor_2d(ctx.get(), GGML_TYPE_F32, s.ne0, s.ne1);
        if (!t)
            return fail(QStringLiteral("ggml could not allocate %1").arg(QString::fromLatin1(s.name)));
        ggml_set_name(t, s.name.constData());
        auto *data = static_cast<float *>(t->data);
        // ggml hands out uninitialised memory, so each tensor is cleared before anything else is
        // set.
        std::fill(data, data + s.ne0 * s.ne1, 0.0f);
        // Norm weights default to one so that an unfilled model is still well defined.
        if (s.name.endsWith("norm.weight"))
            std::fill(data, data + s.ne0, 1.0f);
        // fill runs last and can overwrite the defaults; a norm tensor reaches it holding ones,
        // not zeros.
        if (model.fill)
            model.fill(s.name, data, s.ne0, s.ne1);
        gguf_add_tensor(g, t);
    }

    const QByteArray nativePath = QFile::encodeName(path);
    // false asks for the tensor data too, not just the metadata.
    if (!gguf_write_to_file(g, nativePath.constData(), false))
        return fail(QStringLiteral("gguf could not write %1").arg(path));
    return true;
}

}  // namespace tessaro::test
