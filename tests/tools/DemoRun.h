#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace demotest {

// A folder of the test's own for one or more demo runs: the demo folder (demo/ or a name given),
// the programs' locks and the file dialog's remembered folders, so that nothing is shared with a
// user's demo or programs, or with another run. The programs are the test build's own.
class DemoRoot {
public:
    explicit DemoRoot(QString demoName = QStringLiteral("demo"));
    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString demoFolder() const { return m_dir.filePath(m_demoName); }
    // The environment of tools/run.sh; also that of a program the test starts beside a demo.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir m_dir;
    QString m_demoName;
    bool m_valid = false;
};

struct DemoRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
    // Some process the demo started still ran once it had ended (and a few seconds more).
    bool leftBehind = false;
};

// tools/run.sh <program> <arguments>, bounded. The demo runs in a process group of its own, so
// that all of it (the virtual display, the program, a stand-in) is ended with it, also when it
// overruns its bound.
DemoRun runDemo(const DemoRoot& root, const QString& program, const QStringList& arguments, int limitSeconds);

}  // namespace demotest
