#pragma once

#include "ui/common/form_save.h"
#include "ui/common/load_view.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;

namespace velmora {

class Busy;
class ChoiceChips;
class Pill;
class SwitchTile;
class TextField;

// The business's payment settings in three parts saved one at a time: the
// payment methods, who pays the fee, and the notifications. Loads once on
// open (no pull to refresh); a failed load offers a retry.
class PaymentSettingsScreen : public QWidget {
    Q_OBJECT

public:
    explicit PaymentSettingsScreen(QWidget *parent = nullptr);

    // The fee example line of an example object: empty without one, else
    // the charge and the net in whole shillings, halves away from zero.
    static QString example(const std::optional<QJsonObject> &sample);

    QString bearer() const { return _bearer; }
    int customerShare() const { return _customerShare; }
    // The part whose save is on its way (from this page or one opened before);
    // empty while none is.
    QString saving() const;
    const std::optional<QJsonObject> &data() const { return _data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Loads the settings; after a save without an answer, `parts` names the
    // parts saved, and only their values are taken from the reply.
    // Whether it answered (also when the page went or a newer load overtook it).
    QCoro::Task<bool> _load(QStringList parts = {});
    // Copies the reply into the page: every part's values, or only those of
    // `parts`, so what the member set in the other parts stays.
    void _take(const QJsonObject &reply, const QStringList &parts = {});
    // The load of `part` after its save got no answer, held by the writes
    // until it has answered; none for a save that was answered.
    QCoro::Task<bool> _reloadPart(QString part);
    QCoro::Task<> _save(QString part);
    QPushButton *_saveButton(const QString &part, const QString &labelKey);
    QWidget *_feeCard();
    QWidget *_option(const QString &value, QWidget *extras);
    void _render();
    void _renderFee(const QJsonObject &fee);
    void _renderSaving();
    void _choose(const QString &bearer);

    std::optional<QJsonObject> _data;
    std::optional<QString> _error;
    LoadOrder _order;
    bool _loading = true;
    bool _acceptMobileMoney = false;
    bool _acceptPaymentLinks = false;
    bool _notifyReceived = false;
    bool _notifyFailed = false;
    bool _dailyEmail = false;
    bool _dailySms = false;
    QString _bearer = QStringLiteral("merchant");
    int _customerShare = 50;

    LoadView *_view = nullptr;
    SwitchTile *_mobileMoney = nullptr;
    SwitchTile *_paymentLinks = nullptr;
    QLabel *_feeText = nullptr;
    struct Option {
        QRadioButton *radio = nullptr;
        QLabel *line = nullptr;
    };
    QHash<QString, Option> _options;
    QHBoxLayout *_recommendedRow = nullptr;
    QPointer<Pill> _recommended;
    ChoiceChips *_shares = nullptr;
    TextField *_email = nullptr;
    TextField *_sms = nullptr;
    QHash<QString, SwitchTile *> _notify;
    QHash<QString, QPushButton *> _saveButtons;
    QHash<QString, Busy *> _busy;
    QHash<QString, WriteControls> _controls; // each part's Save, with its note
};

} // namespace velmora
