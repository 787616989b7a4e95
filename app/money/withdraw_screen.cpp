/*
 * The withdrawal page: a list page holding the balance card, a slot with either the withdrawal
 * form or a notice saying why withdrawing is blocked, the payout-account and automatic-payout
 * cards, and the history. `_load` fetches GET "withdraw", `_loaded` keeps the reply it accepts for
 * its ticket, and `_render` redraws every part from that reply. A change of AppState's version
 * reloads the page, and `_afterWithdrawal` moves this page's own version ahead before announcing a
 * change. The form is kept across reloads so typed input survives, except when a block replaces
 * it.
 */
#include "money/withdraw_screen.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "money/withdraw_parts.h"
#include "ui/common/form_save.h"
#include "ui/common/bind_text.h"
#include "ui/common/fit_label.h"
#include "ui/common/fonts.h"
#include "ui/common/links.h"
#include "ui/common/list_page.h"
#include "ui/common/load_view.h"
#include "ui/common/notice.h"
#include "ui/common/section_title.h"
#include "ui/common/tab_bar.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

namespace withdraw {

namespace {

// A label over its value, in light text on the balance card.
class Line : public QWidget {
public:
    // The name becomes the object name; `label` and `value` are public so `set` and Balance reach
    // them.
    Line(const QString &name, QWidget *parent) : QWidget(parent)
    {
        setObjectName(name);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(bodyFont(12));
        setLook(label, QStringLiteral("balanceLabel"));
        column->addWidget(label);
        value = new QLabel(this);
        value->setObjectName(QStringLiteral("value"));
        value->setTextFormat(Qt::PlainText);
        value->setFont(bodyFont(15, QFont::Bold));
        column->addWidget(value);
    }

    void set(const QString &key, const QString &text)
    {
        // The label is looked up by key on each call, so a language change needs `set` to run
        // again.
        label->setText(uiText(key));
        value->setText(text);
    }

    QLabel *label = nullptr;
    QLabel *value = nullptr;
};

} // namespace

// The balance on a dark card: what can be withdrawn, large, then the whole
// balance, what is on hold and when it is released.
class Balance : public QFrame {
public:
    explicit Balance(QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("balanceCard"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(6);
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(bodyFont(13, QFont::DemiBold));
        setLook(label, QStringLiteral("balanceLabel"));
        bindText(label, QStringLiteral("available"));
        column->addWidget(label);
        // The available amount is the large figure at the top of the card.
        _available = new FitLabel(headingFont(32), this);
        _available->setObjectName(QStringLiteral("available"));
        column->addWidget(_available);
        auto *lines = new QHBoxLayout;
        lines->setContentsMargins(0, 8, 0, 0);
        lines->setSpacing(28);
        _current = new Line(QStringLiteral("current"), this);
        _onHold = new Line(QStringLiteral("onHold"), this);
        lines->addWidget(_current);
        lines->addWidget(_onHold);
        lines->addStretch(1);
        column->addLayout(lines);
        _release = new QLabel(this);
        _release->setObjectName(QStringLiteral("nextRelease"));
        _release->setTextFormat(Qt::PlainText);
        _release->setFont(bodyFont(12));
        setLook(_release, QStringLiteral("balanceLabel"));
        column->addWidget(_release);
    }

    void present(const QJsonObject &balance)
    {
        const double onHold = fieldNumber(balance, "on_hold");
        const QString release = fieldText(balance, "next_release");
        _available->setText(money(fieldNumber(balance, "available")));
        _current->set(QStringLiteral("balance"), money(fieldNumber(balance, "current")));
        _onHold->set(QStringLiteral("on_hold"), money(onHold));
        // The on-hold line shows only when something is on hold, e.g. "on_hold" 0 hides it.
        _onHold->setVisible(onHold > 0);
        _release->setText(fill(uiText(QStringLiteral("next_release")), {{QStringLiteral("date"), when(uiLang(), release)}}));
        // The release line also needs a date; its text is set even while hidden.
        _release->setVisible(onHold > 0 && !release.isEmpty());
    }

private:
    FitLabel *_available = nullptr;
    Line *_current = nullptr;
    Line *_onHold = nullptr;
    QLabel *_release = nullptr;
};

} // namespace withdraw

WithdrawScreen::WithdrawScreen(QWidget *parent) : QWidget(parent)
{
    // `content` starts without a parent and is handed to setUpListPage below.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 4, 16, 24);
    column->setSpacing(12);
    _balance = new withdraw::Balance(content);
    column->addWidget(_balance);
    // `_formSlot` holds whichever of the form or the block notice `_render` puts there.
    _formSlot = new QVBoxLayout;
    _formSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_formSlot);
    // Their changes load this page again as the writes' view of them.
    _payout = new withdraw::PayoutAccountCard({}, content);
    column->addWidget(_payout);
    _auto = new withdraw::AutoPayoutCard({}, content);
    column->addWidget(_auto);
    auto *heading = new SectionTitle(QString(), nullptr, content);
    bindText(heading->titleLabel(), QStringLiteral("withdrawals"));
    column->addWidget(heading);
    _historySlot = new QVBoxLayout;
    _historySlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_historySlot);
    column->addStretch(1);
    // `_load` is also the list page's refresh action.
    _body = setUpListPage(this, tabBar(QStringLiteral("withdraw")), QStringLiteral("withdrawList"), content,
                          [this] { _load(); });
    // A withdrawal, a payout account or automatic payouts, from here or
    // from this page opened before, are held until it shows the balance
    // and the history Velmora has.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("withdraw"), QString(), [this] { return _load(); },
                            QStringLiteral("withdraw"));
    // Opened again while a withdrawal is checked: said over a failed load too.
    _body->followWrite(QStringLiteral("withdraw/*"));

    if (AppState *state = AppState::instance()) {
        // The current version is recorded so that only a later change of it reloads.
        _version = state->version;
        connect(state, &AppState::changed, this, &WithdrawScreen::_changed);
    }
    // Rendering before loading shows the load state through `_loaded.present`.
    _render();
    _load();
}

