#pragma once

#include <QHash>
#include <QStatusBar>

class QLabel;
class QProgressBar;

namespace platform {

// The command bars' status bar: panes addressed by id. A text pane, a progress pane (a bar
// with a text of its own) or a plain pane of the third kind.
class StatusBarPane {
public:
    virtual ~StatusBarPane() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
};

class ProgressPane : public StatusBarPane {
public:
    virtual void setRange(int low, int high) = 0;
    virtual void setPos(int pos) = 0;
    virtual int pos() const = 0;
    virtual void setWidth(int pixels) = 0;
};

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    // Pane style bits of the design.
    static constexpr unsigned StyleStretch = 0x08000000;
    static constexpr unsigned StyleNoBorder = 0x00000100;

    explicit StatusBar(QWidget* parent = nullptr);
    ~StatusBar() override;

    StatusBarPane* addPane(int id);
    ProgressPane* addProgressPane(int id);
    // Throws PlatformError when no pane has the id.
    StatusBarPane* findPane(int id) const;
    void setPaneStyle(int id, unsigned style);

private:
    class TextPane;
    class BarPane;
    QHash<int, StatusBarPane*> m_panes;
};

}  // namespace platform
