#include "utilities/timecalc/frmDlSpeedCalc.h"

#include "utilities/timecalc/frmDlSpeedCalcLayout.h"
#include "utilities/timecalc/frmDlSpeedCalcTexts.h"

#include "common/AppPath.h"
#include "common/ErrorLog.h"
#include "common/ExitProcess.h"
#include "common/FormIcon.h"
#include "common/SkinStyle.h"
#include "common/Trap.h"
#include "platform/PlatformError.h"
#include "platform/forms/Application.h"
#include "platform/forms/ComboBoxAccessible.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/HelpFile.h"
#include "platform/forms/PlaceControl.h"
#include "platform/forms/RunningCopy.h"
#include "platform/forms/WindowFrame.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#ifndef ROVU_TIMECALC_TOKEN
#error "ROVU_TIMECALC_TOKEN must be set by the build"
#endif

namespace timecalc {
namespace {

const QString kClassLabel = texts::ClassLabel.toString();

// The designed face; the boxes ask for its "Tornado" cut first.
QFont boxFont(int pixelSize)
{
    QFont f = platform::tahomaFont(pixelSize);
    f.setFamilies({QStringLiteral("Tornado Tahoma"), QStringLiteral("Tahoma")});
    return f;
}

using platform::placeControl;

// Each caption opens with its colon, which belongs next to the box on the caption's left. Drawn
// as a left-to-right paragraph, the Persian words still read from the right and end at the colon;
// an automatic direction would move the colon to the far right.
class CaptionLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(contentsRect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextForceLeftToRight, text());
    }
};

// Whether a key press types a character into a box. X11 gives Delete the character U+007F and
// Tab the character 9; neither types anything: Delete edits the text and Tab moves the focus.
bool typesACharacter(const QKeyEvent& key)
{
    if (key.text().isEmpty())
        return false;
    switch (key.key()) {
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        return key.text().at(0) != QChar(0x7f);
    }
}

// A launch-line field the line does not have is an error of its own.
QString field(const QStringList& fields, int index)
{
    if (index >= fields.size())
        throw platform::PlatformError(platform::errnum::SubscriptOutOfRange, QStringLiteral("TimeCalc"),
                                      QStringLiteral("Subscript out of range"));
    return fields.at(index);
}

void fillDefaults(frmDlSpeedCalcServices& s)
{
    if (s.arguments.isEmpty())
        s.arguments = QCoreApplication::arguments();
    if (!s.exitProcess)
        s.exitProcess = [] { common::GetExitCurrentProcessX(); };
}

}  // namespace

QString LaunchToken()
{
    return QStringLiteral(ROVU_TIMECALC_TOKEN);
}

frmDlSpeedCalc::frmDlSpeedCalc(frmDlSpeedCalcServices services, QWidget* parent)
    : QWidget(parent), CommandBars(this), m_services(std::move(services))
{
    fillDefaults(m_services);
    common::setLogTool(texts::ToolLabel.toString());
    createControls();
    Form_Load();
}

frmDlSpeedCalc::~frmDlSpeedCalc() = default;

void frmDlSpeedCalc::createControls()
{
    setObjectName(QStringLiteral("frmDlSpeedCalc"));
    setWindowTitle(texts::Caption.toString());
    setLayoutDirection(Qt::RightToLeft);
    setFont(platform::tahomaFont(layout::WindowFontPx));
    platform::setWindowFrame(this, {.border = platform::FrameBorder::FixedSingle});

    const QFont labelFont = platform::tahomaFont(layout::ControlFontPx);
    const QFont numberFont = boxFont(layout::ControlFontPx);

    // Enter anywhere presses it; it lies outside the client area and takes no focus.
    btnUnload = placeControl<QPushButton>(this, QStringLiteral("btnUnload"), layout::btnUnload, labelFont);
    btnUnload->setFocusPolicy(Qt::NoFocus);

    PushButton1 = placeControl<QPushButton>(this, QStringLiteral("PushButton1"), layout::PushButton1, labelFont);
    PushButton1->setFlat(true);
    PushButton1->setFocusPolicy(Qt::NoFocus);
    PushButton1->setIconSize(QSize(48, 48));

    txtSpeed = placeControl<QLineEdit>(this, QStringLiteral("txtSpeed"), layout::txtSpeed, numberFont);
    txtSize = placeControl<QLineEdit>(this, QStringLiteral("txtSize"), layout::txtSize, numberFont);
    cbSize = placeControl<QComboBox>(this, QStringLiteral("cbSize"), layout::cbSize, labelFont);
    cbSpeed = placeControl<QComboBox>(this, QStringLiteral("cbSpeed"), layout::cbSpeed, labelFont);
    lblFileSize = placeControl<CaptionLabel>(this, QStringLiteral("lblFileSize"), layout::lblFileSize, labelFont,
                                             texts::FileSizeCaption.toString());
    lblDlSpeed = placeControl<CaptionLabel>(this, QStringLiteral("lblDlSpeed"), layout::lblDlSpeed, labelFont,
                                            texts::SpeedCaption.toString());
    // A screen reader names each box after the caption beside it.
    lblFileSize->setBuddy(txtSize);
    lblDlSpeed->setBuddy(txtSpeed);
    platform::nameComboBox(cbSize, texts::SizeUnitName.toString());
    platform::nameComboBox(cbSpeed, texts::SpeedUnitName.toString());

    QWidget::setTabOrder(txtSize, cbSize);
    QWidget::setTabOrder(cbSize, txtSpeed);
    QWidget::setTabOrder(txtSpeed, cbSpeed);
    for (QWidget* w : std::initializer_list<QWidget*>{txtSize, txtSpeed, cbSize, cbSpeed, this})
        w->installEventFilter(this);

    connect(btnUnload, &QPushButton::clicked, this, &frmDlSpeedCalc::btnUnload_Click);
    connect(txtSize, &QLineEdit::textChanged, this, &frmDlSpeedCalc::txtSize_Change);
    connect(txtSpeed, &QLineEdit::textChanged, this, &frmDlSpeedCalc::txtSpeed_Change);
    connect(cbSize, &QComboBox::currentIndexChanged, this, &frmDlSpeedCalc::cbSize_Click);
    connect(cbSpeed, &QComboBox::currentIndexChanged, this, &frmDlSpeedCalc::cbSpeed_Click);
}

