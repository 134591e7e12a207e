/*
 * Keeps one help file path and one optional opener for the whole process. showHelp turns the path
 * into an absolute file URL and hands it to the opener, or to the desktop when none is set. The F1
 * shortcut reads both at the key press, so they may be set after installHelpKey.
 */
#include "platform/forms/HelpFile.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QShortcut>
#include <QWidget>

namespace platform {
namespace {

QString g_helpFile;
std::function<bool(const QUrl&)> g_opener;

}  // namespace

void setHelpFile(const QString& path)
{
    g_helpFile = path;
}

QString helpFile()
{
    return g_helpFile;
}

void installHelpKey(QWidget* window)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, [] { showHelp(); });
}

bool showHelp()
{
    // With no path set, F1 does nothing.
    if (g_helpFile.isEmpty())
        return false;
    // A file name without a folder is looked for in the current directory.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(g_helpFile).absoluteFilePath());
    return g_opener ? g_opener(url) : QDesktopServices::openUrl(url);
}

void setHelpOpener(std::function<bool(const QUrl&)> opener)
{
    g_opener = std::move(opener);
}

}  // namespace platform
