#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace velmora {

class GlyphView;

// A tinted notice box: icon, title and text in a tone of the notice's colour,
// with an optional button (only when both its label and its action are
// given) and an optional close button.
class Notice : public QFrame {
    Q_OBJECT

public:
    Notice(QString icon, QString title, QString text, QColor color, std::optional<QString> actionLabel = {},
           std::function<void()> onAction = {}, std::function<void()> onClose = {}, QWidget *parent = nullptr);

    // The colours for the current brightness.
    QColor foreground() const;
    QColor background() const;
    // The text colour of the action button.
    QColor actionText() const;

    QPushButton *actionButton() const { return _action; }
    QToolButton *closeButton() const { return _close; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _restyle();

    QColor _color;
    bool _dark = false;
    GlyphView *_icon = nullptr;
    QLabel *_title = nullptr;
    QLabel *_text = nullptr;
    QPushButton *_action = nullptr;
    QToolButton *_close = nullptr;
};

} // namespace velmora
