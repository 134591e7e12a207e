#include "platform/forms/Application.h"

#include "platform/forms/Fonts.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &byte, 1);
}

// A combo box's list is a window of its own, placed from the box's left edge and widened to the
// right whatever the box's direction. In a right-to-left window it is given the box's direction
// and its right edge is put on the box's right edge, as the box reads from there.
class PopupListDirection final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The list is moved while it is being shown, before it reaches the screen.
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* list = static_cast<QWidget*>(watched);
        if (!list->isWindow())
            return false;
        if (const auto* box = qobject_cast<const QComboBox*>(list->parentWidget()))
            alignToBox(list, box);
        return false;
    }

private:
    static void alignToBox(QWidget* list, const QComboBox* box)
    {
        if (list->layoutDirection() != box->layoutDirection())
            list->setLayoutDirection(box->layoutDirection());
        if (!box->isRightToLeft())
            return;
        int left = box->mapToGlobal(QPoint(box->width(), 0)).x() - list->width();
        if (const QScreen* screen = box->screen())
            left = qMax(left, screen->availableGeometry().left());
        if (left != list->x())
            list->move(left, list->y());
    }
};

}  // namespace

bool preparePersianWindows()
{
    static QPointer<PopupListDirection> popupLists;  // lives as long as the application object
    if (!popupLists && qApp) {
        popupLists = new PopupListDirection(qApp);
        qApp->installEventFilter(popupLists);
    }
    // The direction Qt's Persian translation gives the application, also without it: what Qt
    // draws without asking the window, such as the items of a combo box's list, reads from the right.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    return loadPersianQtTranslation();
}

QString argumentText(const QStringList& arguments)
{
    return arguments.mid(1).join(u' ');
}

QString firstArgument(const QStringList& arguments)
{
    return arguments.size() > 1 ? arguments.at(1) : QString();
}

void useOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void closeOnSignals(QWidget* window)
{
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [target] {
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (target)
            target->close();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

void centreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

}  // namespace platform
