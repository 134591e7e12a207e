// The floor of the start-up benchmark: the converter window's controls at their places, with
// their texts and fonts, built from plain Qt widgets and none of the converter's own code.
#include "converter/core/frmMainLayout.h"
#include "converter/core/frmMainTexts.h"
#include "platform/forms/Fonts.h"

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

QFont tahoma(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

template <class T, class... Args>
T* place(QWidget* parent, const QRect& rect, const QFont& font, Args&&... args)
{
    auto* control = new T(std::forward<Args>(args)..., parent);
    control->setGeometry(rect);
    control->setFont(font);
    return control;
}

QIcon square(const QColor& colour)
{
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
    QWidget window;
    window.setWindowTitle(texts::Caption.toString());
    window.setLayoutDirection(Qt::RightToLeft);
    window.setFont(tahoma(12));
    auto* box = place<QGroupBox>(&window, layout::gbox1, tahoma(12));
    for (int i = 0; i < 4; ++i)
        place<QLabel>(box, layout::lblCopyRight[i], tahoma(13), texts::CopyRight[i].toString());
    place<QLabel>(box, layout::lblUserInfo, tahoma(13), texts::UserInfo.toString());
    place<QLineEdit>(box, layout::txtBUPathGhaleb, tahoma(12))->setReadOnly(true);
    place<QPushButton>(box, layout::btnSelectPath, tahoma(13), texts::SelectPath.toString());
    place<QLineEdit>(box, layout::txtBuPath, tahoma(12))->setFrame(false);
    for (const layout::Box& row : layout::Boxes)
        place<QCheckBox>(box, row.place, tahoma(13), row.caption.toString());
    place<QPushButton>(&window, layout::btnOk, tahoma(13), square(Qt::darkGreen), texts::Ok.toString())
        ->setIconSize(QSize(32, 32));
    place<QPushButton>(&window, layout::btnCancel, tahoma(13), square(Qt::darkRed), texts::Cancel.toString())
        ->setIconSize(QSize(32, 32));
    auto* status = new QStatusBar(&window);
    status->addWidget(new QLabel, 1);
    auto* progress = new QProgressBar;
    progress->setFixedWidth(170);
    progress->setValue(0);
    status->addPermanentWidget(progress);
    status->addPermanentWidget(new QLabel);
    status->setGeometry(0, layout::WindowClient.height(), layout::WindowClient.width(), status->sizeHint().height());
    window.setFixedSize(layout::WindowClient.width(), layout::WindowClient.height() + status->height());
    window.show();
    return QApplication::exec();
}
