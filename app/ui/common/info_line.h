#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace velmora {

// A label and its value on one line, the value wrapping and selectable by
// the mouse once the pointer comes to it; with `copy` a button that copies
// the value. An empty value shows nothing and takes no space.
class InfoLine : public QWidget {
    Q_OBJECT

public:
    InfoLine(QString label, QString value, bool copy = false, QWidget *parent = nullptr);

    bool isEmpty() const { return _value.isEmpty(); }
    QLabel *valueLabel() const { return _valueLabel; }
    QToolButton *copyButton() const { return _copy; }

    void setVisible(bool visible) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString _value;
    QLabel *_valueLabel = nullptr;
    QToolButton *_copy = nullptr;
};

} // namespace velmora
