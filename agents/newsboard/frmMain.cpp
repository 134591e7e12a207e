// The window: its components, placement, columns, links, timers and closing.
#include "agents/newsboard/frmMain.h"

#include "agents/newsboard/ApplicationEvents.h"
#include "agents/newsboard/StringGrid.h"
#include "agents/newsboard/frmMainLayout.h"
#include "agents/newsboard/frmMainTexts.h"
#include "agents/newsboard/uCommunication.h"
#include "agents/newsboard/uStringFuncs.h"

#include "common/AppPath.h"
#include "common/EndSignalFile.h"
#include "common/Trim.h"
#include "platform/forms/StatusBarAccessible.h"
#include "platform/forms/WindowFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <QVBoxLayout>

namespace newsboard {

std::optional<QUrl> LinkToOpen(const QString& link)
{
    // The text as it stands: blanks around it make it no URL, and it is not opened.
    const QUrl url(link, QUrl::StrictMode);
    // The host test already refuses mailto links and file URLs without a host. QUrl stores the
    // scheme in lower case, so a link typed with HTTP in capitals passes the comparison below.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() != u"http" && url.scheme() != u"https")
        return std::nullopt;
    return url;
}

frmMain::frmMain(frmMainServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    // Empty services get their defaults before anything else is set up: FormCreate already needs
    // appFolder, and the timers started in createControls later call through these members.
    if (!m_services.openLink)
        m_services.openLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    if (!m_services.requestEnd)
        m_services.requestEnd = [] { QCoreApplication::exit(0); };
    if (m_services.appFolder.isEmpty())
        m_services.appFolder = common::appPath();
    NewsHttp = CreateNewsHttp();
    NewsHttp->setReadTimeoutMs(m_services.readTimeoutMs);
    createControls();
    FormCreate();
}

frmMain::~frmMain() = default;

void frmMain::createControls()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(texts::Caption.toString());
    setLayoutDirection(Qt::RightToLeft);
    QFont font(texts::FontFace.toString());
    font.setPixelSize(layout::FontPixels);
    setFont(font);
    platform::setWindowFrame(this, {.border = platform::FrameBorder::Sizable, .minimizeBox = true, .maximizeBox = true});
    resize(layout::Client);

    GW = new StringGrid(layout::ColumnCount, layout::FixedColumns, this);
    GW->setObjectName(QStringLiteral("GW"));
    GW->setRowCountWithHeader(2);
    GW->verticalHeader()->setDefaultSectionSize(layout::RowHeight);
    GW->verticalHeader()->setMinimumSectionSize(layout::RowHeight);
    GW->horizontalHeader()->setFixedHeight(layout::RowHeight);
    for (int col = 0; col < layout::ColumnCount; ++col)
        GW->setColumnWidth(col, layout::DesignWidths[col]);
    GW->setSelectionBehavior(QAbstractItemView::SelectRows);
    GW->setSelectionMode(QAbstractItemView::SingleSelection);
    GW->setToolTip(texts::GridHint.toString());
    GW->setAccessibleName(texts::GridName.toString());
    GW->setDrawCell(
        [this](QPainter& painter, int col, int row, const QRect& rect) { GWDrawCell(painter, col, row, rect); });
    // The grid itself receives the keys, but mouse events and inner size changes arrive at its
    // viewport, and the header has a viewport of its own. Each therefore needs the filter.
    GW->installEventFilter(this);
    GW->viewport()->installEventFilter(this);
    GW->horizontalHeader()->viewport()->installEventFilter(this);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(layout::StatusBarHeight);
    StatusPanel = new QLabel(StatusBar1);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setTextFormat(Qt::PlainText);
    StatusPanel->setFixedWidth(layout::StatusPanelWidth);
    platform::exposeStatusPane(StatusPanel);
    StatusBar1->addWidget(StatusPanel);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(GW);
    column->addWidget(StatusBar1);

    // An image's position here is the index that IconToDraw returns. One that fails to load is
    // still appended, as a null pixmap, so the images after it keep their indexes; GWDrawCell
    // skips null ones.
    for (const char* name : layout::IconNames)
        cIcons.append(QPixmap(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)), "PNG"));  // no format sniffing

    ApplicationEvents1 = new ApplicationEvents(this);
    ApplicationEvents1->setOnException(
        [this](QObject* sender, const std::exception& e) { ApplicationEvents1Exception(sender, e); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(layout::RefreshMs);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1Timer);
    Timer1->start();
    tmrCheckForEnd = new QTimer(this);
    // Zero or a negative interval selects the default of 1000 ms.
    tmrCheckForEnd->setInterval(m_services.endCheckMs > 0 ? m_services.endCheckMs : layout::EndCheckMs);
    connect(tmrCheckForEnd, &QTimer::timeout, this, &frmMain::tmrCheckForEndTimer);
    tmrCheckForEnd->start();
}

