/*
 * Writes tiny GGUF models whose answers are known beforehand, for tests of an inference engine.
 * Most are successor models: a map from token to next token is turned into embedding and output
 * weights, so that greedy generation walks the map from the line feed that ends the prompt. A
 * further model has random but repeatable weights, so its answer depends on the prompt.
 * EngineFixtureModels::writeAll() creates the whole set, damaged files included, and must run
 * before slowEndless(), which needs the folder it stores.
 */
#include "engine_fixture_models.h"

#include "gguf_model_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sched.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace tessaro::test {

namespace {

// Also the largest number of tokens that can have a successor, as each of them takes one slot of
// the embedding.
constexpr int kEmbedding = 128;
// After the final RMS norm a one-hot embedding has the value sqrt(kEmbedding) (about 11.3) in its
// slot, so the successor's logit is about 45 against 0 for every other token.
constexpr float kSuccessorWeight = 4.0f;

// A token whose successor is fixed, by vocabulary id.
using SuccessorMap = std::map<int, int>;

// For "ab" the map is line feed to a, a to b, b to `endId`. A token has only one successor, so the
// answer must not repeat a byte or contain a line feed: in "aba" the last step overwrites a to b
// with a to end, and the model would stop after "a". An empty answer leads straight to the end
// token.
SuccessorMap chainSuccessors(const QByteArray &answer, int endId)
{
    // Generation starts from the line feed that ends the assistant prefix (and the fallback prompt).
    SuccessorMap next;
    int previous = byteTokenId('\n');
    for (const char c : answer) {
        const int id = byteTokenId(static_cast<unsigned char>(c));
        next[previous] = id;
        previous = id;
    }
    next[previous] = endId;
    return next;
}

// `layers` and `feedForward` only add work per token: their weights are zero, so each layer passes
// the embedding through unchanged and the successors stay as they are.
bool writeSuccessorModel(const SuccessorMap &next, const QString &chatTemplate, const QString &path, QString *error,
                         int layers = 1, int feedForward = 64)
{
    GgufModelDescription model;
    model.embedding = kEmbedding;
    model.heads = 2;
    model.kvHeads = 2;
    model.layers = layers;
    model.feedForward = feedForward;
    model.tokens = byteVocabulary();
    model.bosId = kBosId;
    model.eosId = kImEndId;
    model.unknownId = kUnkId;
    model.chatTemplate = chatTemplate;
    // Each token with a successor gets its own embedding slot.
    std::map<int, int> slotOf;
    // Slots are handed out in order of token id: the map's size before each insertion is the next
    // free slot.
    for (const auto &entry : next)
        slotOf.emplace(entry.first, int(slotOf.size()));
    if (int(slotOf.size()) > kEmbedding) {
        if (error)
            *error = QStringLiteral("too many chain tokens for the embedding");
        return false;
    }
    // Both tensors have one row of ne0 values per token. A token's embedding row has a 1 in its
    // slot, and the output row of its successor has the weight in that same column, so the product
    // is large only for the successor. Two tokens may share a successor, as in
    // endlessSuccessors(), since they use different columns of its row.
    model.fill = [next, slotOf](const QByteArray &name, float *data, int64_t ne0, int64_t /*ne1*/) {
        if (name == "token_embd.weight") {
            for (const auto &entry : slotOf)
                data[entry.first * ne0 + entry.second] = 1.0f;
        } else if (name == "output.weight") {
            for (const auto &entry : next)
                data[entry.second * ne0 + slotOf.at(entry.first)] = kSuccessorWeight;
        }
    };
    return writeGgufModel(model, path, error);
}

// The letter a follows itself and the end token is never reached, so generation goes on until
// something else stops it.
SuccessorMap endlessSuccessors()
{
    return {{byteTokenId('\n'), byteTokenId('a')}, {byteTokenId('a'), byteTokenId('a')}};
}

// Uniform in [-scale, scale] from a generator seeded by the tensor's name, so that every tensor
// gets the same numbers whatever order the writer fills them in.
void fillRandom(const QByteArray &name, float *data, int64_t count, float scale)
{
    uint32_t seed = 2166136261u; // FNV-1a
    for (const char c : name)
        seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
    // The output of mt19937 is fixed by the C++ standard, while that of the library's
    // distributions is not, so the scaling is done by hand.
    std::mt19937 generator(seed);
    for (int64_t i = 0; i < count; ++i)
        data[i] = scale * (float(generator() >> 8) / float(1 << 23) - 1.0f);
}

// See EngineFixtureModels::promptDependent.
bool writePromptDependentModel(const QString &path, QString *error)
{
    QByteArray answerBytes = " ";
    for (char c = 'a'; c <= 'z'; ++c)
        answerBytes.append(c);
    GgufModelDescription model;
    model.embedding = 64;
    model.heads = 4;
    model.kvHeads = 4;
    model.feedForward = 128;
    model.tokens = byteVocabulary();
    model.bosId = kBosId;
    model.eosId = kImEndId;
    model.unknownId = kUnkId;
    model.chatTemplate = chatMlTemplate();
    model.fill = [answerBytes](const QByteArray &name, float *data, int64_t ne0, int64_t ne1) {
        // The norm tensors keep the values they arrive with; random factors there would distort
        // the scale of every activation.
        if (name.endsWith("norm.weight"))
            return;
        if (name == "output.weight") {
            // Only the answer's characters can win.
            std::vector<float> random(size_t(ne0 * ne1));
            // The full tensor is generated first and only 27 rows, the space and a to z, are
            // copied. A row's numbers therefore do not depend on which other characters are
            // allowed. The end token's row is not among them.
            fillRandom(name, random.data(), ne0 * ne1, 1.0f);
            for (const char c : answerBytes) {
                const int64_t row = byteTokenId(static_cast<unsigned char>(c));
                std::copy_n(random.data() + row * ne0, ne0, data + row * ne0);
            }
            return;
        }
        fillRandom(name, data, ne0 * ne1, name == "token_embd.weight" ? 1.0f : 0.3f);
    };
    return writeGgufModel(model, path, error);
}

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

// A file that cannot be opened gives an empty array, just like an empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The 94 characters from 0x21 to 0x7e, each once as chainSuccessors() requires. With the line feed
// that makes 95 slots, within the 128 available.
QString mediumModelAnswer()
{
    QByteArray printable;
    for (char c = 0x21; c <= 0x7e; ++c)
        printable.append(c);
    return QString::fromLatin1(printable);
}

// Seven characters in 12 UTF-8 bytes, all different. With one token per byte, é, 世 and 界 arrive in
// pieces that the engine has to join before decoding. A new answer must keep its bytes distinct.
QString chainModelAnswer()
{
    return QStringLiteral("Hé, 世界!");
}

// Ends with the line feed from which the successor chains start.
QByteArray chatMlFormatted(const QByteArray &userContent)
{
    return "<|im_start|>user\n" + userContent + "<|im_end|>\n<|im_start|>assistant\n";
}

// XOR undoes itself, so applying the same key to the first 64 bytes again restores the model. The
// rest of the file is unchanged.
bool writeHeaderScrambledCopy(const QString &source, const QString &target, unsigned char key, QString *error)
{
    QByteArray bytes = readBytes(source);
    for (int i = 0; i < 64 && i < bytes.size(); ++i)
        bytes[i] = char(static_cast<unsigned char>(bytes[i]) ^ key);
    return writeBytes(target, bytes, error);
}

// Limits the calling thread, and on Linux the threads it starts later inherit the limit, so this
// has to run before the engine creates its workers. It is best effort: on failure the process
// keeps the processors it had.
void keepToTwoProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) <= 2)
        return;
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            allowed.push_back(cpu);
    }
    // Indexes the list of allowed processors, whose numbers may have gaps. The process id spreads
    // parallel test processes: with 8 allowed, process 1003 takes entries 3 and 4, and a start at
    // entry 7 wraps round to 0.
    const size_t first = size_t(QCoreApplication::applicationPid()) % allowed.size();
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(allowed[first], &two);
    CPU_SET(allowed[(first + 1) % allowed.size()], &two);
    sched_setaffinity(0, sizeof two, &two);
}

