/*
 * Records which tokens a llama context's memory holds, so that a new prompt need only be decoded
 * from where it departs from them. m_decoded mirrors sequence 0 and m_kept the sequences beside
 * it; prefix lengths are computed from these records alone, so they must stay in step with the
 * memory. After attach, a request goes through startFrom, the caller reports what it decoded
 * through appended, and keepInstruction can then copy the front of sequence 0.
 */
#include "prompt_memory.h"

#include <algorithm>

namespace tessaro {

size_t commonPrefixLength(const std::vector<llama_token> &a, const std::vector<llama_token> &b, size_t limit)
{
    const size_t end = std::min({a.size(), b.size(), limit});
    size_t n = 0;
    while (n < end && a[n] == b[n])
        ++n;
    return n;
}

// Resets the records without clearing `memory`, so leftovers in the kept sequences would go
// unnoticed.
void PromptMemory::attach(llama_memory_t memory, bool reuse)
{
    m_memory = memory;
    m_reuse = reuse;
    m_decoded.clear();
    m_kept.clear();
}

void PromptMemory::detach()
{
    m_memory = nullptr;
    m_decoded.clear();
    m_kept.clear();
}

size_t PromptMemory::startFrom(const std::vector<llama_token> &tokens, size_t limit)
{
    if (!m_memory)
        return 0;
    if (!m_reuse) {
        forgetAll();
        return 0;
    }
    size_t keep = commonPrefixLength(m_decoded, tokens, limit);
    Kept *best = nullptr;
    for (Kept &kept : m_kept) {
        const size_t shared = commonPrefixLength(kept.tokens, tokens, limit);
        // Strictly greater, so on a tie sequence 0 stays as it is and no copy is made.
        if (shared > keep) {
            keep = shared;
            best = &kept;
        }
    }
    if (best) {
        // Sequence 0 is emptied first so that the copy does not mix with old entries. If it shares
        // 3 tokens and a kept instruction 40, it takes over the kept one and is then cut at
        // position 40.
        llama_memory_seq_rm(m_memory, 0, -1, -1);
        llama_memory_seq_cp(m_memory, best->sequence, 0, -1, -1);
        m_decoded = best->tokens;
        best->lastUse = ++m_uses;
    }
    // The removal can fail where the memory cannot drop part of a sequence; sequence 0 is then
    // emptied and the 0 tells the caller to decode the whole prompt.
    if (keep == 0 || !llama_memory_seq_rm(m_memory, 0, llama_pos(keep), -1)) {
        forgetWorking();
        return 0;
    }
    m_decoded.resize(keep);
    return keep;
}

void PromptMemory::appended(const llama_token *tokens, int count)
{
    m_decoded.insert(m_decoded.end(), tokens, tokens + count);
}

bool PromptMemory::holdsInstruction(const std::vector<llama_token> &tokens, size_t length)
{
    for (Kept &kept : m_kept) {
        // The sizes must be equal: a kept instruction of 40 tokens does not count for a `length`
        // of 30, even if those 30 agree.
        if (kept.tokens.size() == length && commonPrefixLength(kept.tokens, tokens, length) == length) {
            kept.lastUse = ++m_uses;
            return true;
        }
    }
    return false;
}

void PromptMemory::keepInstruction(const std::vector<llama_token> &tokens, size_t length)
{
    if (!m_memory || !m_reuse || length == 0 || length > tokens.size())
        return;
    // The copy below is taken from sequence 0, so its recorded tokens must really begin with the
    // instruction.
    if (holdsInstruction(tokens, length) || commonPrefixLength(m_decoded, tokens, length) < length)
        return;
    Kept *place = nullptr;
    if (int(m_kept.size()) < kKeptInstructions) {
        // Numbers run from 1 to kKeptInstructions and stay unique, because entries are only ever
        // removed all together and a replaced one hands on its number.
        m_kept.push_back(Kept{llama_seq_id(m_kept.size() + 1), {}, 0});
        place = &m_kept.back();
    } else {
        place = &*std::min_element(m_kept.begin(), m_kept.end(),
                                   [](const Kept &a, const Kept &b) { return a.lastUse < b.lastUse; });
        llama_memory_seq_rm(m_memory, place->sequence, -1, -1);
    }
    llama_memory_seq_cp(m_memory, 0, place->sequence, 0, llama_pos(length));
    place->tokens.assign(tokens.begin(), tokens.begin() + std::ptrdiff_t(length));
    place->lastUse = ++m_uses;
}

size_t PromptMemory::longestKept(const std::vector<llama_token> &tokens, size_t limit, llama_seq_id *sequence)
{
    Kept *best = nullptr;
    size_t longest = 0;
    for (Kept &kept : m_kept) {
        const size_t shared = commonPrefixLength(kept.tokens, tokens, limit);
        if (shared > longest) {
            longest = shared;
            best = &kept;
        }
    }
    // When nothing is shared, `sequence` is left unwritten, so the caller must look at the
    // returned length first.
    if (best) {
        best->lastUse = ++m_uses;
        *sequence = best->sequence;
    }
    return longest;
}

size_t PromptMemory::keptEntries() const
{
    size_t entries = 0;
    for (const Kept &kept : m_kept)
        entries += kept.tokens.size();
    return entries;
}

// Removes only the kept sequences' claim on shared entries; those sequence 0 also uses remain.
void PromptMemory::dropKept()
{
    if (m_memory) {
        for (const Kept &kept : m_kept)
            llama_memory_seq_rm(m_memory, kept.sequence, -1, -1);
    }
    m_kept.clear();
}

void PromptMemory::forgetWorking()
{
    if (m_memory)
        llama_memory_seq_rm(m_memory, 0, -1, -1);
    m_decoded.clear();
}

void PromptMemory::forgetAll()
{
    if (m_memory)
        llama_memory_clear(m_memory, true);
    m_decoded.clear();
    m_kept.clear();
}

} // namespace tessaro
