#pragma once

#include "platform/win/Clock.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace recvagent {

// One error record as the log takes it.
struct Record {
    QString procName;
    std::int32_t number = 0;
    QString description;
};

// Keeps the peers from growing the error log without bound. One peer: the first record of a kind
// from it is written, the next ones at most once per quiet time, each then saying how many were
// left out since the last; a kind is a procedure and an error number. All peers together: at most
// `perSecond` records a second; the rest are counted, and the last of them is written in the next
// second, saying how many were left out before it.
class RecordThrottle {
public:
    using Writer = std::function<void(const Record&)>;
    RecordThrottle(const platform::Clock* clock, std::int64_t quietMs, int perSecond, Writer writer);

    void record(const QString& peer, const Record& record);
    // Writes what was left out of kinds that have been quiet for their time, and of all peers in
    // the last second; forgets the rest.
    void tick();

private:
    struct Kind {
        std::int64_t lastWrittenMs = 0;
        int leftOut = 0;
        Record last;
    };
    void write(Kind& kind, Record record);
    // Starts a new second when one has passed, with what was left out in the last.
    void newSecond();

    const platform::Clock* m_clock;
    std::int64_t m_quietMs;
    int m_perSecond;
    Writer m_writer;
    QHash<QString, Kind> m_kinds;
    // All peers: the records written in the current second, the last one left out and how many
    // were left out before it.
    std::int64_t m_secondStartMs = 0;
    int m_writtenThisSecond = 0;
    std::optional<Record> m_lastLeftOut;
    int m_lastStandsFor = 0;  // the records of its kind it tells of
    std::int64_t m_leftOutBefore = 0;
};

}  // namespace recvagent