WithdrawScreen::~WithdrawScreen() = default;

void WithdrawScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

void WithdrawScreen::_changed()
{
    const AppState *state = AppState::instance();
    if (!state)
        return;
    // Signals that leave the version unchanged are ignored.
    if (state->version == _version)
        return;
    _version = state->version;
    _load();
}

QCoro::Task<bool> WithdrawScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    // A ticket is taken before the request; only a reply that `_loaded` takes for that ticket is
    // rendered.
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("withdraw")));
    // An empty result from whileAlive or a reply `_loaded` refuses returns true without touching
    // the page.
    if (!reply || !_loaded.take(ticket, *reply))
        co_return true;
    _render();
    // The result tells the caller whether the request itself succeeded.
    co_return reply->ok();
}

void WithdrawScreen::_afterWithdrawal(QPointer<WithdrawScreen> screen)
{
    AppState *state = AppState::instance();
    // This page was loaded again as the writes' view of it: the counter
    // moves for the others.
    if (screen && state)
        screen->_version = state->version + 1;
    if (state)
        state->dataChanged();
}

void WithdrawScreen::_render()
{
    _loaded.present(_body);
    // Until a reply is taken nothing else on the page is drawn.
    if (!_loaded.data)
        return;
    const QJsonObject &reply = *_loaded.data;
    _balance->present(withdraw::objectField(reply, "balance").value_or(QJsonObject()));

    const QString block = fieldText(reply, "block");
    if (!block.isEmpty()) {
        // The form starts afresh when the block goes.
        delete _form;
        _form = nullptr;
        _renderBlock(block);
    } else {
        delete _block;
        _block = nullptr;
        if (_form) {
            // An existing form keeps its input and only takes the fresh reply.
            _form->setReply(reply);
        } else {
            const QPointer<WithdrawScreen> self(this);
            // The done action holds a QPointer, so it still calls `_afterWithdrawal` after this
            // screen is gone.
            _form = new withdraw::Form(reply, [self] { _afterWithdrawal(self); });
            _formSlot->addWidget(_form);
        }
    }

    _payout->present(reply);
    const QJsonObject autoPayouts = withdraw::objectField(reply, "auto").value_or(QJsonObject());
    // The automatic-payout card shows only when "auto" has "available" true.
    _auto->setVisible(fieldTrue(autoPayouts, "available"));
    _auto->present(reply);

    // The history widget is rebuilt on every render; on the first render `_history` is null and
    // delete does nothing.
    delete _history;
    _history = withdraw::newHistory(fieldObjects(reply, "history"));
    _historySlot->addWidget(_history);
}

void WithdrawScreen::_renderBlock(const QString &block)
{
    const AppState *state = AppState::instance();
    // A documents link is offered only when the member's "kyc_status" is not "verified" and they
    // may open "documents".
    const bool documents = state && state->userText(QStringLiteral("kyc_status")) != QLatin1String("verified") &&
                           state->can(QStringLiteral("documents"));
    std::optional<QString> action;
    std::function<void()> onAction;
    if (documents) {
        action = uiText(QStringLiteral("open_website"));
        // The path is "personal/documents" or "merchant/documents", by the kind of account.
        const QString path = QString(state->isPersonal() ? QStringLiteral("personal") : QStringLiteral("merchant")) +
                             QStringLiteral("/documents");
        onAction = [this, path] { openSite(path, this); };
    }
    // The old notice is deleted first, so the slot holds one notice at a time.
    delete _block;
    _block = new Notice(QStringLiteral("info"), uiText(QStringLiteral("cannot_withdraw")), block,
                        QColor::fromRgb(NoticeTones::warning), action, onAction);
    _block->setObjectName(QStringLiteral("blockNotice"));
    _formSlot->addWidget(_block);
}

} // namespace velmora
