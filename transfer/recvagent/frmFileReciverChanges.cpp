// The change file: the server moves the save folder for the next uploads.
#include "transfer/recvagent/frmFileReciver.h"

#include "transfer/recvagent/FolderName.h"
#include "transfer/recvagent/LaunchLine.h"
#include "transfer/recvagent/frmFileReciverErrors.h"
#include "transfer/recvagent/frmFileReciverLayout.h"
#include "transfer/recvagent/frmFileReciverTexts.h"

#include "common/Trap.h"
#include "common/Trim.h"
#include "common/modSearchString.h"
#include "platform/PlatformError.h"
#include "platform/win/CodePage.h"
#include "platform/win/Paths.h"
#include "platform/win/PlainFile.h"

#include <QFile>

namespace recvagent {
namespace {

// The server is still writing a file that has a start marker and no end marker after it.
bool unfinished(const QString& text)
{
    const qsizetype open = text.indexOf(texts::ChangeStartMarker.toString());
    return open >= 0 && text.indexOf(texts::ChangeEndMarker.toString(), open + texts::ChangeStartMarker.size()) < 0;
}

}  // namespace

void frmFileReciver::tmrCheckForChanges_Timer()
{
    const QString path = appFolder + texts::ChangeFileName.toString();
    if (!platform::fileExists(path)) {
        m_changeWaitTicks = 0;
        m_changeFaults = {};
        return;
    }
    // A file that cannot be used or deleted stays, and meets the same faults at every tick.
    common::Trap trap{texts::CheckForChanges.toString(), texts::ClassLabel.toString()};
    const bool read = trap.step(m_changeFaults.read, [&] {
        try {
            changeText = platform::fromAnsi(platform::readPlainFile(path, layout::kChangeFileMaxBytes));
        } catch (const platform::PlatformError& e) {
            throw platform::PlatformError(errors::PathFileAccess, texts::ToolLabel.toString(), e.description());
        }
    });

    if (read && unfinished(changeText)) {
        if (++m_changeWaitTicks <= layout::kChangeFilePatienceTicks)
            return;  // read again at the next tick
        logStanding(m_changeFaults.unfinished, errors::PathFileAccess, texts::ChangeUnfinished.toString() + path);
    } else {
        m_changeFaults.unfinished.clear();
    }
    m_changeWaitTicks = 0;

    if (read && common::trimBlanks(changeText).size() >= 2) {
        changeText = common::InStrBetween(changeText, texts::ChangeStartMarker.toString(),
                                          texts::ChangeEndMarker.toString(), 1, 0);
        if (!common::trimBlanks(changeText).isEmpty()) {
            const QString folder = folderWithSeparator(changeText);
            if (keepsItsName(folder)) {
                saveFolder = folder;
                removeLeftovers();
                m_changeFaults.unkeptFolder.clear();
            } else {
                logStanding(m_changeFaults.unkeptFolder, errors::BadFileName,
                            texts::FolderUnkept.toString() + escapedBytes(QFile::encodeName(folder)));
            }
        }
    }

    // A file that cannot be deleted is applied again at every tick.
    if (QFile::remove(path))
        m_changeFaults = {};
    else
        logStanding(m_changeFaults.undeletable, errors::PathFileAccess, QStringLiteral("Cannot delete ") + path);
}

void frmFileReciver::logStanding(common::StandingFault& fault, std::int32_t number, const QString& description) const
{
    if (fault.arises(number, description))
        logRecord(texts::CheckForChanges, number, description);
}

}  // namespace recvagent
