#include "money/withdraw_parts.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/writes.h"
#include "ui/common/form_save.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_button.h"
#include "ui/common/choice_chips.h"
#include "ui/common/drop_down.h"
#include "ui/common/field_prefix.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/line_input.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace velmora::withdraw {

namespace {

const QString kOff = QStringLiteral("off");

// A field of digits after "TSh ".
TextField *amountField(const QString &labelKey, const QString &name, QWidget *parent)
{
    auto *field = new TextField(labelKey, parent);
    field->setObjectName(name);
    amountDigits(field->edit());
    setFieldPrefix(field->edit(), QStringLiteral("TSh "), PrefixTone::text);
    return field;
}

QString wholeText(double value)
{
    return QString::number(std::trunc(value), 'f', 0);
}

// Whether and when the available balance goes to the saved account by
// itself. The fields keep what was typed while the schedule changes, and
// every field is sent whatever the schedule.
class AutoSheet : public QWidget {
    Q_OBJECT

public:
    AutoSheet(QJsonObject autoPayouts, bool hasSaved, SheetHandle handle, QPointer<QObject> view, const QObject *card)
        : _handle(handle), _view(std::move(view)), _card(card)
    {
        setObjectName(QStringLiteral("autoSheet"));
        _busy = new Busy(this);

        QVBoxLayout *column = sheetColumn(this, QStringLiteral("auto_payouts"), QStringLiteral("auto_payouts_text"));
        _column = column;

        _chips = new ChoiceChips(ChoiceChips::Selection::owner, ChoiceChips::Flow::wrap, ChoiceChips::Look::shaded, this);
        _chips->setObjectName(QStringLiteral("schedule"));
        QList<ChoiceChips::Choice> choices;
        for (const char *value : {"off", "daily", "weekly", "threshold"})
            choices.append({QLatin1String(value), QStringLiteral("auto_") + QLatin1String(value), QString()});
        _chips->setChoices(choices);
        connect(_chips, &ChoiceChips::chosen, this, [this](const QString &schedule) {
            _schedule = schedule;
            _render();
        });
        column->addWidget(_chips);

        _dayBox = new QWidget(this);
        auto *dayColumn = new QVBoxLayout(_dayBox);
        dayColumn->setContentsMargins(0, 0, 0, 0);
        dayColumn->setSpacing(6);
        dayColumn->addWidget(fieldLabel(QStringLiteral("day"), _dayBox));
        _day = new DropDown(_dayBox);
        _day->setObjectName(QStringLiteral("weekday"));
        connect(_day, &QComboBox::activated, this, [this](int index) {
            const QVariant n = _day->itemData(index);
            _weekday = n.isValid() ? n.toInt() : 1;
        });
        dayColumn->addWidget(_day);
        column->addWidget(_dayBox);

        _threshold = amountField(QStringLiteral("auto_when_reaches"), QStringLiteral("threshold"), this);
        _minimum = new QLabel(_threshold);
        _minimum->setObjectName(QStringLiteral("thresholdMinimum"));
        _minimum->setTextFormat(Qt::PlainText);
        _minimum->setFont(bodyFont(12.5));
        setMuted(_minimum);
        _threshold->layout()->addWidget(_minimum);
        column->addWidget(_threshold);

        _keep = amountField(QStringLiteral("auto_keep"), QStringLiteral("keep"), this);
        _keep->setHelperKey(QStringLiteral("auto_keep_text"));
        column->addWidget(_keep);

        _errorLine = errorLine(this);
        column->addWidget(_errorLine);
        auto *save = new BusyButton(_busy, QStringLiteral("save"), this);
        save->setObjectName(QStringLiteral("save"));
        save->setAutoDefault(false);
        connect(save, &QPushButton::clicked, this, [this] { _save(); });
        column->addWidget(save);
        // A change of the schedule still on its way or being checked, also
        // from a sheet closed since: held, saying why.
        _controls = writeControls(_busy, WriteOf(QStringLiteral("payout/schedule")), save);
        column->addStretch(1);
        _apply(std::move(autoPayouts), hasSaved);
        // Opened while such a change is held: it shows what was there before,
        // so once the change ends the sheet shows what Velmora has, and Save
        // stays held until then (a stale sheet could undo it). Over the
        // withdrawal page, the page is the change's view and the sheet shows
        // what the page loads (pageLoaded): a load of its own beside the
        // page's would send the same GET twice in each try of the check, and
        // a try waits for the slower of the two. Without the page, it loads itself.
        Writes *writes = Writes::instance();
        if (writes && writes->phase(WriteOf(QStringLiteral("payout/schedule")).key()) != Writes::Phase::none) {
            if (_view)
                _followsPage = true;
            else
                writes->showsRecord(this, QStringLiteral("withdraw"), QString(), [this] { return _reload(); },
                                    QStringLiteral("withdraw"));
        }
    }

