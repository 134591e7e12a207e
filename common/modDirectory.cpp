/*
 * Builds a folder chain with std::filesystem inside a trap. Every failure found here is thrown as
 * a PlatformError from the tested lambda, so the trap's answer is the result.
 */
#include "common/modDirectory.h"

#include "common/Trap.h"
#include "platform/PlatformError.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace common {
namespace {

constexpr std::int32_t kBadPathName = 161;  // the system's "bad path name"

}  // namespace

bool MakeDirectory([[maybe_unused]] QWidget* hWnd, const QString& path)
{
    Trap trap(QStringLiteral("MakeDirectory"), QStringLiteral("Module | modDirectory"));
    return trap.test([&] {
        // A relative path would depend on the process's current directory, so it is refused before
        // anything is created.
        if (!QDir::isAbsolutePath(path))
            throw platform::PlatformError(kBadPathName, QStringLiteral("MakeDirectory"),
                                          QStringLiteral("The folder must be given as a full path: ") + path);
        const std::filesystem::path folder(path.toStdString());
        std::error_code error;
        // With an error_code this call reports a failure by value; a folder that already exists is
        // no error, so repeating the call succeeds.
        std::filesystem::create_directories(folder, error);
        if (!error && !std::filesystem::is_directory(folder))
            error = std::make_error_code(std::errc::not_a_directory);  // a file stands in the way
        if (error)
            throw platform::PlatformError(error.value(), QStringLiteral("MakeDirectory"),
                                          QString::fromStdString(error.message()) + QStringLiteral(": ") + path);
        return true;
    });
}

}  // namespace common
