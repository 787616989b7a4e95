#pragma once

#include <QColor>
#include <QFrame>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class QPushButton;

namespace velmora {

// The filters of the shop's orders, in the order of their chips; the first
// is the one at start.
inline constexpr const char *kOrderFilters[] = {"paid", "pending", "done", "closed", "all"};

// The colour of an order's status: paid blue, fulfilled green, pending
// amber, anything else grey.
QColor orderColour(const QString &status);

// The "tel:" link of a customer's phone, every blank removed.
QString dialLink(const QString &phone);

// The WhatsApp greeting of an order, in Swahili whatever the app's
// language: "Habari <name>, kuhusu oda yako <code> kutoka <business>:".
QString orderGreeting(const QJsonObject &order, const QString &businessName);

// One order of the shop as a card, its texts composed in the app's language
// when it is made: code, time, status, total and count; the items with the
// delivery fee; the customer, how the goods reach them and the note; then
// "call" and "WhatsApp", and for a manager "mark_delivered" or
// "mark_collected" on a paid order and "cancel" on a paid or pending one.
// Those two hand "fulfil" or "cancel" to `act` and stay enabled meanwhile.
class OrderCard : public QFrame {
    Q_OBJECT

public:
    OrderCard(const QJsonObject &order, bool canManage, const QString &businessName,
              std::function<void(QString action)> act, QWidget *parent = nullptr);

    // The action buttons by name ("call", "whatsapp", "fulfil", "cancel"); null when not offered.
    QPushButton *button(const QString &name) const;
    // The items box as shown: each line's text, then its amount.
    QStringList itemTexts() const;
};

} // namespace velmora
