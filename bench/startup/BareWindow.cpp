// The yardstick of the start-up benchmark: a bare window with one Persian label.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("مبدل بانک اطلاعاتي نسخه 2.9.7"));
    label.setLayoutDirection(Qt::RightToLeft);
    label.resize(440, 344);
    label.show();
    return QApplication::exec();
}
