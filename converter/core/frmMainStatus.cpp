// The status bar, its progress pane and the message beeps.
#include "converter/core/frmMain.h"

#include "converter/core/frmMainLayout.h"
#include "converter/core/frmMainTexts.h"

#include "common/Trap.h"
#include "platform/PlatformError.h"
#include "platform/forms/StatusBar.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <qdrawutil.h>

namespace converter {

namespace {

// CreateStatusBar adds the panes under these ids and the other methods find them again by the same
// ids, so a pane added under another number would not be found.
constexpr int kTextPane = 1001;
constexpr int kProgressPane = 1002;
constexpr int kThirdPane = 1005;

// Turns a null pointer into error 91 inside the caller's trap step, where dereferencing it would
// crash. The second argument names the pointer in the message.
template <class T>
T* existing(T* object, const char* what)
{
    if (!object)
        throw platform::PlatformError(91, QStringLiteral("frmMain"),
                                      QStringLiteral("Object variable not set: %1").arg(QLatin1String(what)));
    return object;
}

// The bar's own strip, in the face colour of the bars (a shade darker where that is the
// window's colour), inside a sunken frame: otherwise the bar at rest is drawn in the window's
// colour and cannot be told from the window.
class StatusBarFrame final : public QObject {
public:
    using QObject::QObject;

    // The result is false for every event, so the bar still receives its paint event and draws the
    // panes on top.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The background is filled before the bar paints itself, and the bar draws nothing of
        // its own over it: the strip and the frame drawn here stay under the panes.
        if (event->type() == QEvent::Paint) {
            auto* bar = static_cast<QWidget*>(watched);
            QColor strip = bar->palette().color(QPalette::Button);
            // A strip in the window's own colour would not show. darker(106) divides the
            // brightness by 1.06, so a value of 240 drops to about 226. A bar without a parent
            // keeps its button colour.
            if (const QWidget* window = bar->parentWidget();
                window && strip == window->palette().color(QPalette::Window))
                strip = strip.darker(106);
            // This painter ends with the block, before the bar handles the event and opens its
            // own: a widget takes one active painter at a time.
            QPainter p(bar);
            p.fillRect(bar->rect(), strip);
            qDrawShadePanel(&p, bar->rect(), bar->palette(), true, 1);
        }
        return false;
    }
};

// The bar is the filter's parent and deletes it. Call this once per bar, since each call installs
// another filter that paints the strip again.
void frameStatusBar(platform::StatusBar* bar)
{
    bar->installEventFilter(new StatusBarFrame(bar));
    bar->update();
}

}  // namespace

// Each part of the bar is built in its own step and no result is tested, so one failed part does
// not keep the later ones from being tried. If the bar itself is missing, the steps that need it
// raise error 91 through existing().
void frmMain::CreateStatusBar()
{
    common::Trap trap(QStringLiteral("CreateStatusBar"), texts::ClassLabel.toString());
    trap.step([&] {
        StatusBar = new platform::StatusBar(this);
        StatusBar->setObjectName(QStringLiteral("StatusBar"));
        StatusBar->setLayoutDirection(Qt::RightToLeft);
    });
    trap.step([&] { existing(StatusBar, "StatusBar")->show(); });
    trap.step([&] {
        existing(StatusBar, "StatusBar")->addPane(kTextPane)->setText(QString());
        StatusBar->setPaneStyle(kTextPane, platform::StatusBar::StyleStretch | platform::StatusBar::StyleNoBorder);
    });
    trap.step([&] {
        // The pointer is kept for setProgressValue, which moves the bar without looking the pane
        // up. The range of 0 to 100 lets it pass percentages unchanged.
        ProgressPane = existing(StatusBar, "StatusBar")->addProgressPane(kProgressPane);
        ProgressPane->setWidth(170);
        ProgressPane->setRange(0, 100);
        ProgressPane->setPos(0);
    });
    trap.step([&] { existing(StatusBar, "StatusBar")->addPane(kThirdPane); });
    trap.step([&] {
        QFont font(QStringLiteral("Tahoma"));
        font.setPointSize(10);
        existing(StatusBar, "StatusBar")->setFont(font);
    });
    trap.step([&] {
        platform::StatusBar* bar = existing(StatusBar, "StatusBar");
        if (CommandBarsStyle.loaded())
            CommandBarsStyle.applyWindow(bar);
        frameStatusBar(bar);
        // Sizing comes last because the height is taken from the size hint, after the panes, font
        // and style are in place. The bar's top edge lies at the client height, directly below the
        // client area.
        bar->adjustSize();
        bar->setGeometry(0, layout::WindowClient.height(), layout::WindowClient.width(), bar->sizeHint().height());
    });
}