    const QObject *card() const { return _card; }

    // The withdrawal page under the sheet loaded `reply`: a sheet opened while
    // its change was held shows what Velmora has, until the change is free.
    void pageLoaded(const QJsonObject &reply)
    {
        if (!_followsPage)
            return;
        const Writes *writes = Writes::instance();
        if (!writes || writes->phase(WriteOf(QStringLiteral("payout/schedule")).key()) == Writes::Phase::none) {
            _followsPage = false;
            return;
        }
        const QJsonObject autoPayouts = objectField(reply, "auto").value_or(QJsonObject());
        const bool hasSaved = objectField(reply, "saved").has_value();
        // A failed load keeps what the page had: nothing new to show.
        if (autoPayouts != _auto || hasSaved != _hasSaved)
            _apply(autoPayouts, hasSaved);
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::LanguageChange)
            _render();
    }

private:
    // Shows `autoPayouts` as the service has them, in place of what the fields held.
    void _apply(QJsonObject autoPayouts, bool hasSaved)
    {
        _auto = std::move(autoPayouts);
        _hasSaved = hasSaved;
        // Only without a saved account: above the schedules.
        if (hasSaved) {
            delete _warning;
        } else if (!_warning) {
            _warning = new QLabel(this);
            _warning->setObjectName(QStringLiteral("needsAccount"));
            _warning->setTextFormat(Qt::PlainText);
            _warning->setWordWrap(true);
            _warning->setFont(bodyFont(14, QFont::Bold));
            setLook(_warning, QStringLiteral("waitingText"));
            bindText(_warning, QStringLiteral("auto_needs_account"));
            _column->insertWidget(_column->indexOf(_chips), _warning);
        }
        _schedule = fieldText(_auto, "schedule");
        if (_schedule.isEmpty())
            _schedule = kOff;
        _weekday = int(std::trunc(fieldNumber(_auto, "weekday", 1)));
        _day->clear();
        for (const QJsonObject &day : fieldObjects(_auto, "weekdays"))
            _day->addItem(fieldText(day, "name"), int(std::trunc(fieldNumber(day, "n"))));
        const double threshold = fieldNumber(_auto, "threshold");
        _threshold->edit()->setText(std::trunc(threshold) != 0 ? wholeText(threshold) : QString());
        _keep->edit()->setText(wholeText(fieldNumber(_auto, "keep")));
        _render();
    }

