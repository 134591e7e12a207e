#pragma once

#include <QString>

namespace newsboard {

// The program: the launch token, the title, the look, the single instance, then the window
// until an end request. Exit code 0 on every path.
int RunNewsBoard(int argc, char** argv, const QString& newsHost);

}  // namespace newsboard