void frmMain::FormCreate()
{
    QFont menuFont = QApplication::font("QMenu");
    menuFont.setFamily(texts::FontFace.toString());
    QApplication::setFont(menuFont, "QMenu");
    QFont hintFont = QToolTip::font();
    hintFont.setFamily(texts::FontFace.toString());
    QToolTip::setFont(hintFont);

    // The window has its designed size at this point, so the user cannot make it smaller than 509
    // x 377.
    setMinimumSize(size());
    // The result is dropped on purpose of order: a signal found here, before the message loop
    // runs, does not end this run, while tmrCheckForEndTimer acts on one found later.
    common::takeEndSignal(m_services.appFolder + texts::EndSignalName.toString(), common::sayEndSignalRefusal());
}

// Must run once per window, which showEvent ensures through m_shown: the date column is widened
// from its present width, so a second run would widen it again.
void frmMain::FormShow()
{
    m_startPlacePending = true;
    placeAtStart();

    GW->setCell(layout::ColId, 0, texts::HeaderId.toString());
    // The date column takes over the space of the id column: 132 + 15 + 3 = 150 pixels. This has
    // to come before the loop that hides column 0, since a hidden column reports a width of 0.
    GW->setColumnWidth(layout::ColDate, GW->columnWidth(layout::ColDate) + GW->columnWidth(layout::ColId) + 3);
    for (const int col : layout::HiddenColumns)
        GW->setColumnHidden(col, true);
    GW->setCell(layout::ColNumber, 0, texts::HeaderNumber.toString());
    GW->setCell(layout::ColTitle, 0, texts::HeaderTitle.toString());
    GW->setCell(layout::ColDate, 0, texts::HeaderDate.toString());

    // The title column takes the rest of the width with column 3 at its shown width.
    FormResize();
    // Right after the window is on the screen, so the wait is seen in its status line.
    QTimer::singleShot(0, this, &frmMain::FillNews);
}

void frmMain::FormResize()
{
    // With an inner width of 500 after FormShow, the title gets 500 - 150 - 27 - 3 = 320 pixels.
    // The hidden columns take no space and are left out of the sum.
    GW->setColumnWidth(layout::ColTitle,
                       GW->clientWidth() - GW->columnWidth(layout::ColDate) - GW->columnWidth(layout::ColNumber) - 3);
}

void frmMain::openCurrentLink()
{
    // Without a current row this reads grid row 0, the header, whose link column is given no text,
    // so the method ends at the test below. The trimmed text serves that test alone; LinkToOpen
    // gets the link untrimmed.
    const QString link = GW->cell(layout::ColLink, GW->currentGridRow());
    if (common::trimControl(link).isEmpty())
        return;
    if (const std::optional<QUrl> url = LinkToOpen(link))
        m_services.openLink(*url);
}

void frmMain::GWDblClick()
{
    openCurrentLink();
}

void frmMain::FormKeyUp(int& key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        openCurrentLink();
}

void frmMain::Timer1Timer()
{
    FillNews();
}

// This tick can arrive while FillNews is still waiting for its reply, because messages are handled
// during the request.
void frmMain::tmrCheckForEndTimer()
{
    if (!common::takeEndSignal(m_services.appFolder + texts::EndSignalName.toString(), common::sayEndSignalRefusal()))
        return;
    // A refresh that waits is given up: the end does not wait for the news host.
    m_ending = true;
    // The flag is set before the abort: FillNews tests m_ending as soon as GetNews returns, and
    // then leaves the list and the status line as they are.
    NewsHttp->abort();
    m_services.requestEnd();
}

// Returning normally ends the exception's journey: dispatch reports true, notify does not rethrow,
// and the message loop goes on without showing the user anything.
void frmMain::ApplicationEvents1Exception(QObject*, const std::exception& e)
{
    [[maybe_unused]] const QString message = QString::fromLocal8Bit(e.what());
}

void frmMain::FormClose()
{
    // Nothing sets m_ending back, so later timer ticks no longer start a request, and one in
    // progress leaves the list alone when it returns.
    m_ending = true;
    NewsHttp->abort();
}

void frmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again, for instance after the window was minimized; the start place, the
    // columns and the first refresh belong to the first one.
    if (m_shown)
        return;
    m_shown = true;
    // The native window exists only once the widget is being shown, so its filter is installed
    // here and not with the others in createControls.
    if (QWindow* handle = windowHandle())
        handle->installEventFilter(this);
    FormShow();
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    keepStartPlace();
    FormResize();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

// Serves releases that arrive while the grid does not have the focus; those sent to the grid are
// consumed in eventFilter.
void frmMain::keyReleaseEvent(QKeyEvent* event)
{
    int key = event->key();
    FormKeyUp(key, event->modifiers());
    QWidget::keyReleaseEvent(event);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reach the form before the grid, and a double-click anywhere on the grid counts.
    if (watched == GW && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        int code = key->key();
        FormKeyUp(code, key->modifiers());
        return true;  // handled once, not again when it would bubble up to the form
    }
    // A window manager has framed the window by the time it is first on the screen.
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        QTimer::singleShot(0, this, &frmMain::keepStartPlace);
    // The grid's inner width also changes when its vertical scroll bar comes or goes.
    if (watched == GW->viewport() && event->type() == QEvent::Resize)
        FormResize();
    // Both areas open the link of the current row, so a double-click on the header does not choose
    // another one. The event is not consumed, and the grid still handles it afterwards.
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == GW->viewport() || watched == GW->horizontalHeader()->viewport())) {
        GWDblClick();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace newsboard
