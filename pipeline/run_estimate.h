#pragma once

#include <QElapsedTimer>
#include <QList>

namespace tessaro {

// The time a batch run has taken, the time it will still take and its generation speed. Work is
// counted in source bytes: a file's share of the run is its size's share, and within a file
// reading takes kReadingShare of its work and translation the rest, by characters translated.
class RunEstimate {
public:
    static constexpr double kReadingShare = 0.1;

    void start(const QList<qint64> &fileSizes);
    // The file in progress has done `fraction` (0..1) of its work.
    void fileFraction(double fraction);
    void fileDone(int file);
    // Generation time is counted only while the model works, so that reading a long PDF does
    // not lower the tokens per second.
    void translating(bool active);
    void addTokens(int tokens);

    qint64 elapsedMs() const;
    // -1 until enough is done to go by.
    qint64 remainingMs() const;
    double tokensPerSecond() const;

private:
    QElapsedTimer m_clock;
    QList<qint64> m_sizes;
    qint64 m_total = 0;
    qint64 m_doneFiles = 0; // bytes of the files done
    int m_current = 0;
    double m_fraction = 0;
    QElapsedTimer m_translating;
    qint64 m_translatedNs = 0;
    qint64 m_tokens = 0;
};

} // namespace tessaro