    // Whether it answered (also when the sheet went meanwhile).
    QCoro::Task<bool> _reload()
    {
        AppState *state = AppState::instance();
        if (!state)
            co_return true;
        const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("withdraw")));
        if (!reply)
            co_return true;
        if (!reply->ok())
            co_return false;
        _apply(objectField(reply->value(), "auto").value_or(QJsonObject()), objectField(reply->value(), "saved").has_value());
        co_return true;
    }

    QCoro::Task<> _save()
    {
        if (focusFieldInError(this))
            co_return;
        AppState *state = AppState::instance();
        if (!state)
            co_return;
        _error.reset();
        _render();
        const QString keep = _keep->text().trimmed();
        JsonBody body;
        body.emplace_back(QStringLiteral("schedule"), _schedule);
        body.emplace_back(QStringLiteral("weekday"), _weekday);
        body.emplace_back(QStringLiteral("threshold"), _threshold->text().trimmed());
        body.emplace_back(QStringLiteral("keep"), keep.isEmpty() ? QStringLiteral("0") : keep);
        // The page of the withdrawal shows the schedule: loaded again before Save is free.
        WriteEnds ends{this, _controls, _view ? WriteView::of(_view) : WriteView::none("no withdrawal page is open")};
        const auto reply = co_await postFrom(std::move(ends), WriteOf(QStringLiteral("payout/schedule")), std::move(body));
        if (!reply || closeOnSuccess(*reply, _handle, _error))
            co_return;
        _render();
    }

    void _render()
    {
        _chips->setSelected(_schedule);
        _dayBox->setVisible(_schedule == QLatin1String("weekly"));
        _day->setCurrentIndex(_day->findData(_weekday));
        _threshold->setVisible(_schedule == QLatin1String("threshold"));
        _minimum->setText(uiText(QStringLiteral("min")) + QStringLiteral(": ") + money(fieldNumber(_auto, "minimum")));
        _keep->setVisible(_schedule != kOff);
        showError(_errorLine, _error);
    }

    QJsonObject _auto;
    bool _hasSaved = false;
    SheetHandle _handle;
    QPointer<QObject> _view;
    const QObject *_card;
    bool _followsPage = false;
    WriteControls _controls;
    QString _schedule;
    int _weekday = 1;
    Busy *_busy = nullptr;
    std::optional<QString> _error;
    QVBoxLayout *_column = nullptr;
    QPointer<QLabel> _warning;
    ChoiceChips *_chips = nullptr;
    QWidget *_dayBox = nullptr;
    QComboBox *_day = nullptr;
    TextField *_threshold = nullptr;
    QLabel *_minimum = nullptr;
    TextField *_keep = nullptr;
    QLabel *_errorLine = nullptr;
};

} // namespace

AutoPayoutCard::AutoPayoutCard(std::function<void()> changed, QWidget *parent)
    : QFrame(parent), _changed(std::move(changed))
{
    setObjectName(QStringLiteral("card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    _tile = new Tile(QStringLiteral("auto_payouts"), QString(), this);
    _tile->setObjectName(QStringLiteral("autoPayouts"));
    _tile->setTrailing(new GlyphView(QStringLiteral("chevron_right"), 22, Tone::muted));
    _tile->setAction([this] { _open(); });
    column->addWidget(_tile);
}

void AutoPayoutCard::present(const QJsonObject &reply)
{
    _reply = reply;
    const QJsonObject autoPayouts = objectField(reply, "auto").value_or(QJsonObject());
    // Green for any schedule but "off", an absent one too.
    const bool off = fieldText(autoPayouts, "schedule") == kOff;
    _tile->setLeading(new GlyphView(QStringLiteral("event_repeat"), 24,
                                    QColor::fromRgb(off ? StatusColors::progress : StatusColors::done)));
    _tile->setSubtitle(fieldText(autoPayouts, "text"));
    for (AutoSheet *sheet : window()->findChildren<AutoSheet *>())
        if (sheet->card() == this)
            sheet->pageLoaded(reply);
}

QCoro::Task<> AutoPayoutCard::_open()
{
    const QJsonObject autoPayouts = objectField(_reply, "auto").value_or(QJsonObject());
    const bool hasSaved = objectField(_reply, "saved").has_value();
    const QPointer<QObject> view(figuresOf(this, WriteOf(QStringLiteral("payout/schedule")).key()));
    const QObject *card = this;
    SheetBuilder builder = [autoPayouts, hasSaved, view, card](SheetHandle handle) -> QWidget * {
        return new AutoSheet(autoPayouts, hasSaved, handle, view, card);
    };
    co_await changeInSheet(this, std::move(builder), _changed);
}

} // namespace velmora::withdraw

#include "auto_payouts.moc"
