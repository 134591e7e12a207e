// The offscreen start of a program that never shows a window.
#include "platform/forms/Application.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

// Checks what platform::useOffscreenWithoutDisplay() leaves in QT_QPA_PLATFORM for different
// settings of three environment variables. Each case builds a guard that stores the process's own
// values and writes the case's, makes the call, and reads the variable back; the guard's
// destructor restores the stored values before the next case begins. The order of the names here
// is the index shared by the guard's input and its stored copies, so values must be given as
// platform, display, Wayland.
constexpr std::array<const char*, 3> kNames = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};

// The three variables as a case sets them, the test's own put back at the end.
class DisplayEnvironment {
public:
    explicit DisplayEnvironment(const std::array<std::optional<QByteArray>, 3>& values)
    {
        for (size_t i = 0; i < kNames.size(); ++i) {
            // An unset variable leaves its slot at nullopt, which the destructor can tell from a
            // variable that was set but empty, and so unsets it again.
            if (qEnvironmentVariableIsSet(kNames[i]))
                m_saved[i] = qgetenv(kNames[i]);
            if (values[i])
                qputenv(kNames[i], *values[i]);
            else
                qunsetenv(kNames[i]);
        }
    }
    ~DisplayEnvironment()
    {
        for (size_t i = 0; i < kNames.size(); ++i) {
            if (m_saved[i])
                qputenv(kNames[i], *m_saved[i]);
            else
                qunsetenv(kNames[i]);
        }
    }
    DisplayEnvironment(const DisplayEnvironment&) = delete;
    DisplayEnvironment& operator=(const DisplayEnvironment&) = delete;

private:
    std::array<std::optional<QByteArray>, 3> m_saved;
};

TEST(UseOffscreenWithoutDisplay, OnlyWhereNoDisplayAndNoPlatformIsNamed)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> platform, display, wayland;
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {"nothing set", std::nullopt, std::nullopt, std::nullopt, QByteArray("offscreen")},
        {"empty values count as unset", QByteArray(), QByteArray(), QByteArray(), QByteArray("offscreen")},
        {"an X display", std::nullopt, QByteArray(":0"), std::nullopt, std::nullopt},
        {"a Wayland display", std::nullopt, std::nullopt, QByteArray("wayland-0"), std::nullopt},
        {"a platform named", QByteArray("xcb"), std::nullopt, std::nullopt, QByteArray("xcb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This has to be a named object: a temporary would put the old environment back at the end
        // of this statement, before the call under test.
        const DisplayEnvironment environment({c.platform, c.display, c.wayland});
        platform::useOffscreenWithoutDisplay();
        if (c.expected)
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), *c.expected);
        else
            EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
    }
}

}  // namespace
