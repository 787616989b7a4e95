#pragma once

#include "ui/common/tap_frame.h"

#include <QJsonObject>

#include <functional>

class QLabel;

namespace velmora {

class Pill;

// The summary card of one contribution drive: its title and state, what was
// raised (of its target, with a bar, when it has one) and a line of its
// pledges, gifts and what pledges still owe. The whole card runs the tap
// action; none makes it inert.
class DriveCard : public TapFrame {
    Q_OBJECT

public:
    explicit DriveCard(QJsonObject drive, std::function<void()> onTap = {}, QWidget *parent = nullptr);

    const QJsonObject &drive() const { return _drive; }
    void setDrive(QJsonObject drive);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _render();

    QJsonObject _drive;
    QLabel *_title = nullptr;
    QWidget *_pillSlot = nullptr;
    QLabel *_raised = nullptr;
    QWidget *_bar = nullptr;
    QWidget *_share = nullptr; // the bar itself, its "share" property filled from 0 to 1
    QLabel *_counts = nullptr;
};

} // namespace velmora
