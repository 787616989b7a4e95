#pragma once

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

namespace velmora {

// The two-step sign-in page: its state, turning it on and off, backup codes.
// For now a page with its title.
class TwoStepScreen : public QWidget {
    Q_OBJECT

public:
    explicit TwoStepScreen(QWidget *parent = nullptr);
};

// Asks the signed-in member for the account password in a small dialog over
// the whole window: the text as typed (possibly empty) on "continue" or Enter,
// nothing when cancelled. It checks nothing; the caller sends it on.
QCoro::Task<std::optional<QString>> askPassword(QWidget *context, QString title);

} // namespace velmora
