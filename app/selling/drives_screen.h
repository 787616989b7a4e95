#pragma once

#include "ui/common/list_page.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace velmora {

class FloatingButton;
class LoadView;
class ChoiceChips;

// The business's contribution drives by status ("open" at first, "closed",
// "all"): a grid of cards in the desktop shell (three columns from 1250
// pixels inside the padding, else two), a column otherwise. A card opens
// its drive; "new_drive", for members who may manage drives, starts one and
// opens it. The list loads again whenever a drive page it opened closes.
class MichangoScreen : public QWidget {
    Q_OBJECT

public:
    explicit MichangoScreen(QWidget *parent = nullptr);
    ~MichangoScreen() override;

    QString status() const { return _status; }
    // The last reply of a load, none before the first.
    const std::optional<QJsonObject> &reply() const { return _loaded.data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Of loads that overlap, the newest one's answer is shown.
    // Whether it answered (also when the screen went meanwhile).
    QCoro::Task<bool> _load();
    // After a write of a drive, loaded again by the app's writes: a new drive
    // that ends now (whatever closed its sheet) shows under a chip that holds it.
    QCoro::Task<bool> _shown();
    QCoro::Task<> _create();
    // Pushes the drive's page and loads the list again once it closed.
    QCoro::Task<> _open(QString id);
    void _render();

    QString _status = QStringLiteral("open");
    LoadedReply _loaded;

    LoadView *_body = nullptr;
    QVBoxLayout *_column = nullptr;
    ChoiceChips *_chips = nullptr;
    QWidget *_list = nullptr;
    FloatingButton *_newButton = nullptr;
};

} // namespace velmora
