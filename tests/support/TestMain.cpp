// The QApplication must exist before any widget a test makes.
#include <QApplication>

#include <gtest/gtest.h>

#include <sys/resource.h>

int main(int argc, char** argv)
{
    // The listener tests hold a few thousand loopback connections at once, beyond the usual soft
    // limit of 1024 descriptors.
    if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
