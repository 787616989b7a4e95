#pragma once

#include "ui/common/model_rows.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace velmora {

// The filters of the shop's orders, in the order of their chips; the first
// is the one at start.
inline constexpr const char *kOrderFilters[] = {"paid", "pending", "done", "closed", "all"};

// The colour of an order's status: paid blue, fulfilled green, pending
// amber, anything else grey.
QColor orderColour(const QString &status);

// The WhatsApp greeting of an order, in Swahili whatever the app's
// language: "Habari <name>, kuhusu oda yako <code> kutoka <business>:".
QString orderGreeting(const QJsonObject &order, const QString &businessName);

// What an order's card shows, its texts composed in the app's language when
// it is made: code, time, status, total and count; the items with the
// delivery fee; the customer, how the goods reach them and the note (an
// empty value shows no line); then "call" and "whatsapp", and for a manager
// "fulfil" ("mark_delivered" or "mark_collected") on a paid order and
// "cancel" on a paid or pending one. The widths that do not depend on the
// card's width are measured here, once.
struct OrderFace {
    struct Item {
        QString text;
        QString amount;
        int textAdvance = 0;
        int amountWidth = 0;
    };
    struct Info {
        QString label;
        QString value;
        int labelAdvance = 0;
        int valueAdvance = 0;
    };
    struct Button {
        QString name; // "call", "whatsapp", "fulfil", "cancel"
        QString text;
        QString icon;
        QColor colour;
        int textAdvance = 0;
        int width = 0;
    };

    QString code;
    QString time;
    QString status;
    QColor statusColour;
    QString total;
    QString count;
    QList<Item> items;
    QList<Info> infos;
    QList<Button> buttons;
    // While a write of the order is held, what it is waiting for: its
    // actions are off and the note shows under the buttons.
    QString note;
    int noteAdvance = 0;
    // The widths of the total and the count on one line.
    int totalAdvance = 0;
    int countAdvance = 0;
    int labelColumn = 120; // the info labels' column, the widest label's
    int endWidth = 0;      // the total and the count's column

    // The widths of texts on one line in the card's fonts, each text measured
    // once: a shop's products, customers, amounts and labels repeat from
    // order to order.
    class Widths {
    public:
        int item(const QString &text) { return _of(_item, 0, text); }
        int amount(const QString &text) { return _of(_amount, 1, text); }
        int label(const QString &text) { return _of(_label, 2, text); }
        int value(const QString &text) { return _of(_value, 3, text); }
        int button(const QString &text) { return _of(_button, 4, text); }
        int total(const QString &text) { return _of(_total, 5, text); }
        int count(const QString &text) { return _of(_count, 6, text); }

    private:
        int _of(QHash<QString, int> &known, int font, const QString &text);
        QHash<QString, int> _item, _amount, _label, _value, _button, _total, _count;
    };

    static OrderFace of(const QJsonObject &order, bool canManage);
    static OrderFace of(const QJsonObject &order, bool canManage, Widths &widths);
    // Every text the card shows, in the order it is drawn.
    QStringList texts() const;
};

// Where each piece of a card lies in a row of a given width, from the row's
// top left; the row holds the card and the gap under it.
struct OrderLayout {
    int height = 0;
    QRect card;
    QRect code, time, pill, total, count, itemBox;
    QList<QRect> itemTexts, amounts;
    QList<QStringList> itemLines;
    QList<QRect> labels, values;
    QList<QStringList> valueLines;
    QList<QRect> buttons;
    QRect note;
    QStringList noteLines;

    static OrderLayout of(const OrderFace &face, int width);
    // The button at `at`, or -1.
    int buttonAt(QPoint at) const;
    // The info value at `at`, or -1.
    int valueAt(QPoint at) const;
};

// The orders of one shop reply, one row each, in the order sent. A card's
// face is composed when the row is first measured or painted, and again
// after setOrders (the screen sets them anew when the language changes).
class OrderRows : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setOrders(QList<QJsonObject> orders, bool canManage);
    // The notes of the orders whose writes are held, by the order's id;
    // the cards whose note changed are composed again.
    void setNotes(QHash<QString, QString> notes);
    QString note(const QJsonObject &order) const;
    const QJsonObject &order(int row) const { return _orders.at(row); }
    const OrderFace &face(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<QJsonObject> _orders;
    bool _canManage = false;
    QHash<QString, QString> _notes;
    mutable QList<std::optional<OrderFace>> _faces;
    mutable OrderFace::Widths _widths;
};

// What the pointer and the keyboard mark on the cards, which the painter shows.
struct OrderMarks {
    int hotRow = -1;    // the row whose button the pointer is over
    int hotButton = -1;
    int chosenRow = -1; // the card whose button the keyboard chose
    int chosenButton = 0; // that button; the first on any other card
    int liftedRow = -1; // the value shown by a selectable label instead
    int liftedValue = -1;
    int pressedRow = -1; // the button the mouse's press began on
    int pressedButton = -1;
};

// Paints an order's card: the theme's card, the code, time and status pill
// over the total and the count, the items box tinted blue, the info lines
// and the text buttons, each tinted under the pointer and deeper pressed;
// the current card's chosen button is ringed while the list has the focus;
// while a write of the order is held "fulfil" and "cancel" are in the
// disabled text colour and untinted, its note muted under them.
class OrderCardPainter : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit OrderCardPainter(const OrderRows *rows, QObject *parent = nullptr);

    OrderMarks marks;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const OrderRows *_rows;
};

// The shop's order cards, painted rows of a model for the page's scroll
// area. A click on a card's button runs it: "call" and "whatsapp" open the
// customer's links, "fulfil" and "cancel" go to `act`, and show as disabled
// on a card whose order has a note (`act` still decides what a press does
// then, and says why).
// A click runs only the button its press began on, and nothing when the
// rows or the width changed meanwhile. Left and Right choose the current
// card's button, Enter and Space press it. An info value becomes a
// selectable label once the pointer comes to it.
class OrderList : public ModelRows {
    Q_OBJECT

public:
    explicit OrderList(std::function<void(QJsonObject order, QString action)> act, QWidget *parent = nullptr);

    void setOrders(QList<QJsonObject> orders, bool canManage, QString businessName);
    // The orders whose writes are held, by id, with what each waits for:
    // their actions ("fulfil", "cancel") show as disabled, the note under them.
    void setNotes(QHash<QString, QString> notes);
    const OrderRows *orders() const { return _rows; }

    // The texts of a card's buttons, in their order.
    QStringList buttonTexts(int row) const;
    // Where a card's button lies in the list; empty when it is not offered.
    QRect buttonRect(int row, const QString &name) const;
    // The selectable label over a value, null until the pointer came to one.
    QLabel *liftedValue() const { return _lifted; }

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    OrderList(OrderRows *rows, std::function<void(QJsonObject, QString)> act, QWidget *parent);
    OrderList(OrderRows *rows, OrderCardPainter *painter, std::function<void(QJsonObject, QString)> act,
              QWidget *parent);

    void _click(int row, QPoint at);
    void _press(int row, int button);
    // The button at `point` of the list, or -1 and the row -1.
    std::pair<int, int> _buttonAt(QPoint point) const;
    // Whether the button is shown as disabled now.
    bool _off(int row, int button) const;
    void _setHot(int row, int button);
    void _lift(int row, int value);
    void _drop();

    OrderRows *_rows;
    OrderCardPainter *_painter;
    std::function<void(QJsonObject, QString)> _act;
    QString _business;
    QPointer<QLabel> _lifted;
};

} // namespace velmora
