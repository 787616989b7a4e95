/*
 * Lists contribution drives under a status chip ("open", "closed" or "all") and lets a member who
 * may manage them start a new one. Each load fetches "michango?status=" for the chosen chip, and
 * only a reply that is still the newest is rendered. Rendering rebuilds the whole list: a grid on
 * the desktop shell, else a single column of cards. A new drive is made through a sheet that posts
 * "michango/create"; the id in its reply opens that drive's page, and closing the page reloads the
 * list. Each load also registers the list with the writes, so a write's check can wait for a load
 * of this list.
 */
#include "selling/drives_screen.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "core/url_value.h"
#include "core/writes.h"
#include "selling/drive_card.h"
#include "selling/drive_screen.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_button.h"
#include "ui/common/choice_chips.h"
#include "ui/common/date_picker.h"
#include "ui/common/desk.h"
#include "ui/common/error_line.h"
#include "ui/common/floating_button.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/glyph_view.h"
#include "ui/common/line_input.h"
#include "ui/common/list_page.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/sheet_form.h"
#include "ui/common/switch_button.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The smallest gift the new-drive sheet suggests when the loaded list gives no "minimum".
constexpr double kDefaultMinimum = 1000;
// Space between grid cards, both across and down.
constexpr int kGap = 12;

// The cards of the desktop shell in rows of three from 1250 pixels of width,
// else two, each (width - 12 × (columns - 1)) / columns wide, 12 apart both
// ways; a row is as tall as its tallest card, each card its own height.
class DriveGrid : public QWidget {
public:
    explicit DriveGrid(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("driveGrid"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Tells the enclosing layout to ask heightForWidth, so the grid's height follows the
        // number of rows its width allows.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    static int columnsFor(int width) { return width >= 1250 ? 3 : 2; }

    void add(QWidget *card)
    {
        // The grid places its children itself, through _arrange from resizeEvent, not through a
        // layout.
        card->setParent(this);
        _cards.append(card);
        // A new card changes the height for any width, so the layouts must ask again.
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return _arrange(width, false); }
    // The hint is the height at 600 pixels, which gives two columns.
    QSize sizeHint() const override { return QSize(600, _arrange(600, false)); }
    // No minimum, so the page may give the grid any width.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    // The only call that moves cards; the size queries measure without placing.
    void resizeEvent(QResizeEvent *) override { _arrange(width(), true); }

private:
    // Walks the cards row by row and measures each at the width it gets; with `place` it also sets
    // their geometry. The result drops the gap after the last row, and is 0 with no cards.
    int _arrange(int width, bool place) const
    {
        const int columns = columnsFor(width);
        // Kept as a double so rounding happens per edge. At 1300 pixels, three columns are 425.33
        // wide; the second card runs from int(437.33)=437 to int(862.67)=862, and the third from
        // 874 to 1300. The widths are 425 and 426, and with the gaps they fill the width exactly.
        const double cardWidth = (width - kGap * (columns - 1)) / double(columns);
        int top = 0;
        for (qsizetype start = 0; start < _cards.size(); start += columns) {
            int rowHeight = 0;
            for (qsizetype i = start; i < qMin(start + columns, _cards.size()); ++i) {
                QWidget *card = _cards.at(i);
                const int left = int((i - start) * (cardWidth + kGap));
                const int right = int((i - start) * (cardWidth + kGap) + cardWidth);
                // A card with height-for-width is measured at its actual width; any other card
                // uses its hint.
                const int height = card->hasHeightForWidth() ? card->heightForWidth(right - left)
                                                             : card->sizeHint().height();
                if (place)
                    card->setGeometry(left, top, right - left, height);
                rowHeight = qMax(rowHeight, height);
            }
            // The next row starts below this row's tallest card, plus the gap.
            top += rowHeight + kGap;
        }
        return qMax(0, top - kGap);
    }

    QList<QWidget *> _cards;
};

// The sheet that starts a drive: name, story, target and smallest gift, the
// last day, whether the page shows givers' names and each gift's amount.
// It checks nothing: "save" posts it and closes with the reply, or shows the
// refusal in red, every field kept. `view` is the drives, which show the new one.
class NewDriveSheet : public QWidget {
public:
    NewDriveSheet(SheetHandle handle, double minimum, QObject *view) : _handle(handle), _view(view)
    {
        setObjectName(QStringLiteral("newDriveSheet"));
        // Shared by the save button and the write controls below.
        _busy = new Busy(this);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 4, 20, 20);
        column->setSpacing(14);

        QLabel *title = textLabel(QString(), headingFont(19), this);
        bindText(title, QStringLiteral("new_drive"));
        column->addWidget(title);

        _name = new TextField(QStringLiteral("drive_name"), this);
        _name->setObjectName(QStringLiteral("drive_name"));
        // The name's length limit lives only in the input; the sheet checks nothing else.
        _name->edit()->setMaxLength(120);
        column->addWidget(_name);

        _storyLabel = textLabel(QString(), bodyFont(13, QFont::DemiBold), this);
        column->addWidget(_storyLabel);
        // Pulls the story box up to its label: 14 of column spacing minus 8 leaves 6.
        column->addSpacing(-8);
        _story = new QPlainTextEdit(this);
        _story->setObjectName(QStringLiteral("drive_story"));
        _story->setTabChangesFocus(true);
        _story->setFixedHeight(3 * _story->fontMetrics().lineSpacing() + 34); // up to three lines inside its padding
        column->addWidget(_story);
        column->addSpacing(-8);
        // A counter against 1000 characters, right under the box.
        column->addWidget(lengthCounter(_story, 1000), 0, Qt::AlignRight);

        auto *amounts = new QHBoxLayout;
        amounts->setSpacing(10);
        // No label here: _render sets it with the "(optional)" suffix, so it follows the language.
        _target = new TextField(QString(), this);
        _target->setObjectName(QStringLiteral("target"));
        moneyInput(_target->edit());
        _smallest = new TextField(QStringLiteral("smallest_gift"), this);
        _smallest->setObjectName(QStringLiteral("smallest_gift"));
        moneyInput(_smallest->edit());
        // The minimum only shows as a hint; an empty field posts an empty "min_amount".
        _smallest->edit()->setPlaceholderText(textForm(QJsonValue(minimum)));
        amounts->addWidget(_target, 1);
        amounts->addWidget(_smallest, 1);
        column->addLayout(amounts);

        auto *card = new QFrame(this);
        card->setObjectName(QStringLiteral("card"));
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(4, 4, 4, 4);
        cardColumn->setSpacing(0);
        // Its subtitle and trailing widget come from _render, which depends on the day chosen.
        _lastDay = new Tile(QStringLiteral("last_day"), QString(), card);
        _lastDay->setObjectName(QStringLiteral("last_day"));
        _lastDay->setLeading(new GlyphView(QStringLiteral("calendar_today"), 22, Tone::primary));
        _lastDay->setAction([this] { _pickDay(); });
        cardColumn->addWidget(_lastDay);
        _showNames = new SwitchTile(QStringLiteral("show_names"), QString(), card);
        _showNames->setObjectName(QStringLiteral("show_names"));
        // Names start shown; amounts start hidden, since that switch is left unchecked.
        _showNames->toggle()->setChecked(true);
        cardColumn->addWidget(_showNames);
        _showAmounts = new SwitchTile(QStringLiteral("show_amounts"), QString(), card);
        _showAmounts->setObjectName(QStringLiteral("show_amounts"));
        cardColumn->addWidget(_showAmounts);
        column->addWidget(card);

        _errorLine = errorLine(this);
        _errorLine->setFont(bodyFont(14, QFont::DemiBold));
        column->addWidget(_errorLine);
        column->addSpacing(-2); // 12 above the button
        auto *save = new BusyButton(_busy, QStringLiteral("save"), this);
        save->setObjectName(QStringLiteral("save"));
        connect(save, &QPushButton::clicked, this, [this] { _save(); });
        column->addWidget(save);
        // A new drive still on its way, or being checked, holds this sheet opened again.
        _controls = writeControls(_busy, WriteOf(QStringLiteral("michango/create")), save);
        // Fills every language- and day-dependent text before the sheet is shown.
        _render();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // Only texts are redone; typed values and the chosen day stay.
        if (event->type() == QEvent::LanguageChange)
            _render();
    }

private:
    QCoro::Task<> _pickDay()
    {
        // Always on a month ahead, also when a day is already set.
        const QDate today = QDate::currentDate();
        // Any day from today to 730 days ahead can be picked.
        const auto picked = co_await whileAlive(this, pickDate(this, today.addDays(30), today, today.addDays(730)));
        // If either result is empty (the sheet went, or no day was chosen), the day stays as it
        // was.
        if (!picked || !*picked)
            co_return;
        _ends = **picked;
        _render();
    }

    void _save()
    {
        // Switches are posted as 1 or 0.
        const auto yesNo = [](const SwitchTile *tile) { return tile->toggle()->isChecked() ? 1 : 0; };
        // Texts go trimmed as typed; with no day set, "ends_on" is an empty string.
        JsonBody body{
            {QStringLiteral("title"), _name->text().trimmed()},
            {QStringLiteral("description"), _story->toPlainText().trimmed()},
            {QStringLiteral("target"), _target->text().trimmed()},
            {QStringLiteral("min_amount"), _smallest->text().trimmed()},
            // The calendar day as picked: a date has no time to shift across zones.
            {QStringLiteral("ends_on"), _ends ? _ends->toString(QStringLiteral("yyyy-MM-dd")) : QString()},
            {QStringLiteral("show_names"), yesNo(_showNames)},
            {QStringLiteral("show_amounts"), yesNo(_showAmounts)},
            {QStringLiteral("language"), uiLang()},
        };
        // `_view` is held by a QPointer, so by now it may be null if the drives screen went.
        saveSheetForm(WriteEnds{this, _controls, WriteView::of(_view)}, _errorLine, _handle,
                      QStringLiteral("michango/create"), std::move(body));
    }

    void _render()
    {
        // Built on each render, so the suffix follows a language change.
        const QString optional = QStringLiteral(" (") + uiText(QStringLiteral("optional")) + QLatin1Char(')');
        _name->edit()->setPlaceholderText(uiText(QStringLiteral("drive_name_hint")));
        _storyLabel->setText(uiText(QStringLiteral("drive_story")) + optional);
        _target->label()->setText(uiText(QStringLiteral("target")) + optional);
        // The part of `when` before its first comma: "Today", "16 Mar" or "16 Mar 2027".
        _lastDay->setSubtitle(_ends ? when(uiLang(), QDateTime(*_ends, QTime(12, 0)).toString(Qt::ISODate))
                                          .section(QLatin1Char(','), 0, 0)
                                    : uiText(QStringLiteral("no_last_day")));
        // With a day set, the trailing slot holds a clear button; without one, a calendar glyph.
        // Each render replaces the previous trailing widget.
        if (_ends) {
            QToolButton *clear = flatIconButton(QStringLiteral("close"), QStringLiteral("clear"));
            clear->setObjectName(QStringLiteral("clearDay"));
            connect(clear, &QToolButton::clicked, this, [this] {
                // The day is dropped at once; the subtitle and trailing widget change on the
                // queued render.
                _ends.reset();
                // The button is its own sender: it goes once this click is over.
                QMetaObject::invokeMethod(this, [this] { _render(); }, Qt::QueuedConnection);
            });
            _lastDay->setTrailing(clear);
        } else {
            _lastDay->setTrailing(new GlyphView(QStringLiteral("edit_calendar"), 22, Tone::muted));
        }
    }

    SheetHandle _handle;
    // Empty until a day is picked, and again after it is cleared.
    std::optional<QDate> _ends;
    Busy *_busy = nullptr;
    WriteControls _controls;
    // Becomes null once the drives screen is destroyed.
    QPointer<QObject> _view;
    TextField *_name = nullptr;
    QLabel *_storyLabel = nullptr;
    QPlainTextEdit *_story = nullptr;
    TextField *_target = nullptr;
    TextField *_smallest = nullptr;
    Tile *_lastDay = nullptr;
    SwitchTile *_showNames = nullptr;
    SwitchTile *_showAmounts = nullptr;
    QLabel *_errorLine = nullptr;
};

// Three chips in this order. The value is the status sent in the query, and the label key is
// "drive_" plus that value, e.g. "closed" gives "drive_closed".
QList<ChoiceChips::Choice> statuses()
{
    QList<ChoiceChips::Choice> out;
    for (const char *status : {"open", "closed", "all"})
        out.append({QString::fromLatin1(status), QStringLiteral("drive_") + QLatin1String(status)});
    return out;
}

} // namespace

