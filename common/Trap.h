#pragma once

#include "common/ErrorLog.h"
#include "platform/PlatformError.h"

#include <QString>

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace common {

class Trap;

// A fault that a step retried at every tick meets again while its cause stands (a file it cannot
// use): recorded when it first appears and when it changes, not again while it stays the same.
class StandingFault {
public:
    // True when this fault is new: none stood, or another one did. It stands from now on.
    bool arises(std::int32_t number, const QString& description);
    // The cause is gone: the next fault is new again.
    void clear() { m_standing.reset(); }

private:
    std::optional<std::pair<std::int32_t, QString>> m_standing;
};

// Proof that a test really passed. Steps that destroy data demand one, and only Trap::confirm
// makes it, so a test whose failure counts as passed can never lead into them.
class DestroyPermit {
private:
    DestroyPermit() = default;
    friend class Trap;
};

// The trap convention of a procedure: every failing step writes one error log record under the
// procedure's name and class label, and the next step runs.
class Trap {
public:
    Trap(QString procName, QString classLabel);

    // Runs one step. True when it succeeded; on failure one record is written.
    template <class F>
    bool step(F&& f)
    {
        return run(std::forward<F>(f), nullptr);
    }

    // As step(), for a step retried while its fault may stand: a failure is recorded only when
    // it is new to `standing`; a success clears it.
    template <class F>
    bool step(StandingFault& standing, F&& f)
    {
        return run(std::forward<F>(f), &standing);
    }

    // A test whose failure counts as passed (one record, then the guarded step runs). Never
    // before a step that destroys data: such steps take a DestroyPermit, which this cannot give.
    template <class F>
    bool testOrPass(F&& test)
    {
        bool result = true;
        step([&] { result = std::forward<F>(test)(); });
        return result;
    }

    // A test that counts only when it really passed: a failure writes one record and answers false.
    template <class F>
    bool test(F&& test)
    {
        bool result = false;
        if (!step([&] { result = std::forward<F>(test)(); }))
            return false;
        return result;
    }

    // As test(), and hands out the permit for the destroying step it guards.
    template <class F>
    std::optional<DestroyPermit> confirm(F&& test)
    {
        if (this->test(std::forward<F>(test)))
            return DestroyPermit();
        return std::nullopt;
    }

    // Runs before each record is written (a Part may ask to enable a button again first).
    void setBeforeRecord(std::function<void()> hook) { m_beforeRecord = std::move(hook); }

    // Writes once more the records the log had no room for, in the order they were trapped;
    // for a procedure that has just freed space (a rolled back transaction). Those that still
    // find none are kept for a later call. At most kMaxHeld are kept: a log that takes nothing
    // at all (its folder is gone) must not make a long table hold a record for every row.
    void writeHeldRecords();
    static constexpr std::size_t kMaxHeld = 64;

    int failures() const { return m_failures; }
    bool failed() const { return m_failures > 0; }
    const QString& procName() const { return m_procName; }

private:
    template <class F>
    bool run(F&& f, StandingFault* standing)
    {
        try {
            std::forward<F>(f)();
            if (standing)
                standing->clear();
            return true;
        } catch (const platform::PlatformError& e) {
            failed(e.number(), e.source(), e.description(), standing);
        } catch (const std::exception& e) {
            failed(platform::errnum::Fail, QString(), QString::fromLocal8Bit(e.what()), standing);
        }
        return false;
    }
    void failed(std::int32_t number, const QString& source, const QString& description, StandingFault* standing);
    void record(std::int32_t number, const QString& source, const QString& description);

    QString m_procName;
    QString m_classLabel;
    std::function<void()> m_beforeRecord;
    int m_failures = 0;
    std::vector<ErrorLogEntry> m_held;  // not in the log yet
};

}  // namespace common
