#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace tessaro::bench {

// Runs every call once per round, `rounds` rounds, starting each round one call further on so that
// none of them always runs first or last, and returns the median wall time of each in
// microseconds, in the order given. On a shared machine a burst of load then hits all of them
// alike instead of whichever happened to be measured at that moment.
inline std::vector<double> interleavedMedians(int rounds, const std::vector<std::function<void()>> &calls)
{
    const size_t count = calls.size();
    std::vector<std::vector<double>> times(count);
    for (int round = 0; round < rounds; ++round) {
        for (size_t step = 0; step < count; ++step) {
            const size_t which = (size_t(round) + step) % count;
            QElapsedTimer timer;
            timer.start();
            calls[which]();
            times[which].push_back(double(timer.nsecsElapsed()) / 1000.0);
        }
    }
    std::vector<double> medians;
    for (std::vector<double> &series : times) {
        std::sort(series.begin(), series.end());
        medians.push_back(series.empty() ? 0.0 : series[series.size() / 2]);
    }
    return medians;
}

} // namespace tessaro::bench
