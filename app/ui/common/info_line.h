#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace velmora {

// A label and its value on one line, the value wrapping (inside a long word
// too) and selectable by the mouse once the pointer comes to it; with `copy`
// a button that copies the value. An empty value shows nothing and takes no
// space. The label's column is 120 wide, or as wide as the widest label
// among the lines beside it when that needs more.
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
    void showEvent(QShowEvent *event) override;

private:
    QString _value;
    QLabel *_labelLabel = nullptr;
    int _labelNeed = 0; // the label's column on its own
    QLabel *_valueLabel = nullptr;
    QToolButton *_copy = nullptr;
};

} // namespace velmora
