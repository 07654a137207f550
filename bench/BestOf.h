// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <chrono>

// The shortest time of runs runs of run, in seconds.
template <class F>
double bestOf(int runs, F &&run)
{
    using Clock = std::chrono::steady_clock;
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}
