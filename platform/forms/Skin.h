#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

// Stand-in for the skin framework. A skin file is an INI text whose group, named after a colour
// file ("NormalBlack.ini" gives [NormalBlack]), maps palette roles to colours:
//   [NormalBlack]
//   Window=#2b2b2b
//   WindowText=#f0f0f0
// Roles: Window, WindowText, Base, Text, Button, ButtonText, Highlight, HighlightedText; each
// may be given apart for disabled controls with a "Disabled" prefix (DisabledWindowText=#888888).
// A missing file or group throws PlatformError and leaves the plain look.
class SkinFramework {
public:
    // Modules that the original skin must not draw; kept only so callers read as designed.
    void excludeModule(const QString& module) { m_excluded.append(module); }
    const QStringList& excludedModules() const { return m_excluded; }

    void loadSkin(const QString& skinFile, const QString& colourFile);
    void applyWindow(QWidget* window);
    void setApplyOptions(int options) { m_applyOptions = options; }
    int applyOptions() const { return m_applyOptions; }
    bool loaded() const { return m_loaded; }

private:
    QStringList m_excluded;
    QPalette m_palette;
    bool m_loaded = false;
    int m_applyOptions = 0;
};

// Reads one colour group of a skin-style file into a palette; throws PlatformError.
QPalette loadSkinPalette(const QString& file, const QString& colourFile, const QPalette& base);

}  // namespace platform
