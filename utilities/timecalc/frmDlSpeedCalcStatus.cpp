// The command bars: the status bar and the resource images.
#include "utilities/timecalc/frmDlSpeedCalc.h"

#include "utilities/timecalc/frmDlSpeedCalcLayout.h"
#include "utilities/timecalc/frmDlSpeedCalcTexts.h"

#include "common/Trap.h"
#include "platform/PlatformError.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/StatusBar.h"

#include <QFontMetrics>
#include <QLabel>

namespace timecalc {
namespace {

const QString kClassLabel = texts::ClassLabel.toString();

constexpr int kTextPane = 1001;
constexpr int kSecondPane = 1005;

platform::StatusBar* existing(platform::StatusBar* bar)
{
    if (!bar)
        throw platform::PlatformError(91, QStringLiteral("frmDlSpeedCalc"),
                                      QStringLiteral("Object variable not set: StatusBar"));
    return bar;
}

}  // namespace

void frmDlSpeedCalc::CreateStatusBar()
{
    common::Trap trap(QStringLiteral("CreateStatusBar"), kClassLabel);
    trap.step([&] {
        StatusBar = CommandBars.statusBar();
        StatusBar->setLayoutDirection(Qt::RightToLeft);
        StatusBar->show();
    });
    trap.step([&] {
        platform::StatusBarPane* pane = existing(StatusBar)->addPane(kTextPane);
        pane->setText(QString());
        StatusBar->setPaneStyle(kTextPane, platform::StatusBar::StyleStretch | platform::StatusBar::StyleNoBorder);
        // The pane's spacing 3, 0, 8, 0: the wider gap where the right-to-left text begins.
        if (auto* label = StatusBar->findChild<QWidget*>(QStringLiteral("pane%1").arg(kTextPane))) {
            label->setContentsMargins(3, 0, 8, 0);
            // The pane is as wide as the bar leaves it, whatever its text; fitResultPane keeps
            // the text whole inside that width.
            label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
            label->setAccessibleName(texts::PaneCaption.toString());
        }
    });
    trap.step([&] { existing(StatusBar)->addPane(kSecondPane); });
    trap.step([&] {
        QFont font = platform::tahomaFont(layout::ControlFontPx);
        font.setPointSize(layout::StatusFontPt);
        existing(StatusBar)->setFont(font);
    });
    // The bar lies inside the designed client area, along its bottom edge.
    trap.step([&] {
        platform::StatusBar* bar = existing(StatusBar);
        const int height = bar->sizeHint().height();
        bar->setGeometry(0, layout::WindowClient.height() - height, layout::WindowClient.width(), height);
    });
}

void frmDlSpeedCalc::SetResourceImages(const QString& path, const QString& ini)
{
    common::Trap trap(QStringLiteral("SetResourceImages"), kClassLabel);
    trap.step([&] { CommandBars.loadResourceImages(path, ini); });
    CommandBars.setVisualTheme(platform::CommandBars::ThemeResourceImages);
}

void frmDlSpeedCalc::fitResultPane()
{
    auto* label = StatusBar ? StatusBar->findChild<QLabel*>(QStringLiteral("pane%1").arg(kTextPane)) : nullptr;
    if (!label)
        return;
    // The bar's own size when the sentence fits; a smaller one, in quarter points, when it does not.
    QFont font = StatusBar->font();
    const int room = label->contentsRect().width();
    if (room <= 0)
        return;
    for (qreal pt = layout::StatusFontPt; pt > layout::SmallestStatusFontPt; pt -= 0.25) {
        font.setPointSizeF(pt);
        if (QFontMetrics(font).horizontalAdvance(label->text()) <= room)
            break;
    }
    label->setFont(font);
}

}  // namespace timecalc
