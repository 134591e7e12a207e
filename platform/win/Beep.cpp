/*
 * Plays a message's sound by starting an external player, with Qt's own beep as the fallback.
 */
#include "platform/win/Beep.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>

namespace platform {
namespace {

class SystemBeeps final : public BeepSink {
public:
    void messageBeep(std::uint32_t kind) override
    {
        // Searched for once, at the first beep; a player installed later goes unnoticed until a
        // restart.
        static const QString player = QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play"));
        const QString sound = kind == MB_ICONERROR         ? QStringLiteral("dialog-error")
                              : kind == MB_ICONINFORMATION ? QStringLiteral("dialog-information")
                                                           : QStringLiteral("bell");
        // Only a failed start falls through to the beep; a player failing later stays silent.
        if (!player.isEmpty() && QProcess::startDetached(player, {QStringLiteral("-i"), sound}))
            return;
        QApplication::beep();
    }
};

}  // namespace

BeepSink& systemBeeps()
{
    static SystemBeeps beeps;
    return beeps;
}

}  // namespace platform