MichangoScreen::MichangoScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("michangoScreen"));
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    // Wider side margins on the desktop shell.
    const int side = Desk::wide ? 24 : 16;
    _column->setContentsMargins(side, 4, side, 96);
    _column->setSpacing(12);
    _chips = new ChoiceChips(ChoiceChips::Selection::tap, ChoiceChips::Flow::wrap, ChoiceChips::Look::plain, content);
    _chips->setObjectName(QStringLiteral("statuses"));
    _chips->setChoices(statuses());
    _chips->setSelected(_status);
    // The chip already chosen loads again too.
    connect(_chips, &ChoiceChips::chosen, this, [this](const QString &status) {
        // Set before loading, so the path uses the new chip.
        _status = status;
        _load();
    });
    _column->addWidget(_chips);
    _column->addStretch(1);
    // The grid takes the whole width: its third column needs 1250 pixels.
    _body = setUpListPage(this, pageBar(QStringLiteral("michango")), QStringLiteral("driveList"), content,
                          [this] { _load(); }, QWIDGETSIZE_MAX);

    _newButton = new FloatingButton(QStringLiteral("add"), QStringLiteral("new_drive"), this);
    _newButton->setObjectName(QStringLiteral("new_drive"));
    connect(_newButton, &QPushButton::clicked, this, [this] { _create(); });

    // This first render has no data: the new button is hidden and the list is the no-drives card
    // until a reply is taken.
    _render();
    _load();
}

