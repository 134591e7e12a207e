#pragma once

#include <QPalette>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace platform {

class StatusBar;

// Stand-in for a window's command bars: they host the status bar and take their colours from
// resource images. A resource-image file has the skin files' form (Skin.h): one colour group
// per colour file, "Office2007Black.ini" naming [Office2007Black].
class CommandBars {
public:
    // The visual theme that draws the bars with the loaded resource images.
    static constexpr int ThemeResourceImages = 6;

    explicit CommandBars(QWidget* window);
    ~CommandBars();
    CommandBars(const CommandBars&) = delete;
    CommandBars& operator=(const CommandBars&) = delete;

    // The bars' status bar, made on first use along the window's bottom edge.
    StatusBar* statusBar();

    // Loads the colours of one group of a resource-image file. An empty path asks for no
    // images: the ones loaded before, if any, stay. Throws PlatformError (file or group missing),
    // keeping the images there were.
    void loadResourceImages(const QString& path, const QString& colourFile);
    bool imagesLoaded() const { return m_images.has_value(); }

    void setVisualTheme(int theme);
    int visualTheme() const { return m_theme; }

private:
    void applyLook();

    QWidget* m_window;
    QPointer<StatusBar> m_statusBar;
    std::optional<QPalette> m_images;
    int m_theme = 0;
};

}  // namespace platform
