// How long the UI thread's event loop went without running: the figure of a benchmark that
// asks whether the window stays responsive while work runs.
//
// Threads: UI thread.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <utility>
#include <vector>

namespace tovra::bench
{

// The longest time the UI thread's event loop went without running a 1 ms timer.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = m_clock.nsecsElapsed() / 1e6;
            if (now - m_last > 40 && m_gaps.size() < 20)
                m_gaps.push_back({m_last, now - m_last});
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestEnd = now;
            }
            m_last = now;
        });
    }
    void Start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_longestEnd = 0;
        m_gaps.clear();
        m_timer.start();
    }
    double Stop()
    {
        m_timer.stop();
        return m_longest;
    }
    // When the longest stall ended, in milliseconds from Start.
    double LongestEnd() const { return m_longestEnd; }
    // The stalls over 40 ms: where each began and how long it lasted.
    QString Gaps() const
    {
        QStringList list;
        for (const auto& [at, length] : m_gaps)
            list << QString::asprintf("%.0f+%.0f", at, length);
        return list.join(' ');
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
    double m_longestEnd = 0;
    std::vector<std::pair<double, double>> m_gaps;
};

} // namespace tovra::bench
