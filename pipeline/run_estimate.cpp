/*
 * Keeps a run's clock, its finished work and its token count, and works out time left and speed
 * when asked. start comes first, as it sets the sizes that give each file its weight; fileFraction
 * then moves within the current file and fileDone closes it. Generation has a stopwatch of its
 * own, which translating switches on and off.
 */
#include "run_estimate.h"

#include <numeric>

namespace tessaro {

namespace {

// An estimate from less than this share of the work, or this little time, is mostly noise.
constexpr double kLeastDoneShare = 0.01;
constexpr qint64 kLeastElapsedMs = 2000;

} // namespace

void RunEstimate::start(const QList<qint64> &fileSizes)
{
    m_clock.start();
    // An empty file still takes a moment; a size of 1 keeps its share above zero.
    m_sizes.clear();
    for (const qint64 size : fileSizes)
        m_sizes.append(qMax<qint64>(1, size));
    m_total = std::accumulate(m_sizes.begin(), m_sizes.end(), qint64(0));
    m_doneFiles = 0;
    m_current = 0;
    m_fraction = 0;
    m_translatedNs = 0;
    m_tokens = 0;
}

void RunEstimate::fileFraction(double fraction)
{
    m_fraction = qBound(0.0, fraction, 1.0);
}

void RunEstimate::fileDone(int file)
{
    if (file >= 0 && file < m_sizes.size())
        m_doneFiles += m_sizes.at(file);
    m_current = file + 1;
    m_fraction = 0;
}

void RunEstimate::translating(bool active)
{
    if (active) {
        m_translating.start();
    } else if (m_translating.isValid()) {
        m_translatedNs += m_translating.nsecsElapsed();
        m_translating.invalidate();
    }
}

void RunEstimate::addTokens(int tokens)
{
    m_tokens += tokens;
}

qint64 RunEstimate::elapsedMs() const
{
    return m_clock.isValid() ? m_clock.elapsed() : 0;
}

qint64 RunEstimate::remainingMs() const
{
    if (m_total <= 0)
        return -1;
    // After the last file the index is past the end, and only finished files count.
    const qint64 current = m_current < m_sizes.size() ? m_sizes.at(m_current) : 0;
    const double done = (double(m_doneFiles) + double(current) * m_fraction) / double(m_total);
    const qint64 elapsed = elapsedMs();
    if (done < kLeastDoneShare || elapsed < kLeastElapsedMs)
        return -1;
    // A quarter done after 60 s leaves 60 × 0.75 / 0.25 = 180 s.
    return qint64(double(elapsed) * (1.0 - done) / done);
}

double RunEstimate::tokensPerSecond() const
{
    qint64 ns = m_translatedNs;
    // Adds the stretch still running, so the speed is current during a translation.
    if (m_translating.isValid())
        ns += m_translating.nsecsElapsed();
    return ns > 0 ? double(m_tokens) * 1e9 / double(ns) : 0.0;
}

} // namespace tessaro
