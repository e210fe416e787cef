// Counts the paint events of one widget, so a benchmark can wait until the
// widget has drawn what it measures, and the pixels they painted.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRect>
#include <QWidget>

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int Count() const { return m_count; }
    // The pixels of all paint events' regions (device-independent).
    double Pixels() const { return m_pixels; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++m_count;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                m_pixels += double(rect.width()) * rect.height();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
    double m_pixels = 0;
};
