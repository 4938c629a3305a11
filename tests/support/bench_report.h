#pragma once
// How the benchmarks print a series of timings: one line with the count, mean, median, 90th
// percentile and worst, in microseconds. They assert no time: the figures are for reading.

#include <QDebug>
#include <QString>

#include <algorithm>
#include <numeric>
#include <vector>

namespace ostravel::test {

inline void report_timings(const QString& what, std::vector<qint64> ns)
{
    if (ns.empty())
        return;
    std::sort(ns.begin(), ns.end());
    const double mean = std::accumulate(ns.begin(), ns.end(), 0.0) / double(ns.size());
    qInfo().noquote() << QStringLiteral("%1: %2 runs; mean %3 us, median %4 us, 90th percentile %5 us, max %6 us")
                             .arg(what)
                             .arg(ns.size())
                             .arg(mean / 1000.0, 0, 'f', 1)
                             .arg(double(ns[ns.size() / 2]) / 1000.0, 0, 'f', 1)
                             .arg(double(ns[ns.size() * 9 / 10]) / 1000.0, 0, 'f', 1)
                             .arg(double(ns.back()) / 1000.0, 0, 'f', 1);
}

}  // namespace ostravel::test
