#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

// The value below which the fraction of the values lies (0.5 the median, 1.0 the largest); 0 for none. Reorders
// the values.
inline double benchmarkPercentile(std::vector<double> &values, double fraction)
{
    if (values.empty())
        return 0;
    const auto at = values.begin() + qsizetype(fraction * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}
