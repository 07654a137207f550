// SPDX-License-Identifier: MIT
#include "platform/core/RenditionScale.h"

#include <cmath>

namespace {

// Device pixel ratios such as 1.25 reach us with rounding noise.
constexpr double Tolerance = 1e-3;

} // namespace

int renditionScale(const QList<int> &scales, double density)
{
    if (scales.isEmpty())
        return 1;
    for (int scale : scales) {
        if (scale >= density - Tolerance)
            return scale;
    }
    const double whole = std::round(density);
    if (std::abs(density - whole) < Tolerance) {
        for (auto it = scales.crbegin(); it != scales.crend(); ++it) {
            if (std::fmod(whole, *it) == 0)
                return *it;
        }
    }
    return scales.constLast();
}
