#pragma once

#include <QFrame>
#include <QPoint>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace velmora {

class SwitchButton;

// One row of a list card: an optional view in front (an icon), the title,
// the subtitle below it when it has text, and an optional view at the end.
// A tile with an action shows a pointing hand and runs it on a click, Enter
// or Space.
class Tile : public QFrame {
    Q_OBJECT

public:
    // The title and the subtitle are the texts of their keys, again after
    // each language change; without a subtitle key the subtitle is empty.
    explicit Tile(const QString &titleKey = {}, const QString &subtitleKey = {}, QWidget *parent = nullptr);

    // The tile owns the views it is given; a second one replaces the first.
    void setLeading(QWidget *view);
    void setTrailing(QWidget *view);
    // A composed subtitle (not bound to a key); the empty text hides it.
    void setSubtitle(const QString &text);
    // What a tap does; an empty one makes the tile inert.
    void setAction(std::function<void()> action);

    QLabel *titleLabel() const { return _title; }
    // Made, hidden, when first asked for on a tile without a subtitle.
    QLabel *subtitleLabel() const;
    QWidget *leading() const { return _leading; }
    QWidget *trailing() const { return _trailing; }
    bool acts() const { return bool(_action); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *_makeSubtitle();

    QHBoxLayout *_row = nullptr;
    QVBoxLayout *_texts = nullptr;
    QWidget *_leading = nullptr;
    QWidget *_trailing = nullptr;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    std::function<void()> _action;
    QPoint _pressedAt;
};

// A tile that ends in a switch; a tap on the row flips the switch as a click
// on it does, and only while the switch is enabled.
class SwitchTile : public Tile {
    Q_OBJECT

public:
    explicit SwitchTile(const QString &titleKey, const QString &subtitleKey = {}, QWidget *parent = nullptr);

    SwitchButton *toggle() const { return _toggle; }

private:
    SwitchButton *_toggle = nullptr;
};

} // namespace velmora
