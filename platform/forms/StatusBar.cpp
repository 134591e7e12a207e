/*
 * Maps integer ids to pane objects, each a thin wrapper around a label or a progress bar. The
 * widgets are children of the status bar and Qt deletes them; the wrappers belong to m_panes and
 * are deleted here. A text change goes to the widget first and is then announced to accessibility
 * clients.
 */
#include "platform/forms/StatusBar.h"

#include "platform/PlatformError.h"
#include "platform/forms/StatusBarAccessible.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace platform {

class StatusBar::TextPane final : public StatusBarPane {
public:
    explicit TextPane(QLabel* label) : m_label(label) {}
    void setText(const QString& text) override
    {
        m_label->setText(text);
        // Announced after the label has the text, so that a client that asks at once reads the new
        // one.
        announceStatusPaneChange(m_label);
    }
    QString text() const override { return m_label->text(); }
    void setVisible(bool visible) override { m_label->setVisible(visible); }
    // isHidden tells whether the pane itself was hidden; isVisible would also be false while the
    // window is not on screen.
    bool isVisible() const override { return !m_label->isHidden(); }
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
};

namespace {

// Shows the pane's text exactly as written: a progress format has no escape for "%", so
// "25 % " given as a format would show doubled or substituted percent signs.
class PaneBar final : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    QString text() const override { return m_text; }
    void setPaneText(const QString& text)
    {
        m_text = text;
        // The base class knows nothing of m_text, so the repaint must be asked for here.
        update();
    }

private:
    QString m_text;
};

}  // namespace

// The bar and its text are one pane: the text is drawn on the bar.
class StatusBar::BarPane final : public ProgressPane {
public:
    explicit BarPane(PaneBar* bar) : m_bar(bar) { m_bar->setTextVisible(true); }
    void setText(const QString& text) override
    {
        m_bar->setPaneText(text);
        announceStatusPaneChange(m_bar);
    }
    QString text() const override { return m_bar->text(); }
    void setVisible(bool visible) override { m_bar->setVisible(visible); }
    bool isVisible() const override { return !m_bar->isHidden(); }
    void setRange(int low, int high) override { m_bar->setRange(low, high); }
    // QProgressBar ignores a value outside its range: with 0 to 100, setPos(150) changes nothing.
    // Set the range first.
    void setPos(int pos) override { m_bar->setValue(pos); }
    int pos() const override { return m_bar->value(); }
    void setWidth(int pixels) override { m_bar->setFixedWidth(pixels); }

private:
    PaneBar* m_bar;
};

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

StatusBar::~StatusBar()
{
    // Runs before the base class deletes the child widgets; the wrappers' destructors do not touch
    // them.
    qDeleteAll(m_panes);
}

StatusBarPane* StatusBar::addPane(int id)
{
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("pane%1").arg(id));
    // Marked before the label joins the bar, so that it is not asked about while unmarked.
    exposeStatusPane(label);
    addPermanentWidget(label);
    auto* pane = new TextPane(label);
    // For a new id this deletes null, which does nothing. For an id in use, the pointer handed out
    // earlier becomes invalid.
    delete m_panes.value(id);
    m_panes.insert(id, pane);
    return pane;
}

ProgressPane* StatusBar::addProgressPane(int id)
{
    auto* bar = new PaneBar(this);
    bar->setObjectName(QStringLiteral("pane%1").arg(id));
    exposeStatusPane(bar);
    addPermanentWidget(bar);
    auto* pane = new BarPane(bar);
    delete m_panes.value(id);
    m_panes.insert(id, pane);
    return pane;
}

StatusBarPane* StatusBar::findPane(int id) const
{
    StatusBarPane* pane = m_panes.value(id);
    if (!pane)
        throw PlatformError(errnum::SubscriptOutOfRange, QStringLiteral("StatusBar"),
                            QStringLiteral("No status bar pane has the id %1.").arg(id));
    return pane;
}

void StatusBar::setPaneStyle(int id, unsigned style)
{
    // An unknown id throws in findPane. A progress pane fails the cast and is left as it is.
    auto* pane = dynamic_cast<TextPane*>(findPane(id));
    if (!pane)
        return;
    QLabel* label = pane->label();
    // A stretched pane takes the width the others leave.
    removeWidget(label);
    if (style & StyleStretch)
        insertPermanentWidget(0, label, 1);
    else
        insertPermanentWidget(0, label, 0);
    // removeWidget hides the label and inserting it again does not show it. A pane hidden through
    // setVisible(false) therefore reappears here.
    label->show();
    // The two bits are independent: 0x08000100 gives a stretched pane without a frame.
    label->setFrameShape((style & StyleNoBorder) ? QFrame::NoFrame : QFrame::StyledPanel);
}

}  // namespace platform
