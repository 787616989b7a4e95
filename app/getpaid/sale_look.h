#pragma once

// Small pieces that the till and the payment request screen share.

#include <QFont>
#include <QJsonObject>
#include <QString>

class QLabel;
class QWidget;

namespace velmora {

// "TSh " and the sale's `key` as received; its `fallback` key's when `key`
// is absent or null (and a fallback is named).
QString saleMoney(const QJsonObject &sale, const char *key, const char *fallback = nullptr);

// A word-wrapped plain-text label in `font`.
QLabel *plainLabel(QWidget *parent, const QFont &font, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

} // namespace velmora
