// The change file: the server moves the save folder for the next uploads.
#include "transfer/recvagent/frmFileReciver.h"

#include "transfer/recvagent/FolderName.h"
#include "transfer/recvagent/LaunchLine.h"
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
        m_deleteFailureLogged = false;
        return;
    }
    common::Trap trap{texts::CheckForChanges.toString(), texts::ClassLabel.toString()};
    const bool read = trap.step([&] {
        try {
            changeText = platform::fromAnsi(platform::readPlainFile(path, layout::kChangeFileMaxBytes));
        } catch (const platform::PlatformError& e) {
            throw platform::PlatformError(texts::ErrPathFileAccess, texts::ToolLabel.toString(), e.description());
        }
    });

    if (read && unfinished(changeText)) {
        if (++m_changeWaitTicks <= layout::kChangeFilePatienceTicks)
            return;  // read again at the next tick
        logRecord(texts::CheckForChanges, texts::ErrPathFileAccess, texts::ChangeUnfinished.toString() + path);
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
            } else {
                logRecord(texts::CheckForChanges, texts::ErrBadFileName,
                          texts::FolderUnkept.toString() + escapedBytes(QFile::encodeName(folder)));
            }
        }
    }

    // A file that cannot be deleted is applied again at every tick, and logged once.
    if (QFile::remove(path)) {
        m_deleteFailureLogged = false;
    } else if (!m_deleteFailureLogged) {
        m_deleteFailureLogged = true;
        logRecord(texts::CheckForChanges, texts::ErrPathFileAccess, QStringLiteral("Cannot delete ") + path);
    }
}

}  // namespace recvagent
