#pragma once

#include "platform/http/HttpClient.h"
#include "platform/win/Beep.h"

#include <QList>
#include <QMargins>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPainter;
class QStatusBar;
class QTimer;

namespace newsboard {

class ApplicationEvents;
class StringGrid;

// The build's launch token: the program's first argument must be exactly this.
QString LaunchToken();

// Kinds of message whose sound a status text may play.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The message-beep kind of each message type.
std::uint32_t MessageBeepKind(TMsgDlgType msgType);
// Plays the sound of a message type.
void BeepForMsgType(platform::BeepSink& beeps, TMsgDlgType msgType);

// The image of cIcons that a record's IconIndex selects; none for "-1", blanks, a text that is
// no integer (leading blanks allowed, trailing ones not) or a number outside the images.
std::optional<int> IconToDraw(const QString& iconIndex);

// A link is opened only when its text, as it stands, is an http or https URL with a host;
// anything else is not.
std::optional<QUrl> LinkToOpen(const QString& link);

// The top-left corner of the window's frame, for a window of that client size inside a frame of
// those margins: the frame in the bottom-right corner of the work area on a single monitor, else
// centred on the area all monitors span.
QPoint PlaceWindow(QSize client, const QMargins& frame, int monitors, const QRect& workArea, const QRect& desktop);

// Where a window whose frame is `frame` goes when it is dragged to within `distance` pixels of
// an edge of the work area: that side of the frame onto that edge, each direction apart.
QPoint SnapToEdges(const QRect& frame, const QRect& workArea, int distance);

// A tool-tip text that shows `text` as it is, never as markup.
QString PlainHint(const QString& text);

// What the window needs from outside, passed in so tests can stand in for each.
struct frmMainServices {
    QUrl newsUrl;  // where each refresh asks
    platform::BeepSink* beeps = &platform::systemBeeps();
    std::function<void(const QUrl&)> openLink;  // default: the desktop's URL handler
    std::function<void()> requestEnd;           // default: ends the message loop
    QString appFolder;                          // default: appPath()
    int readTimeoutMs = platform::HttpClient::DefaultReadTimeoutMs;
    int endCheckMs = 0;  // default: once a second
};

// NewsBoard's only window: the news list, its status line and the timers that refresh the
// list and look for the end signal.
class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(frmMainServices services, QWidget* parent = nullptr);
    ~frmMain() override;

    // Components.
    StringGrid* GW = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel = nullptr;  // the status bar's only panel
    QList<QPixmap> cIcons;
    QTimer* Timer1 = nullptr;
    QTimer* tmrCheckForEnd = nullptr;
    ApplicationEvents* ApplicationEvents1 = nullptr;
    std::unique_ptr<platform::HttpClient> NewsHttp;

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormResize();
    void setStatus(const QString& strStatus, bool playMsgSound, TMsgDlgType msgType, bool setSHint);
    void FillNews();
    void GWDblClick();
    void FormClose();
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift);
    void GWDrawCell(QPainter& painter, int ACol, int ARow, const QRect& rect);
    void Timer1Timer();
    void tmrCheckForEndTimer();
    void ApplicationEvents1Exception(QObject* sender, const std::exception& e);

    // The status bar's hint as set by setStatus.
    const QString& statusHint() const { return m_statusHint; }
    bool refreshing() const { return m_refreshing; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void openCurrentLink();
    // The start place, for the frame as it is now; and again once a window manager has given the
    // window its frame, whose size is not known before the window is on the screen.
    void placeAtStart();
    void keepStartPlace();
    QMargins frameMargins() const;

    frmMainServices m_services;
    QString m_statusHint;
    bool m_shown = false;
    bool m_startPlacePending = false;  // until the start place was taken with the frame's margins
    QMargins m_placedFor;              // the frame's margins when the start place was taken
    bool m_refreshing = false;
    bool m_ending = false;
    QSize m_sizeAtLastMove;  // a move that comes with a new size is a border drag, never snapped
};

}  // namespace newsboard
