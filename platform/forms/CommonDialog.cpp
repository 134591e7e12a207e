/*
 * Shows a Qt open-file dialog from the control-style fields, or takes a preset answer instead.
 * showOpen records the request, then either uses that answer or runs the dialog from
 * makeOpenDialog; both ways end in fileName.
 */
#include "platform/forms/CommonDialog.h"

#include <QFileDialog>
#include <QStringList>

namespace platform {
namespace {

// Shared by all CommonDialog objects in the process.
std::optional<QString> g_nextAnswer;
std::optional<CommonDialog::Request> g_lastRequest;

}  // namespace

QString qtFilterFromControlFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // Takes parts in pairs: "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All (*.*)". A
    // last part without a partner is dropped, and an empty filter gives an empty text.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        entries.append(QStringLiteral("%1 (%2)").arg(parts.at(i), patterns));
    }
    return entries.join(QStringLiteral(";;"));
}

void CommonDialog::setNextAnswer(std::optional<QString> answer)
{
    g_nextAnswer = std::move(answer);
}

const std::optional<CommonDialog::Request>& CommonDialog::lastRequest()
{
    return g_lastRequest;
}

void CommonDialog::showOpen()
{
    // Recorded before fileName is overwritten, so the request keeps the name proposed.
    g_lastRequest = Request{initDir, filter, dialogTitle, fileName, owner};
    if (g_nextAnswer) {
        fileName = *g_nextAnswer;
        // An answer serves one call only.
        g_nextAnswer.reset();
        return;
    }
    const std::unique_ptr<QFileDialog> dialog = makeOpenDialog();
    fileName = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()
                   ? dialog->selectedFiles().constFirst()
                   : QString();
}

std::unique_ptr<QFileDialog> CommonDialog::makeOpenDialog() const
{
    auto dialog = std::make_unique<QFileDialog>(owner, dialogTitle, initDir, qtFilterFromControlFilter(filter));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile also accepts a name that does not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // A description that names its patterns already would show them twice.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setWindowModality(Qt::WindowModal);
    if (!fileName.isEmpty())
        dialog->selectFile(fileName);
    return dialog;
}

}  // namespace platform
