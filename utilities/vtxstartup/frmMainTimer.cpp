#include "utilities/vtxstartup/frmMain.h"

#include "utilities/vtxstartup/frmMainLayout.h"
#include "utilities/vtxstartup/frmMainTexts.h"

#include "common/ErrorLog.h"
#include "common/ModShell.h"
#include "common/Trap.h"

#include <QLabel>
#include <QTimer>

namespace vtxstartup {

QString CountdownText(std::uint8_t seconds)
{
    return texts::CountdownBefore.toString() + QString::number(seconds) + texts::CountdownAfter.toString();
}

void frmMain::showLabelText(const QString& text)
{
    // The label fits itself to its text and stays centred where it was designed.
    lbl1->setText(text);
    const QSize fit = lbl1->sizeHint();
    const int centre = layout::lbl1.x() + layout::lbl1.width() / 2;
    lbl1->setGeometry(centre - fit.width() / 2, layout::lbl1.y(), fit.width(), fit.height());
}

void frmMain::Timer1_Timer()
{
    const QString classLabel = texts::ClassLabel.toString();
    common::Trap trap(QStringLiteral("Timer1_Timer"), classLabel);
    trap.step([&] { --countDown; });
    if (countDown > 0) {
        trap.step([&] { showLabelText(CountdownText(countDown)); });
        return;
    }
    trap.step([&] { showLabelText(texts::StartNow.toString()); });
    trap.step([&] { Timer1->stop(); });
    const std::int32_t answer = m_services.shellRun(appFolder, texts::ServerFile.toString(), QString(), 1);
    // A server that cannot be started leaves one record; the program ends all the same.
    if (answer <= 32)
        common::WriteErrorLog(answer, texts::ShellSource.toString(), common::shellAnswerText(answer), trap.procName(),
                              classLabel);
    close();
}

}  // namespace vtxstartup