bool EngineFixtureModels::writeAll(const QString &folder, unsigned char scrambleKey, QString *error)
{
    keepToTwoProcessors();
    m_folder = folder;
    const QDir dir(folder);
    m_chain = dir.filePath(QStringLiteral("chain.gguf"));
    m_instantEnd = dir.filePath(QStringLiteral("instant-end.gguf"));
    m_chainNoTemplate = dir.filePath(QStringLiteral("chain-no-template.gguf"));
    m_medium = dir.filePath(QStringLiteral("medium.gguf"));
    m_endless = dir.filePath(QStringLiteral("endless.gguf"));
    m_endlessNoTemplate = dir.filePath(QStringLiteral("endless-no-template.gguf"));
    m_endlessUnknownTemplate = dir.filePath(QStringLiteral("endless-unknown-template.gguf"));
    m_truncated = dir.filePath(QStringLiteral("truncated.gguf"));
    m_wrongMagic = dir.filePath(QStringLiteral("wrong-magic.gguf"));
    m_zeroBytes = dir.filePath(QStringLiteral("zero-bytes.gguf"));
    m_scrambled = dir.filePath(QStringLiteral("scrambled.dat"));
    m_promptDependent = dir.filePath(QStringLiteral("prompt-dependent.gguf"));

    const SuccessorMap chain = chainSuccessors(chainModelAnswer().toUtf8(), kImEndId);
    const SuccessorMap medium = chainSuccessors(mediumModelAnswer().toLatin1(), kImEndId);
    const SuccessorMap instantEnd{{byteTokenId('\n'), kImEndId}};
    const SuccessorMap endless = endlessSuccessors();
    const QString chatMl = chatMlTemplate();
    // Stops at the first model that fails, with `error` set by its writer and the earlier files
    // left in the folder.
    if (!writeSuccessorModel(chain, chatMl, m_chain, error) ||
        !writeSuccessorModel(instantEnd, chatMl, m_instantEnd, error) ||
        !writeSuccessorModel(chain, QString(), m_chainNoTemplate, error) ||
        !writeSuccessorModel(medium, chatMl, m_medium, error) ||
        !writeSuccessorModel(endless, chatMl, m_endless, error) ||
        !writeSuccessorModel(endless, QString(), m_endlessNoTemplate, error) ||
        !writeSuccessorModel(endless, QStringLiteral("{{ unknown_dialect }}"), m_endlessUnknownTemplate, error) ||
        !writePromptDependentModel(m_promptDependent, error))
        return false;

    // The damaged files are made from the finished chain model, so it must be written first.
    const QByteArray whole = readBytes(m_chain);
    QByteArray foreign = whole;
    // Replaces the four magic bytes with as many others, so that nothing after them moves.
    foreign.replace(0, 4, "GGUX");
    return writeBytes(m_truncated, whole.left(whole.size() / 2), error) && writeBytes(m_wrongMagic, foreign, error) &&
           writeBytes(m_zeroBytes, QByteArray(), error) &&
           writeHeaderScrambledCopy(m_chain, m_scrambled, scrambleKey, error);
}

QString EngineFixtureModels::slowEndless(QString *error)
{
    if (!m_slowEndless.isEmpty())
        return m_slowEndless;
    // About 6 million multiply-adds a token instead of a few thousand: its 1024-token answer takes
    // seconds rather than the fraction of a second that a stop test cannot act within.
    const QString path = QDir(m_folder).filePath(QStringLiteral("slow-endless.gguf"));
    // An empty folder means that writeAll() has not run; the result is then an empty path and
    // `error` stays untouched.
    if (m_folder.isEmpty() || !writeSuccessorModel(endlessSuccessors(), chatMlTemplate(), path, error, 4, 4096))
        return QString();
    // Remembered only after success, so a failed attempt is tried again on the next call, while
    // later calls reuse the file.
    m_slowEndless = path;
    return m_slowEndless;
}

} // namespace tessaro::test
