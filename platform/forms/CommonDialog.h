#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace platform {

// The common dialog control's open-file dialog, modal to its owner. The filter is written the
// control's way: "description|patterns" pairs joined by "|", patterns separated by ";".
class CommonDialog {
public:
    QWidget* owner = nullptr;
    int flags = 0;
    QString fileName;
    QString initDir;
    QString filter;
    QString dialogTitle;

    // Shows the dialog; afterwards fileName holds the chosen file, or "" when cancelled.
    void showOpen();
    // The dialog showOpen shows, not yet shown: right to left, each filter's text shown once.
    std::unique_ptr<QFileDialog> makeOpenDialog() const;

    // Test seam: the next showOpen answers with this name (std::nullopt: show for real) and
    // records what it was asked.
    struct Request {
        QString initDir, filter, title, fileName;
        QWidget* owner = nullptr;
    };
    static void setNextAnswer(std::optional<QString> answer);
    static const std::optional<Request>& lastRequest();
};

// "desc|*.a;*.b" becomes Qt's "desc (*.a *.b)".
QString qtFilterFromControlFilter(const QString& filter);

}  // namespace platform
