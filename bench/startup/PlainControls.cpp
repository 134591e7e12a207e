// The floor of the start-up benchmark: the converter window's controls at their places, with
// their texts and fonts, built from plain Qt widgets and none of the converter's own code.
#include "converter/core/frmMainLayout.h"
#include "converter/core/frmMainTexts.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/PlaceControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace {

// QPixmap needs a running GUI application, so call this only after main has made its QApplication.
QIcon square(const QColor& colour)
{
    // The same 32 by 32 as the setIconSize of both buttons, so the colour fills the icon area
    // without scaling.
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

}  // namespace

int main(int argc, char** argv)
{
    namespace layout = converter::layout;
    namespace texts = converter::texts;
    QApplication app(argc, argv);
    platform::substituteMissingFonts();
    // Declared after app, so it is destroyed first, and its child widgets go with it.
    QWidget window;
    window.setWindowTitle(texts::Caption.toString());
    // Children inherit the direction unless they set their own.
    window.setLayoutDirection(Qt::RightToLeft);
    using platform::placeControl;
    const QFont small = platform::tahomaFont(12);
    const QFont large = platform::tahomaFont(13);
    window.setFont(small);
    auto* box = placeControl<QGroupBox>(&window, QString(), layout::gbox1, small);
    for (int i = 0; i < 4; ++i)
        placeControl<QLabel>(box, QString(), layout::lblCopyRight[i], large, texts::CopyRight[i].toString());
    placeControl<QLabel>(box, QString(), layout::lblUserInfo, large, texts::UserInfo.toString());
    placeControl<QLineEdit>(box, QString(), layout::txtBUPathGhaleb, small)->setReadOnly(true);
    placeControl<QPushButton>(box, QString(), layout::btnSelectPath, large, texts::SelectPath.toString());
    placeControl<QLineEdit>(box, QString(), layout::txtBuPath, small)->setFrame(false);
    // One check box per table row, so a row added to the table appears here without further code.
    for (const layout::Box& row : layout::Boxes)
        placeControl<QCheckBox>(box, QString(), row.place, large, row.caption.toString());
    placeControl<QPushButton>(&window, QString(), layout::btnOk, large, square(Qt::darkGreen), texts::Ok.toString())
        ->setIconSize(QSize(32, 32));
    placeControl<QPushButton>(&window, QString(), layout::btnCancel, large, square(Qt::darkRed),
                              texts::Cancel.toString())
        ->setIconSize(QSize(32, 32));
    // The window is a plain QWidget, not a QMainWindow, so nothing positions the bar; its geometry
    // is set by hand below.
    auto* status = new QStatusBar(&window);
    // Stretch 1 gives this empty label the width the permanent widgets leave over.
    status->addWidget(new QLabel, 1);
    auto* progress = new QProgressBar;
    progress->setFixedWidth(170);
    // A new QProgressBar stands below its minimum and shows no percentage until a value is set.
    progress->setValue(0);
    status->addPermanentWidget(progress);
    status->addPermanentWidget(new QLabel);
    // Taken once all widgets are in, so the height hint counts them; the bar starts where the
    // client area ends.
    status->setGeometry(0, layout::WindowClient.height(), layout::WindowClient.width(), status->sizeHint().height());
    // Reads the bar's height just set, so it must come after setGeometry: a client height of 300
    // and a bar of 22 give 322.
    window.setFixedSize(layout::WindowClient.width(), layout::WindowClient.height() + status->height());
    window.show();
    return QApplication::exec();
}
