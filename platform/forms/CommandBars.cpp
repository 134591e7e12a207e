/*
 * Creates a window's status bar on demand and colours it from a loaded palette. Theme, images and
 * bar may arrive in any order, since each step ends in applyLook.
 */
#include "platform/forms/CommandBars.h"

#include "platform/forms/Skin.h"
#include "platform/forms/StatusBar.h"

#include <QWidget>

namespace platform {

CommandBars::CommandBars(QWidget* window) : m_window(window) {}

CommandBars::~CommandBars() = default;

StatusBar* CommandBars::statusBar()
{
    // m_statusBar is a QPointer, so a bar deleted elsewhere reads as null and is made anew.
    if (!m_statusBar) {
        m_statusBar = new StatusBar(m_window);
        m_statusBar->setObjectName(QStringLiteral("StatusBar"));
        applyLook();
    }
    return m_statusBar;
}

void CommandBars::loadResourceImages(const QString& path, const QString& colourFile)
{
    if (path.isEmpty())
        return;
    // A throw here leaves m_images unassigned.
    m_images = loadSkinPalette(path, colourFile, QPalette());
    applyLook();
}

void CommandBars::setVisualTheme(int theme)
{
    m_theme = theme;
    applyLook();
}

void CommandBars::applyLook()
{
    if (!m_statusBar)
        return;
    if (m_theme == ThemeResourceImages && m_images) {
        m_statusBar->setPalette(*m_images);
        m_statusBar->setAutoFillBackground(true);
    } else {
        // An empty palette lets the bar inherit its colours again.
        m_statusBar->setPalette(QPalette());
        m_statusBar->setAutoFillBackground(false);
    }
}

}  // namespace platform
