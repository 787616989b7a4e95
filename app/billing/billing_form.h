#pragma once

#include <QString>

#include <functional>

class QLabel;
class QLayout;
class QVBoxLayout;
class QWidget;

namespace velmora {

class Busy;
class SegmentedBar;

// Adds to `column` the row of the customer's language (a Tile named
// "customer_language" ending in "SW" and "EN" segments) and returns its
// segments; a member's pick goes to `picked`.
SegmentedBar *addCustomerLanguage(QLayout *column, QWidget *parent, std::function<void(const QString &lang)> picked);

// Ends the column of a new entry's form: its error line, then its save
// button (a BusyButton of `key` over `busy`, named `key`) that runs `save`,
// then the stretch. Returns the error line.
QLabel *addFormEnd(QVBoxLayout *column, Busy *busy, const QString &key, std::function<void()> save);

} // namespace velmora
