#pragma once

#include "ui/common/list_page.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace velmora {

class Busy;
class ChoiceChips;
class FitLabel;
class LoadView;
class MemberRows;
class ModelRows;
class Stamps;
class TextField;

// The loyalty programme (stamps or points) with its figures and members,
// and the counter: a customer's phone looks up their card, which gives the
// reward or the discount. One lookup or redeem runs at a time (the search
// button, Enter and a member's tap all wait for it), and a redeem goes to
// the card on screen, whatever the phone field holds by then. The card
// stays across list reloads until another lookup replaces it.
class LoyaltyScreen : public QWidget {
    Q_OBJECT

public:
    explicit LoyaltyScreen(QWidget *parent = nullptr);
    ~LoyaltyScreen() override;

    QString sort() const { return _sort; }
    // The last list reply, none before the first.
    const std::optional<QJsonObject> &data() const { return _loaded.data; }
    // The last lookup reply, none before the first.
    const std::optional<QJsonObject> &found() const { return _found; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Whether it answered (also when the screen went meanwhile), as each load below.
    QCoro::Task<bool> _load();
    // Looks up the phone field's number, set to `phone` first when given.
    QCoro::Task<> _lookup(std::optional<QString> phone = std::nullopt);
    // The lookup itself, under a busy hold the caller has. After a reward
    // (`afterWrite`), a card that could not be loaded again goes: the one
    // from before would offer the reward already given; its failure is not
    // told, the writes say that Velmora could not be reached.
    QCoro::Task<bool> _find(QString phone, bool afterWrite = false);
    QCoro::Task<> _redeem();
    // The card of `phone` follows the app's writes: its reward held while
    // one given on it is on its way or being checked.
    void _follow(const QString &phone);
    // Once a write of the programme ended (the app's writes run it and hold
    // the write until it answered): the figures, and the card on screen (or
    // the one that went for want of a load) loaded again, its reward held.
    QCoro::Task<bool> _shown();
    void _sortBy(const QString &sort);
    bool _stamps() const;
    void _render();
    void _cardView();

    QString _sort = QStringLiteral("recent");
    LoadedReply _loaded;
    LoadOrder _finds;
    std::optional<QJsonObject> _found;
    QString _foundPhone; // the trimmed number the card on screen was looked up with
    Busy *_busy = nullptr;
    Busy *_redeeming = nullptr; // follows the rewards given on the card of _followed
    QString _followed;
    QLabel *_redeemNote = nullptr;

    MemberRows *_rows = nullptr;
    LoadView *_body = nullptr;
    QLabel *_state = nullptr;
    QLabel *_rule = nullptr;
    QList<QLabel *> _stats; // members, returning, ready
    TextField *_phone = nullptr;
    QLabel *_noCard = nullptr;
    QFrame *_card = nullptr;
    QLabel *_cardName = nullptr;
    QLabel *_cardLine = nullptr;
    Stamps *_stampView = nullptr;
    QLabel *_points = nullptr;
    QLabel *_progress = nullptr;
    TextField *_discount = nullptr;
    QPushButton *_redeemButton = nullptr;
    ChoiceChips *_sorts = nullptr;
    QLabel *_empty = nullptr;
    ModelRows *_members = nullptr;
};

} // namespace velmora