MichangoScreen::~MichangoScreen() = default;

void MichangoScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A language change rebuilds the entire list, cards included.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<bool> MichangoScreen::_load()
{
    AppState *state = AppState::instance();
    // Without app state there is nothing to load; true, so nothing waiting on this is held.
    if (!state)
        co_return true;
    const QString path = QStringLiteral("michango?status=") + urlValue(_status);
    // Said with each load's chip: the check of a write waits for this load
    // when it is its own.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("michango"), QString(), [this] { return _shown(); }, path);
    // The ticket marks this load. Only a reply that take accepts is rendered, so a slow reply for
    // an earlier chip cannot replace a newer list.
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(path));
    // The screen went during the wait.
    if (!reply)
        co_return true;
    if (_loaded.take(ticket, *reply))
        _render();
    // A reply that was overtaken still reports its own outcome.
    co_return reply->ok();
}

QCoro::Task<bool> MichangoScreen::_shown()
{
    // The create is still held while the writes load this list for it.
    Writes *writes = Writes::instance();
    // While the create is held, the "closed" chip would hide the new drive, which is open. The
    // list moves to "open"; the "all" and "open" chips already show it.
    if (writes && writes->phase(WriteOf(QStringLiteral("michango/create")).key()) != Writes::Phase::none &&
        _status == QLatin1String("closed")) {
        _status = QStringLiteral("open");
        _chips->setSelected(_status);
    }
    co_return co_await _load();
}

