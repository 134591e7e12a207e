// A later copy in a process of its own: asks the copy named by argument 1 to come to the front
// and ends with 0 when it did, 3 when it did not, 2 when it is itself the first copy.
#include "platform/forms/RunningCopy.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 4;
    platform::RunningCopy copy(QString::fromLocal8Bit(argv[1]));
    if (copy.isFirst())
        return 2;
    return copy.bringRunningCopyToFront() ? 0 : 3;
}
