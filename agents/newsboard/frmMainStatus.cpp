// The status line, its hint and the message sounds.
#include "agents/newsboard/frmMain.h"

#include "agents/newsboard/frmMainTexts.h"

#include "platform/forms/StatusBarAccessible.h"

#include <QLabel>
#include <QStatusBar>

namespace newsboard {

std::uint32_t MessageBeepKind(TMsgDlgType msgType)
{
    switch (msgType) {
    case mtWarning:
        return 0x30;
    case mtError:
        return platform::MB_ICONERROR;
    case mtInformation:
        return platform::MB_ICONINFORMATION;
    case mtConfirmation:
        return 0x20;
    case mtCustom:
        break;
    }
    // Reached by mtCustom and by values outside the enum.
    return 0;
}

void BeepForMsgType(platform::BeepSink& beeps, TMsgDlgType msgType)
{
    beeps.messageBeep(MessageBeepKind(msgType));
}

QString PlainHint(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // Escaping shows a less-than sign as a character, and pre-wrap keeps the line breaks and runs
    // of blanks that rich text would collapse. Empty text returned earlier, so it gives no tool
    // tip instead of an empty paragraph.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void frmMain::setStatus(const QString& strStatus, bool playMsgSound, TMsgDlgType msgType, bool setSHint)
{
    StatusPanel->setText(texts::StatusIndent.toString() + strStatus);
    // Announced after the label has its new text, and on each call, even when the text is empty.
    platform::announceStatusPaneChange(StatusPanel);
    if (playMsgSound)
        BeepForMsgType(*m_services.beeps, msgType);
    // Without setSHint the earlier hint is cleared, so an error reply kept as a hint disappears
    // with the next "please wait" status.
    m_statusHint = setSHint ? strStatus : QString();
    StatusBar1->setToolTip(PlainHint(m_statusHint));
    // The hint's markup is for drawing; a screen reader reads its text.
    StatusBar1->setAccessibleDescription(m_statusHint);
}

}  // namespace newsboard