QCoro::Task<> MichangoScreen::_create()
{
    // Read from the latest reply when there is one, else 1000.
    const double minimum = _loaded.data ? fieldNumber(*_loaded.data, "minimum", kDefaultMinimum) : kDefaultMinimum;
    const QPointer<MichangoScreen> self(this);
    // The sheet gets a QPointer to this screen, not the screen itself, as its view.
    const SheetBuilder builder = [minimum, self](SheetHandle handle) -> QWidget * {
        return new NewDriveSheet(handle, minimum, self);
    };
    const auto closed = co_await whileAlive(this, showSheet(builder, this, true));
    if (!closed)
        co_return;
    // Empty when the sheet closed without a saved reply; the list is then left as it is.
    const std::optional<QJsonObject> created = savedReply(this, *closed);
    if (!created)
        co_return;
    // Without an answer there is no new drive to open: the list shows what
    // the service has, under a chip that holds a new drive, which is open.
    const QString id = fieldId(*created, "id");
    if (!id.isEmpty()) {
        _open(id);
        co_return;
    }
    // Only "closed" is changed; "all" also lists open drives.
    if (_status == QLatin1String("closed")) {
        _status = QStringLiteral("open");
        _chips->setSelected(_status);
    }
    _load();
}

QCoro::Task<> MichangoScreen::_open(QString id)
{
    auto *page = new DriveScreen(id);
    if (!pushPage(this, page))
        co_return; // no navigator: the page was released
    // Once the drive's page closes, reloading picks up changes made there; nothing happens if this
    // screen went first.
    const auto alive = co_await whileAlive(this, pageClosed(page));
    if (!alive)
        co_return;
    _load();
}

