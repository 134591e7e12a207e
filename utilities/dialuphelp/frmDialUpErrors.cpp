/*
 * Builds the window that explains dial-up error codes: a code box with an up-down control and a
 * read-only, right-to-left description. The constructor completes the services, creates the
 * controls and then runs Form_Load, which can therefore rely on both. Edits of the code arrive at
 * txtCode_Change. Closing the window ends the process: closeEvent passes to Form_Unload, which
 * calls the exitProcess service.
 */
#include "utilities/dialuphelp/frmDialUpErrors.h"

#include "utilities/dialuphelp/frmDialUpErrorsLayout.h"
#include "utilities/dialuphelp/frmDialUpErrorsTexts.h"

#include "common/ErrorLog.h"
#include "common/ExitProcess.h"
#include "common/Trap.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/HelpFile.h"
#include "platform/forms/PlaceControl.h"
#include "platform/forms/RunningCopy.h"
#include "platform/forms/UpDown.h"
#include "platform/forms/WindowFrame.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QTextOption>

#include <cstdio>
#include <cstdlib>

namespace dialuphelp {
namespace {

// A control at its designed place, in the designed face at fontPixels.
template <class T>
T* place(QWidget* parent, const QString& name, const QRect& rect, int fontPixels)
{
    return platform::placeControl<T>(parent, name, rect, platform::tahomaFont(fontPixels));
}

// Services the caller supplied are kept and only empty ones get a default, so they can be called
// without a check.
void fillDefaults(frmDialUpErrorsServices& s)
{
    if (!s.endProgram)
        s.endProgram = [] {
            // _Exit runs no destructors or exit handlers and need not write out buffered output,
            // so the open streams are flushed first.
            std::fflush(nullptr);
            std::_Exit(0);
        };
    if (!s.exitProcess)
        s.exitProcess = [] { common::GetExitCurrentProcessX(); };
}

}  // namespace

QString LaunchToken()
{
    // The macro must expand to a string literal, since QStringLiteral accepts nothing else.
    return QStringLiteral(ROVU_DIALUPHELP_TOKEN);
}

frmDialUpErrors::frmDialUpErrors(frmDialUpErrorsServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    // Works on m_services because the parameter has already been moved from.
    fillDefaults(m_services);
    common::setLogTool(texts::AppTitle.toString());
    createControls();
    Form_Load();
}

frmDialUpErrors::~frmDialUpErrors() = default;

void frmDialUpErrors::createControls()
{
    setObjectName(QStringLiteral("frmDialUpErrors"));
    setWindowTitle(texts::Caption.toString());
    setLayoutDirection(Qt::RightToLeft);
    setFont(platform::tahomaFont(layout::SmallFont));
    platform::setWindowFrame(this, {.border = platform::FrameBorder::FixedSingle});
    setFixedSize(layout::WindowClient);

    // Never seen and never focused: it is there for Esc.
    btnUnload = place<QPushButton>(this, QStringLiteral("btnUnload"), layout::btnUnload, layout::SmallFont);
    btnUnload->setFocusPolicy(Qt::NoFocus);

    txtCode = place<QLineEdit>(this, QStringLiteral("txtCode"), layout::txtCode, layout::LargeFont);
    txtCode->setAlignment(Qt::AlignCenter);
    txtCode->setMaxLength(layout::CodeMaxLength);

    UpDown1 = place<platform::UpDown>(this, QStringLiteral("UpDown1"), layout::UpDown1, layout::SmallFont);
    // The up-down control needs its buddy to exist, so txtCode is created before it.
    UpDown1->setBuddy(txtCode);
    UpDown1->setRange(layout::CodeMinimum, layout::CodeMaximum);
    UpDown1->setIncrement(1);

    txtDescription =
        place<QPlainTextEdit>(this, QStringLiteral("txtDescription"), layout::txtDescription, layout::LargeFont);
    txtDescription->setReadOnly(true);
    txtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Right-aligned, and read from the right even where a line starts with a Latin word.
    QTextOption option = txtDescription->document()->defaultTextOption();
    // This option is a copy; nothing changes in the document until it is set back below.
    option.setAlignment(Qt::AlignRight);
    option.setTextDirection(Qt::RightToLeft);
    // With the horizontal scroll bar off, a word wider than the box could not be reached, so it
    // may break anywhere.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    txtDescription->document()->setDefaultTextOption(option);
    // A flat box keeps one pixel round its text, so that eight lines fit its height.
    txtDescription->document()->setDocumentMargin(layout::DescriptionMargin);
    txtDescription->setAccessibleName(texts::DescriptionName.toString());

    lblCode = place<QLabel>(this, QStringLiteral("lblCode"), layout::lblCode, layout::LargeFont);
    lblCode->setText(texts::CodeCaption.toString());
    // A screen reader names the box after the caption beside it.
    lblCode->setBuddy(txtCode);

    QWidget::setTabOrder(txtCode, txtDescription);

    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel->setContext(Qt::WindowShortcut);
    // Esc takes the button's path: click, btnUnload_Click, close(), closeEvent. A disabled button
    // ignores click(), so disabling btnUnload would also switch off Esc.
    connect(cancel, &QShortcut::activated, btnUnload, &QPushButton::click);
    connect(btnUnload, &QPushButton::clicked, this, &frmDialUpErrors::btnUnload_Click);
    // Connected after the controls are set up, so text changes made during set-up do not reach the
    // handler, while those from Form_Load on do.
    connect(txtCode, &QLineEdit::textChanged, this, &frmDialUpErrors::txtCode_Change);
    platform::installHelpKey(this);
}

void frmDialUpErrors::btnUnload_Click()
{
    common::Trap trap(QStringLiteral("btnUnload_Click"), texts::ClassLabel.toString());
    // close() delivers closeEvent before it returns, so the exit service runs inside this step.
    trap.step([&] { close(); });
}

void frmDialUpErrors::closeEvent(QCloseEvent* event)
{
    // Accepted first, so the window still closes if the exit service returns.
    event->accept();
    Form_Unload();
}

void frmDialUpErrors::Form_Unload()
{
    m_services.exitProcess();
}

}  // namespace dialuphelp
