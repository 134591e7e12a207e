#pragma once

#include "platform/win/Clock.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>

namespace recvagent {

// One error record as the log takes it.
struct Record {
    QString procName;
    std::int32_t number = 0;
    QString description;
};

// Keeps one peer from growing the error log without bound: the first record of a kind from a
// peer is written, the next ones at most once per quiet time, each then saying how many were
// left out since the last. A kind is a procedure and an error number.
class RecordThrottle {
public:
    using Writer = std::function<void(const Record&)>;
    RecordThrottle(const platform::Clock* clock, std::int64_t quietMs, Writer writer);

    void record(const QString& peer, const Record& record);
    // Writes what was left out of kinds that have been quiet for their time; forgets the rest.
    void tick();

private:
    struct Kind {
        std::int64_t lastWrittenMs = 0;
        int leftOut = 0;
        Record last;
    };
    void write(Kind& kind, Record record);

    const platform::Clock* m_clock;
    std::int64_t m_quietMs;
    Writer m_writer;
    QHash<QString, Kind> m_kinds;
};

}  // namespace recvagent