void MichangoScreen::_render()
{
    _loaded.present(_body);
    // Shown only when the reply says "can_manage" is true, so it is hidden before the first reply
    // and after a failed load.
    _newButton->setVisible(_loaded.data && fieldTrue(*_loaded.data, "can_manage"));
    _chips->setSelected(_status);

    // The current list is kept so it can be swapped out once the new one is built.
    QWidget *old = _list;
    const QList<QJsonObject> drives = _loaded.data ? fieldObjects(*_loaded.data, "items") : QList<QJsonObject>();
    const QPointer<MichangoScreen> self(this);
    // Cards call through a QPointer, so a click that lands after the screen is gone does nothing.
    const auto open = [self](const QString &id) {
        if (self)
            self->_open(id);
    };
    // This is also the case before the first reply, when there is no data.
    if (drives.isEmpty()) {
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("card"));
        auto *box = new QVBoxLayout(card);
        box->setContentsMargins(20, 20, 20, 20);
        QLabel *none = textLabel(QString(), bodyFont(14), card);
        none->setObjectName(QStringLiteral("noDrives"));
        setMuted(none);
        bindText(none, QStringLiteral("no_drives"));
        box->addWidget(none);
        _list = card;
    } else if (Desk::wide) {
        auto *grid = new DriveGrid;
        for (const QJsonObject &drive : drives)
            grid->add(new DriveCard(drive, [open, id = fieldId(drive, "id")] { open(id); }));
        _list = grid;
    } else {
        _list = new QWidget;
        _list->setObjectName(QStringLiteral("driveColumn"));
        auto *column = new QVBoxLayout(_list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        for (const QJsonObject &drive : drives)
            column->addWidget(new DriveCard(drive, [open, id = fieldId(drive, "id")] { open(id); }, _list));
    }
    // The freshly built list takes the place of the previous one in the column.
    swapWidget(_column, old, _list, 1);
}

} // namespace velmora
