/*
 * Turns a list of translation requests into prompts, has the runtime decode them together, and
 * puts each answer back at its request's place. Requests with blank text get an error at once and
 * never reach the runtime, so prompts and requests are numbered differently and an index table
 * links the two. The engine's claim, taken before construction, is given back by the destructor. A
 * separate function derives a model's identity from its size and edge bytes.
 */
#include "local_block_translator.h"

#include "llama_runtime.h"
#include "prompt_builder.h"
#include "regular_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

#include <algorithm>

namespace tessaro {

// The parallelism is read through m_runtime, since the parameter has been moved from by then; this
// relies on m_runtime being declared first. A runtime that reports no parallel sequences still
// counts as 1.
LocalBlockTranslator::LocalBlockTranslator(std::shared_ptr<LlamaRuntime> runtime, std::shared_ptr<EngineClaim> claim,
                                           QString modelIdentity)
    : m_runtime(std::move(runtime))
    , m_claim(std::move(claim))
    , m_modelIdentity(std::move(modelIdentity))
    , m_parallelism(std::max(1, m_runtime->parallelSequences()))
{
}

LocalBlockTranslator::~LocalBlockTranslator()
{
    // Cleared before busy, so whoever sees the engine free also sees that no translator is held.
    m_claim->translatorHeld = false;
    m_claim->busy = false;
}

QString LocalBlockTranslator::promptFor(const TranslateRequest &request, int *instructionLength)
{
    const QString text = request.text.trimmed();
    if (text.isEmpty())
        return QString();
    const int source = request.sourceLanguage == 0 ? detectLanguage(text) : request.sourceLanguage;
    return buildTranslatePrompt(text, source, request.targetLanguage, request.style, request.glossary,
                                instructionLength);
}

int LocalBlockTranslator::promptTokens(const TranslateRequest &request)
{
    const QString prompt = promptFor(request);
    // -1 marks a request without text, which has no prompt to count.
    return prompt.isEmpty() ? -1 : m_runtime->countPromptTokens(prompt);
}

int LocalBlockTranslator::contextTokens() const
{
    return LlamaRuntime::kContextSize;
}

int LocalBlockTranslator::answerLimit() const
{
    return LlamaRuntime::kMaxGeneratedTokens;
}

int LocalBlockTranslator::parallelism() const
{
    return m_parallelism;
}

void LocalBlockTranslator::setParallelism(int count)
{
    // The inner max keeps the upper bound at 1 or more, as std::clamp needs. With 4 sequences in
    // the runtime, 9 becomes 4 and 0 becomes 1.
    m_parallelism = std::clamp(count, 1, std::max(1, m_runtime->parallelSequences()));
}

QString LocalBlockTranslator::modelIdentity() const
{
    return m_modelIdentity;
}

QList<BlockAnswer> LocalBlockTranslator::translate(const QList<TranslateRequest> &requests,
                                                   const std::atomic<bool> *stop, const TokenCallback &onTokens,
                                                   const AnswerCallback &onAnswer)
{
    QList<BlockAnswer> answers(requests.size());
    std::vector<ParallelPrompt> prompts;
    std::vector<int> answerOf; // the request each prompt answers
    for (int i = 0; i < requests.size(); ++i) {
        ParallelPrompt prompt;
        prompt.prompt = promptFor(requests[i], &prompt.instructionLength);
        if (prompt.prompt.isEmpty()) {
            // The engine's own text for it.
            answers[i].error = QCoreApplication::translate("tessaro::HyMtEngine", "No text to translate");
            // Blank requests are reported here, before any decoding starts.
            if (onAnswer)
                onAnswer(i, answers[i]);
            continue;
        }
        prompts.push_back(prompt);
        // For the requests A, blank, C this holds {0, 2}: the answer to prompt 1 belongs to
        // request 2.
        answerOf.push_back(i);
    }
    if (prompts.empty())
        return answers;
    ParallelControl control;
    control.stop = stop;
    control.maxSequences = m_parallelism;
    if (onTokens)
        control.onStep = [&onTokens](int tokens) { onTokens(tokens); };
    // An empty error text is the sole sign of success; the text is passed on even beside an error.
    auto blockAnswer = [](const ParallelAnswer &parallel) {
        BlockAnswer answer;
        answer.ok = parallel.error.isEmpty();
        answer.text = parallel.text;
        answer.error = parallel.error;
        answer.reachedLimit = parallel.cutOff;
        answer.generatedTokens = parallel.generatedTokens;
        return answer;
    };
    if (onAnswer) {
        // Refers to locals of this call, so it may run only while generateParallel does.
        control.onAnswer = [&](size_t p, const ParallelAnswer &parallel) {
            const int request = answerOf[p];
            answers[request] = blockAnswer(parallel);
            onAnswer(request, answers[request]);
        };
    }
    const std::vector<ParallelAnswer> parallel = m_runtime->generateParallel(prompts, control);
    // Without onAnswer this is the only place the decoded answers are stored; with it, the same
    // slots are written once more.
    for (size_t p = 0; p < parallel.size(); ++p)
        answers[answerOf[p]] = blockAnswer(parallel[p]);
    return answers;
}

QString modelContentIdentity(const QString &path)
{
    constexpr qint64 kEdge = 1024 * 1024;
    QFile file;
    if (!openRegularFile(file, path))
        return QString();
    const qint64 size = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QByteArray head = file.read(kEdge);
    // A file under 1 MiB must arrive whole, a larger one with its full first MiB; a short read
    // gives no identity rather than a wrong one.
    if (head.size() != std::min(size, kEdge))
        return QString();
    hash.addData(head);
    if (size > kEdge) {
        // Starts after the head, so no byte is hashed twice: 1.5 MiB gives a tail from 1 MiB on, 5
        // MiB one from 4 MiB on.
        const qint64 tailAt = std::max(kEdge, size - kEdge);
        if (!file.seek(tailAt))
            return QString();
        const QByteArray tail = file.read(size - tailAt);
        if (tail.size() != size - tailAt)
            return QString();
        hash.addData(tail);
    }
    return QStringLiteral("gguf-%1-%2").arg(size).arg(QString::fromLatin1(hash.result().toHex()));
}

} // namespace tessaro
