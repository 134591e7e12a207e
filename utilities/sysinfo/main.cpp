#include "utilities/sysinfo/frmSI.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/CUSTOM/101")));
    // Loading the form is the whole run; the program ends while it is still loading.
    sysinfo::frmSI form;
    return 0;
}