void frmDlSpeedCalc::Form_Load()
{
    common::Trap trap(QStringLiteral("Form_Load"), kClassLabel);
    const QString argumentText = platform::argumentText(m_services.arguments);
    // Blanks alone count as empty; a tab or any other character does not.
    if (argumentText.count(u' ') == argumentText.size())
        return;
    const QStringList fields = argumentText.split(u'*', Qt::KeepEmptyParts);
    if (fields.at(0) != LaunchToken())
        return;

    // Records go to the program's folder from the first one on, the running-copy step's included.
    trap.step([&] { appFolder = m_services.appFolder.isEmpty() ? common::appPath() : m_services.appFolder; });
    common::setLogFolder(appFolder);
    m_runningCopy = std::make_unique<platform::RunningCopy>(texts::AppTitle.toString());
    if (!m_runningCopy->isFirst()) {
        trap.step([&] {
            if (!m_runningCopy->bringRunningCopyToFront(m_services.runningCopyTimeoutMs))
                throw platform::PlatformError(platform::errnum::Fail, QStringLiteral("TimeCalc"),
                                              QStringLiteral("The running copy's window could not be activated."));
        });
        return;
    }
    m_runningCopy->setWindow(this);

    common::getMeICON(this, QStringLiteral("APPICON"), QStringLiteral("Custom"));
    PushButton1->setIcon(windowIcon());
    // A lock that cannot be made lets the start go on, as does a socket that cannot listen.
    if (m_runningCopy->lock().unavailable())
        trap.step([&] { throw m_runningCopy->lock().failure(); });
    else if (!m_runningCopy->listening())
        trap.step([&] { throw m_runningCopy->listenFailure(); });

    trap.step([&] { serverFolder = field(fields, 1); });
    trap.step([&] { styleName = field(fields, 2); });
    helpFile = serverFolder + QStringLiteral("Help.chm");
    platform::setHelpFile(helpFile);
    platform::installHelpKey(this);

    setUpLook();

    for (const QStringView unit : texts::SizeUnits)
        cbSize->addItem(unit.toString());
    cbSize->setCurrentIndex(layout::SizeUnitAtStart);
    for (const QStringView unit : texts::SpeedUnits)
        cbSpeed->addItem(unit.toString());
    cbSpeed->setCurrentIndex(layout::SpeedUnitAtStart);

    CreateStatusBar();

    setFixedSize(layout::WindowClient);
    // Centred on the screen when it first shows.
    platform::centreOnScreen(this);
    m_started = true;
}

void frmDlSpeedCalc::setUpLook()
{
    common::Trap trap(QStringLiteral("Form_Load"), kClassLabel);
    if (const common::SkinStyle* style = common::loadSkinStyle(SkinFramework1, serverFolder, styleName, trap)) {
        // A style without resource images asks for them with an empty path, not the bare folder.
        const QString images = *style->imageFile ? common::skinPath(serverFolder, style->imageFile) : QString();
        SetResourceImages(images, QLatin1String(style->imageColourFile));
    }
    common::applySkin(SkinFramework1, this, trap);
}

void frmDlSpeedCalc::btnUnload_Click()
{
    common::Trap trap(QStringLiteral("btnUnload_Click"), kClassLabel);
    trap.step([&] { close(); });
}

void frmDlSpeedCalc::Form_QueryUnload()
{
    stopCalc = true;
    m_services.exitProcess();
}

void frmDlSpeedCalc::Form_Unload()
{
    stopCalc = true;
}

void frmDlSpeedCalc::closeEvent(QCloseEvent* event)
{
    if (!m_unloaded) {
        Form_QueryUnload();
        // Only reached when the immediate exit did not end the process.
        m_unloaded = true;
        Form_Unload();
    }
    event->accept();
}

bool frmDlSpeedCalc::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The hidden default button takes Enter before any box sees it.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        btnUnload->click();
        return true;
    }
    if ((watched == txtSize || watched == txtSpeed) && typesACharacter(*key)) {
        int KeyAscii = key->text().at(0).unicode();
        if (watched == txtSize)
            txtSize_KeyPress(KeyAscii);
        else
            txtSpeed_KeyPress(KeyAscii);
        if (KeyAscii == 0)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace timecalc
