#pragma once

#include "ui/common/list_page.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace velmora {

class LoadView;

// The colour of a payout line's "status": green when completed, blue while
// approved or processing, red when failed or rejected, amber otherwise.
QColor payoutColor(const QString &status);

// One segment of a batch's status bar.
struct PayoutSegment {
    QRectF rect;
    QColor color;
};

// The status bar of a batch summary, `width` wide and 8 high: one segment
// per state whose count is above 0 (paid, being sent, waiting, failed, in
// that order), each as wide as its share of the counts, 2 pixels apart;
// none for a batch without people ("lines" 0), whatever its counts say.
QList<PayoutSegment> payoutSegments(const QJsonObject &batch, qreal width);

// The bulk payouts: the balance figures and one card per batch with the
// state of its payments; a card opens the batch. Batches are made on the
// website, which the floating button opens.
class PayoutsScreen : public QWidget {
    Q_OBJECT

public:
    explicit PayoutsScreen(QWidget *parent = nullptr);
    ~PayoutsScreen() override;

    // The last reply of GET "payouts"; nothing until a load succeeded.
    const std::optional<QJsonObject> &data() const { return _loaded.data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _load();
    void _render();

    LoadedReply _loaded;

    LoadView *_body = nullptr;
    QWidget *_tiles = nullptr;
    QVBoxLayout *_cardSlot = nullptr;
    QList<QWidget *> _cards;
    QPushButton *_newBatch = nullptr;
};

} // namespace velmora
