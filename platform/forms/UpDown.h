#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QToolButton;

namespace platform {

// The up-down (spin) control: two arrows beside a partner edit box. It has no text of its own;
// its value is written into the partner as decimal digits.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    void setBuddy(QLineEdit* buddy);
    QLineEdit* buddy() const { return m_buddy; }

    void setRange(int minimum, int maximum);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    void setIncrement(int increment) { m_increment = increment; }

    int value() const { return m_value; }
    // Clamped into the range; the partner then shows the value.
    void setValue(int value);

    // What the arrows do. They step from the partner's number when it holds one in the range,
    // else from the last value; they stop at the ends of the range rather than wrap.
    void stepUp() { step(+1); }
    void stepDown() { step(-1); }

    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

signals:
    void valueChanged(int value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void step(int direction);

    QPointer<QLineEdit> m_buddy;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    int m_min = 0;
    int m_max = 100;
    int m_increment = 1;
    int m_value = 0;
};

}  // namespace platform
