// LlamaRuntime's parallel path: many prompts as parallel sequences of the one context, one decode
// step for all of them at a time (continuous batching).
#include "llama_runtime_state.h"

#include <algorithm>
#include <deque>

namespace tessaro {

namespace {

// One prompt as the run sees it.
struct Request {
    std::vector<llama_token> tokens; // the formatted prompt's
    size_t instruction = 0;          // leading tokens that are its instruction
    int answerLimit = LlamaRuntime::kMaxGeneratedTokens;
    bool done = false;
};

// One parallel sequence of the context and the request it answers.
struct Slot {
    llama_seq_id sequence = 0;
    int request = -1; // -1: free
    llama_sampler_ptr sampler;
    std::vector<llama_token> pending; // decoded in the next step
    llama_pos position = 0;           // where pending[0] goes
    int generated = 0;
    QByteArray answer;
    uint64_t startedAt = 0;
    int outputIndex = -1; // the batch entry whose logits give its next token
};

// A llama_batch of our own size, freed with it.
class Batch {
public:
    explicit Batch(int capacity)
        : m_batch(llama_batch_init(capacity, 0, 1))
    {
    }
    ~Batch() { llama_batch_free(m_batch); }
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    void clear() { m_batch.n_tokens = 0; }
    // Returns the entry's index.
    int add(llama_token token, llama_pos position, llama_seq_id sequence, bool output)
    {
        const int i = m_batch.n_tokens++;
        m_batch.token[i] = token;
        m_batch.pos[i] = position;
        m_batch.n_seq_id[i] = 1;
        m_batch.seq_id[i][0] = sequence;
        m_batch.logits[i] = output ? 1 : 0;
        return i;
    }
    int size() const { return m_batch.n_tokens; }
    llama_batch get() const { return m_batch; }

private:
    llama_batch m_batch;
};

} // namespace

std::vector<ParallelAnswer> LlamaRuntime::generateParallel(const std::vector<ParallelPrompt> &prompts,
                                                           const ParallelControl &control)
{
    std::vector<ParallelAnswer> answers(prompts.size());
    std::lock_guard<std::mutex> lock(m_mutex);
    State &s = *m_state;
    auto failRequest = [&answers](size_t i, const char *message) {
        answers[i] = ParallelAnswer();
        answers[i].error = runtimeText(message);
    };
    if (!s.model || !s.context || !s.vocab || s.parallelSequences < 1) {
        for (size_t i = 0; i < prompts.size(); ++i)
            failRequest(i, QT_TRANSLATE_NOOP("LlamaRuntime", "Model not loaded"));
        return answers;
    }
    struct CallEnd {
        State &state;
        ~CallEnd() { state.stop = nullptr; }
    } callEnd{s};
    s.stop = control.stop;
    startStoppableCall();
    llama_memory_t memory = llama_get_memory(s.context.get());

    // Every prompt tokenised up front; one that cannot be, or that leaves no room for a token of
    // its answer, is answered at once, as `generate` would answer it.
    std::vector<Request> requests(prompts.size());
    std::deque<int> waiting;
    for (size_t i = 0; i < prompts.size(); ++i) {
        Request &r = requests[i];
        const FormattedPrompt formatted = s.format(prompts[i].prompt);
        if (!s.tokenize(formatted.text, &r.tokens) || r.tokens.empty()) {
            failRequest(i, QT_TRANSLATE_NOOP("LlamaRuntime", "Tokenization failed"));
            r.done = true;
            if (control.onAnswer)
                control.onAnswer(i, answers[i]);
            continue;
        }
        if (int(r.tokens.size()) >= kContextSize) {
            failRequest(i, QT_TRANSLATE_NOOP("LlamaRuntime",
                                              "Context length insufficient; please shorten the source text"));
            answers[i].cutOff = true;
            r.done = true;
            if (control.onAnswer)
                control.onAnswer(i, answers[i]);
            continue;
        }
        r.instruction = s.instructionTokens(formatted, prompts[i].prompt, prompts[i].instructionLength, r.tokens);
        r.answerLimit = answerLimitOf(prompts[i].answerLimit);
        waiting.push_back(int(i));
    }
    if (waiting.empty())
        return answers;

    // The working sequence's last request gives its room to the parallel ones; when the parallel
    // sequence is sequence 0 itself, nothing else may stay.
    if (s.firstParallelSequence == 0)
        s.memory.forgetAll();
    else
        s.memory.forgetWorking();

    const int placeCount =
        control.maxSequences > 0 ? std::min(control.maxSequences, s.parallelSequences) : s.parallelSequences;
    std::vector<Slot> places(static_cast<size_t>(placeCount));
    for (size_t i = 0; i < places.size(); ++i) {
        places[i].sequence = s.firstParallelSequence + llama_seq_id(i);
        places[i].sampler.reset(s.newSampler());
        if (!places[i].sampler) {
            for (const int r : waiting)
                failRequest(size_t(r), QT_TRANSLATE_NOOP("LlamaRuntime", "Inference decoding failed"));
            return answers;
        }
    }
    const int batchCapacity = int(llama_n_batch(s.context.get()));
    Batch batch(batchCapacity);
    uint64_t starts = 0;
    bool admissionsHeld = false; // after an eviction, until a sequence ends
    char piece[256];

    auto clearSlot = [&](Slot &slot) {
        llama_memory_seq_rm(memory, slot.sequence, -1, -1);
        slot.request = -1;
        slot.pending.clear();
        slot.answer.clear();
        slot.generated = 0;
        slot.outputIndex = -1;
    };
    auto finish = [&](Slot &slot, bool cutOff, bool contextFull) {
        ParallelAnswer &answer = answers[size_t(slot.request)];
        answer.text = QString::fromUtf8(slot.answer.left(completeUtf8Length(slot.answer))).trimmed();
        answer.generatedTokens = slot.generated;
        answer.cutOff = cutOff;
        if (answer.text.isEmpty())
            answer.error = runtimeText(
                contextFull ? QT_TRANSLATE_NOOP("LlamaRuntime", "Context length insufficient; please shorten the source text")
                            : QT_TRANSLATE_NOOP("LlamaRuntime", "Model produced no output"));
        requests[size_t(slot.request)].done = true;
        const size_t index = size_t(slot.request);
        clearSlot(slot);
        admissionsHeld = false;
        if (control.onAnswer)
            control.onAnswer(index, answer);
    };
    auto failAllUnfinished = [&](const char *message) {
        for (Slot &slot : places) {
            if (slot.request >= 0)
                clearSlot(slot);
        }
        for (size_t i = 0; i < requests.size(); ++i) {
            if (!requests[i].done)
                failRequest(i, message);
        }
        return answers;
    };
    // Decodes the instruction of `r` into sequence 0 and keeps it, as `prepare` does. 0 when it is
    // kept or could not be for want of room; otherwise the decode's failure.
    auto keepInstruction = [&](const Request &r) -> int32_t {
        // Without prefix reuse nothing is kept, and sequence 0 is no place of its own.
        if (!s.settings.reusePrefix || r.instruction == 0 || s.memory.holdsInstruction(r.tokens, r.instruction))
            return 0;
        std::vector<llama_token> instruction(r.tokens.begin(), r.tokens.begin() + std::ptrdiff_t(r.instruction));
        const size_t keep = s.memory.startFrom(instruction, instruction.size());
        if (keep < instruction.size()) {
            const int32_t result =
                s.decode(llama_batch_get_one(instruction.data() + keep, int32_t(instruction.size() - keep)));
            if (result == 1) {
                s.memory.forgetWorking();
                return 0;
            }
            if (result != 0)
                return result;
            s.memory.appended(instruction.data() + keep, int(instruction.size() - keep));
        }
        s.memory.keepInstruction(instruction, instruction.size());
        return 0;
    };
    // Gives `slot` the request `r`, its instruction taken from where it is kept.
    auto start = [&](Slot &slot, int r) {
        const Request &request = requests[size_t(r)];
        llama_seq_id kept = 0;
        const size_t shared = s.memory.longestKept(request.tokens, request.tokens.size() - 1, &kept);
        if (shared > 0)
            llama_memory_seq_cp(memory, kept, slot.sequence, 0, llama_pos(shared));
        slot.request = r;
        slot.pending.assign(request.tokens.begin() + std::ptrdiff_t(shared), request.tokens.end());
        slot.position = llama_pos(shared);
        slot.generated = 0;
        slot.answer.clear();
        slot.startedAt = ++starts;
        llama_sampler_reset(slot.sampler.get());
    };

    for (;;) {
        if (stopRequested(control.stop))
            return failAllUnfinished(QT_TRANSLATE_NOOP("LlamaRuntime", "Translation stopped"));

        // The free places take waiting prompts while the batch has room for them.
        int batchTokens = 0;
        for (const Slot &slot : places)
            batchTokens += int(slot.pending.size());
        for (Slot &slot : places) {
            if (slot.request >= 0 || waiting.empty() || admissionsHeld)
                continue;
            const Request &next = requests[size_t(waiting.front())];
            if (batchTokens + int(next.tokens.size() - next.instruction) > batchCapacity)
                break;
            const int32_t kept = keepInstruction(next);
            if (kept == 2 && stopRequested(control.stop)) {
                s.memory.forgetWorking();
                return failAllUnfinished(QT_TRANSLATE_NOOP("LlamaRuntime", "Translation stopped"));
            }
            if (kept != 0) {
                s.memory.forgetAll();
                return failAllUnfinished(QT_TRANSLATE_NOOP("LlamaRuntime", "Inference decoding failed"));
            }
            const int r = waiting.front();
            waiting.pop_front();
            start(slot, r);
            batchTokens += int(slot.pending.size());
        }

        // The request's own limit: as with `generate`, prompt and answer stay within kContextSize.
        for (Slot &slot : places) {
            if (slot.request >= 0 && int(slot.position) + int(slot.pending.size()) >= kContextSize)
                finish(slot, true, true);
        }
        const bool anyActive = std::any_of(places.begin(), places.end(), [](const Slot &x) { return x.request >= 0; });
        if (!anyActive) {
            if (waiting.empty())
                break;
            continue;
        }

        // One step: every active sequence's pending tokens, logits for the last of each. When the
        // memory has no room, caches go first, then the sequence started last, which waits again.
        int32_t result = 1;
        for (;;) {
            batch.clear();
            for (Slot &slot : places) {
                if (slot.request < 0)
                    continue;
                for (size_t t = 0; t < slot.pending.size(); ++t)
                    slot.outputIndex = batch.add(slot.pending[t], slot.position + llama_pos(t), slot.sequence,
                                                 t + 1 == slot.pending.size());
            }
            if (!runGuarded("decode", [&] { result = llama_decode(s.context.get(), batch.get()); }))
                result = -1;
            if (result != 1)
                break;
            if (!s.memory.working().empty()) {
                s.memory.forgetWorking();
                continue;
            }
            if (s.memory.keptEntries() > 0) {
                s.memory.dropKept();
                continue;
            }
            Slot *newest = nullptr;
            int active = 0;
            for (Slot &slot : places) {
                if (slot.request < 0)
                    continue;
                ++active;
                if (!newest || slot.startedAt > newest->startedAt)
                    newest = &slot;
            }
            if (active < 2)
                break; // one sequence within the request's limits always fits: a failure
            waiting.push_front(newest->request);
            clearSlot(*newest);
            admissionsHeld = true;
        }
        if (result != 0) {
            if (result == 2 && stopRequested(control.stop))
                return failAllUnfinished(QT_TRANSLATE_NOOP("LlamaRuntime", "Translation stopped"));
            s.memory.forgetAll();
            return failAllUnfinished(QT_TRANSLATE_NOOP("LlamaRuntime", "Inference decoding failed"));
        }

        int generatedThisStep = 0;
        for (Slot &slot : places) {
            if (slot.request < 0)
                continue;
            slot.position += llama_pos(slot.pending.size());
            slot.pending.clear();
            llama_token token = 0;
            bool endOfGeneration = false;
            int32_t pieceLength = -1;
            const bool sampled = runGuarded("sampling", [&] {
                token = llama_sampler_sample(slot.sampler.get(), s.context.get(), slot.outputIndex);
            });
            const bool rendered = sampled && runGuarded("token rendering", [&] {
                endOfGeneration = llama_vocab_is_eog(s.vocab, token);
                if (!endOfGeneration)
                    pieceLength = llama_token_to_piece(s.vocab, token, piece, int32_t(sizeof piece), 0, true);
            });
            if (!sampled || !rendered || (!endOfGeneration && pieceLength < 0)) {
                failRequest(size_t(slot.request), !sampled ? QT_TRANSLATE_NOOP("LlamaRuntime", "Inference decoding failed")
                                                           : QT_TRANSLATE_NOOP("LlamaRuntime", "Token decode failed"));
                requests[size_t(slot.request)].done = true;
                clearSlot(slot);
                admissionsHeld = false;
                continue;
            }
            if (endOfGeneration) {
                finish(slot, false, false);
                continue;
            }
            slot.answer.append(piece, pieceLength);
            ++slot.generated;
            ++generatedThisStep;
            if (slot.generated >= requests[size_t(slot.request)].answerLimit) {
                finish(slot, true, false);
                continue;
            }
            slot.pending.push_back(token);
        }
        if (control.onStep)
            control.onStep(generatedThisStep);
    }
    return answers;
}

int LlamaRuntime::countPromptTokens(const QString &prompt) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const State &s = *m_state;
    if (!s.model || !s.vocab)
        return -1;
    std::vector<llama_token> tokens;
    return s.tokenize(s.format(prompt).text, &tokens) ? int(tokens.size()) : -1;
}

int LlamaRuntime::parallelSequences() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state->context ? m_state->parallelSequences : 0;
}

} // namespace tessaro
