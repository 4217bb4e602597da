// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <vector>

// The median and the 10th and 90th percentiles of a series (linear between ranks).
struct Statistics {
    double median = 0;
    double p10 = 0;
    double p90 = 0;
    size_t count = 0;

    static Statistics of(std::vector<double> values)
    {
        if (values.empty())
            return {};
        std::sort(values.begin(), values.end());
        const auto at = [&](double fraction) {
            const double rank = fraction * double(values.size() - 1);
            const size_t below = size_t(rank);
            const size_t above = std::min(below + 1, values.size() - 1);
            return values[below] + (values[above] - values[below]) * (rank - double(below));
        };
        return {at(0.5), at(0.1), at(0.9), values.size()};
    }
};