// Shows a text, or clears the pane when the text is empty; autoClear then has no effect. With
// autoClear the timer starts anew, so a second message gets its full interval.
void frmMain::setStatusText(const QString& text, bool autoClear)
{
    common::Trap trap(QStringLiteral("setStatusText"), texts::ClassLabel.toString());
    if (text.isEmpty()) {
        trap.step([&] { tmrStatus->stop(); });
        trap.step([&] { existing(StatusBar, "StatusBar")->findPane(kTextPane)->setText(QString()); });
        return;
    }
    trap.step([&] { existing(StatusBar, "StatusBar")->findPane(kTextPane)->setText(text); });
    trap.step([&] {
        if (autoClear)
            tmrStatus->start();
        else
            tmrStatus->stop();
    });
}

// Clearing through setStatusText also stops the timer, so the message is removed once and not at
// every interval.
void frmMain::tmrStatus_Timer()
{
    setStatusText(QString(), false);
    tmrStatus->stop();
}

// Zero resets the display, 1 to 99 shows the bar with its percentage, and 100 or more updates it
// and then hides it.
void frmMain::setProgressValue(std::uint8_t value)
{
    common::Trap trap(QStringLiteral("setProgressValue"), texts::ClassLabel.toString());
    // The pane is looked up at each use, inside the calling step, so a missing bar fails there and
    // not here.
    auto pane1002 = [&] { return existing(StatusBar, "StatusBar")->findPane(kProgressPane); };
    if (value == 0) {
        trap.step([&] { existing(ProgressPane, "ProgressPane")->setVisible(false); });
        // A reset also wipes the text pane, so a closing message has to be set after
        // setProgressValue(0), not before.
        setStatusText(QString(), false);
        trap.step([&] { pane1002()->setVisible(false); });
        trap.step([&] { pane1002()->setText(texts::ProgressAtRest.toString()); });
        return;
    }
    trap.step([&] { existing(ProgressPane, "ProgressPane")->setVisible(true); });
    trap.step([&] { existing(ProgressPane, "ProgressPane")->setPos(value); });
    setStatusText(texts::PleaseWait.toString(), false);
    trap.step([&] { pane1002()->setVisible(true); });
    trap.step([&] {
        // The number is read back from the pane, so text and bar agree: a position of 42 gives "42
        // % ".
        pane1002()->setText(QString::number(existing(ProgressPane, "ProgressPane")->pos()) +
                            texts::PercentSuffix.toString());
    });
    // Only the progress display is put away here. The waiting text stays until the next
    // setStatusText call or a reset to zero.
    if (value >= 100) {
        trap.step([&] { existing(ProgressPane, "ProgressPane")->setVisible(false); });
        trap.step([&] { pane1002()->setVisible(false); });
        trap.step([&] { pane1002()->setText(texts::ProgressAtRest.toString()); });
    }
}

// The kind is a message box icon constant, such as the MB_ICONERROR that btnSelectPath_Click
// passes for an unreadable file. The sound goes through the form's services object.
void frmMain::MakeMsgBeep(std::uint32_t kind)
{
    common::Trap trap(QStringLiteral("MakeMsgBeep"), QStringLiteral("Module | modMsgBeep"));
    trap.step([&] { m_services.beeps->messageBeep(kind); });
}

}  // namespace converter
