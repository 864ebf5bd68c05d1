#pragma once

#include <llama.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaro {

// What a context's memory holds, token by token. Sequence 0 is the working sequence: the prompt
// and answer of the last request. Beside it, in sequences of their own, up to kKeptInstructions
// instructions stay: every prompt of one direction and style starts with the same instruction, so
// a prompt that follows one of another kind takes its instruction from here instead of decoding it
// again. The memory is unified, so a kept instruction shares its entries with sequence 0 and costs
// nothing to copy either way.
//
// Not thread-safe; the runtime calls it under its own lock.
class PromptMemory {
public:
    static constexpr int kKeptInstructions = 4;
    // Sequences a context needs for this: the working one and one per kept instruction.
    static constexpr int kSequences = 1 + kKeptInstructions;

    // `reuse` false: every prompt starts from an empty memory and nothing is kept.
    void attach(llama_memory_t memory, bool reuse);
    void detach();

    // Makes sequence 0 hold the longest prefix of `tokens`, at most `limit` of them, that it or a
    // kept instruction already holds, removes everything after it, and returns its length.
    size_t startFrom(const std::vector<llama_token> &tokens, size_t limit);
    // `count` tokens were decoded into sequence 0 after what it held.
    void appended(const llama_token *tokens, int count);
    // Keeps the first `length` tokens of `tokens` as an instruction; sequence 0 must start with
    // them. The least recently used instruction makes room when all places are taken.
    void keepInstruction(const std::vector<llama_token> &tokens, size_t length);
    // True when a kept instruction is exactly the first `length` tokens of `tokens`; marks it used.
    bool holdsInstruction(const std::vector<llama_token> &tokens, size_t length);

    // The kept instruction that shares the longest prefix with `tokens`, at most `limit` tokens of
    // it: its sequence in `sequence`, and the length it shares; 0 when none shares a token. Marks
    // it used.
    size_t longestKept(const std::vector<llama_token> &tokens, size_t limit, llama_seq_id *sequence);

    // Entries the kept instructions hold at most beyond sequence 0's.
    size_t keptEntries() const;
    void dropKept();
    // Sequence 0 emptied, the kept instructions left: a decode was stopped and sequence 0's
    // content is no longer known token by token.
    void forgetWorking();
    // Everything emptied: after a failure nothing in the memory is trusted.
    void forgetAll();

    const std::vector<llama_token> &working() const { return m_decoded; }

private:
    struct Kept {
        llama_seq_id sequence = 0;
        std::vector<llama_token> tokens;
        uint64_t lastUse = 0;
    };

    llama_memory_t m_memory = nullptr;
    bool m_reuse = false;
    std::vector<llama_token> m_decoded;
    std::vector<Kept> m_kept;
    uint64_t m_uses = 0;
};

// The number of leading tokens `a` and `b` share, at most `limit`.
size_t commonPrefixLength(const std::vector<llama_token> &a, const std::vector<llama_token> &b, size_t limit);

} // namespace tessaro
