/*
 * Shows one bulk payout batch, fetched from "payouts/view" by its id: a card of the batch's
 * figures and a list of its people, each with the state of their payment. LineModel holds the
 * reply's "lines". LineDelegate sizes and paints each row from the model's PayoutLineRoles.
 * LineView is fixed to the sum of its row heights, so the page around it does all the scrolling.
 * _load stores the reply in a LoadedReply. _render, run again on every language change, rebuilds
 * the info lines, refills the model and only then refits the list's height.
 */
#include "money/payout_batch_screen.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "core/url_value.h"
#include "money/payouts_screen.h"
#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/info_line.h"
#include "ui/common/list_page.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/section_title.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace velmora {

namespace {

// The inset used for the divider, the text column and the end column.
constexpr int kSide = 16;
constexpr int kTwoLineHeight = 72;
constexpr int kThreeLineHeight = 88;
constexpr qreal kSubtitleSize = 12.5;
// 12.5 × 1.35 = 16.875 px per subtitle line.
constexpr qreal kSubtitleLine = kSubtitleSize * 1.35;

// The batch's people as rows, in the reply's order.
class LineModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A reset, so the view forgets every old row before it reads the new ones.
    void setLines(QList<QJsonObject> lines)
    {
        beginResetModel();
        _lines = std::move(lines);
        endResetModel();
    }

    // A flat list: only the invalid root has rows.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_lines.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows past the list's end give an empty QVariant.
        if (!index.isValid() || index.row() >= _lines.size())
            return {};
        const QJsonObject &line = _lines[index.row()];
        const QString reference = fieldText(line, "reference");
        const QString note = fieldText(line, "note");
        switch (role) {
        case Qt::DisplayRole:
            return fieldText(line, "name");
        // For phone "0712" and no network, the first line is "0712". Adding the reference "R1"
        // gives "0712\nR1".
        case PayoutLineRoles::subtitle: {
            // The parts that are there, joined; a missing one leaves no dangling dot.
            QStringList first{fieldText(line, "phone"), fieldText(line, "network")};
            first.removeAll(QString());
            QString text = first.join(QStringLiteral(" · "));
            if (!reference.isEmpty())
                text += QLatin1Char('\n') + reference;
            if (!note.isEmpty())
                text += QLatin1Char('\n') + note;
            return text;
        }
        case PayoutLineRoles::amount:
            return money(fieldNumber(line, "amount"));
        case PayoutLineRoles::pillLabel:
            // A held line says "on_hold" while its colour still follows "status".
            return fieldTrue(line, "held") ? uiText(QStringLiteral("on_hold")) : fieldText(line, "status_label");
        case PayoutLineRoles::pillColor:
            return payoutColor(fieldText(line, "status"));
        case PayoutLineRoles::threeLine:
            return !reference.isEmpty() || !note.isEmpty();
        default:
            return {};
        }
    }

private:
    QList<QJsonObject> _lines;
};

// Paints a row: the name in bold over its muted lines, the amount over the
// state's pill at the end, and a divider above every row but the first.
class LineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height follows the subtitle's line count. One line gives 72. Two lines give 88. Three
    // lines (a reference and a note) give 88 + ceil(1 × 16.875) = 105.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int lines = int(index.data(PayoutLineRoles::subtitle).toString().count(QLatin1Char('\n'))) + 1;
        // A line beyond the third (a reference and a note) adds its own height.
        const int height = lines == 1 ? kTwoLineHeight : kThreeLineHeight + int(std::ceil((lines - 2) * kSubtitleLine));
        return QSize(option.rect.width(), height);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        const ThemeColors colours = currentColors();
        const QRect row = option.rect;
        // Drawn from kSide to the row's right edge, so the divider is indented on the left only.
        if (index.row() > 0)
            painter->fillRect(QRect(row.left() + kSide, row.top(), row.width() - kSide, 1), colours.cardBorder);

        // The end: the amount over the pill, centred in the row's height.
        const QString amount = index.data(PayoutLineRoles::amount).toString();
        const QString pill = index.data(PayoutLineRoles::pillLabel).toString();
        const QFont amountFont = bodyFont(14, QFont::Bold);
        const QFontMetricsF amountMetrics(amountFont);
        // An empty label has zero size, so it neither widens the end column nor adds the 4 px gap
        // and pill height.
        const QSize pillSize = pill.isEmpty() ? QSize(0, 0) : Pill::sizeFor(pill);
        // The end column is as wide as the wider of the amount and the pill, and both are
        // right-aligned to it.
        const qreal endWidth = std::max(amountMetrics.horizontalAdvance(amount), qreal(pillSize.width()));
        const qreal endHeight = amountMetrics.height() + (pill.isEmpty() ? 0 : 4 + pillSize.height());
        const qreal right = row.right() + 1 - kSide;
        qreal y = row.top() + (row.height() - endHeight) / 2;
        painter->setFont(amountFont);
        painter->setPen(colours.text);
        painter->drawText(QRectF(right - endWidth, y, endWidth, amountMetrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                          amount);
        y += amountMetrics.height() + 4;
        // A line without a state's label has no pill at all.
        if (!pill.isEmpty())
            Pill::paint(painter, QRectF(right - pillSize.width(), y, pillSize.width(), pillSize.height()), pill,
                        index.data(PayoutLineRoles::pillColor).value<QColor>());

        // The start: the name and its lines, as plain text, centred as a block.
        const qreal textWidth = std::max<qreal>(0, right - endWidth - 12 - (row.left() + kSide));
        const QFont titleFont = bodyFont(14.5, QFont::Bold);
        const QFontMetricsF titleMetrics(titleFont);
        const QFont subtitleFont = bodyFont(kSubtitleSize);
        const QFontMetricsF subtitleMetrics(subtitleFont);
        const QStringList lines = index.data(PayoutLineRoles::subtitle).toString().split(QLatin1Char('\n'));
        // The title's height, a 2 px gap and one kSubtitleLine per subtitle line, centred as a
        // whole in the row.
        const qreal block = titleMetrics.height() + 2 + lines.size() * kSubtitleLine;
        y = row.top() + (row.height() - block) / 2;
        const qreal x = row.left() + kSide;
        painter->setFont(titleFont);
        painter->drawText(QRectF(x, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
        y += titleMetrics.height() + 2;
        painter->setFont(subtitleFont);
        painter->setPen(colours.muted);
        for (const QString &line : lines) {
            painter->drawText(QRectF(x, y, textWidth, kSubtitleLine), Qt::AlignLeft | Qt::AlignVCenter,
                              subtitleMetrics.elidedText(line, Qt::ElideRight, textWidth));
            y += kSubtitleLine;
        }
        painter->restore();
    }
};

// The list of people as tall as its rows: the page scrolls, not the list.
class LineView : public QListView {
public:
    explicit LineView(QWidget *parent) : QListView(parent)
    {
        setObjectName(QStringLiteral("payoutLines"));
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSelectionMode(QAbstractItemView::NoSelection);
        setFocusPolicy(Qt::NoFocus);
        setUniformItemSizes(false);
        setResizeMode(QListView::Adjust);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
    }

    // Sums the delegate's hint for every row at the viewport's width and fixes the view to that
    // height. It must run after the model changes.
    void fitRows()
    {
        int height = 0;
        QStyleOptionViewItem option;
        // The hints use only option.rect's width, which comes from the current viewport.
        option.rect = QRect(0, 0, viewport()->width(), 0);
        for (int row = 0; model() && row < model()->rowCount(); ++row)
            height += itemDelegate()->sizeHint(option, model()->index(row, 0)).height();
        setFixedHeight(height);
    }

protected:
    // Wheel turns belong to the page around the list.
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};

} // namespace

// The page's content is an info card, a "people" title, and a card holding either the list or the
// "no_lines" text.
PayoutBatchScreen::PayoutBatchScreen(QString id, QString title, QWidget *parent)
    : QWidget(parent), _id(std::move(id)), _title(std::move(title))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 4, 16, 24);
    column->setSpacing(12);
    _info = new QFrame(content);
    _info->setObjectName(QStringLiteral("card"));
    auto *infoColumn = new QVBoxLayout(_info);
    infoColumn->setContentsMargins(16, 10, 12, 10);
    infoColumn->setSpacing(0);
    column->addWidget(_info);
    // Its text is set in _render, once the number of lines is known.
    _people = new SectionTitle(QString(), nullptr, content);
    column->addWidget(_people);
    auto *linesCard = new QFrame(content);
    linesCard->setObjectName(QStringLiteral("card"));
    auto *linesColumn = new QVBoxLayout(linesCard);
    linesColumn->setContentsMargins(0, 4, 0, 4);
    auto *view = new LineView(linesCard);
    // The model and delegate are parented to the view and go when it does.
    view->setModel(new LineModel(view));
    view->setItemDelegate(new LineDelegate(view));
    _lineView = view;
    linesColumn->addWidget(view);
    _noLines = new QLabel(linesCard);
    _noLines->setObjectName(QStringLiteral("noLines"));
    _noLines->setTextFormat(Qt::PlainText);
    _noLines->setWordWrap(true);
    _noLines->setContentsMargins(16, 16, 16, 16);
    setMuted(_noLines);
    bindText(_noLines, QStringLiteral("no_lines"));
    linesColumn->addWidget(_noLines);
    column->addWidget(linesCard);
    column->addStretch(1);
    PageBar *bar = pageBar(QString());
    bar->setTitle(_title);
    // The lambda is the page's reload, which fetches the batch again.
    _body = setUpListPage(this, bar, QStringLiteral("batchList"), content, [this] { _load(); });

    // The first render shows the loading state before the fetch starts.
    _render();
    _load();
}

PayoutBatchScreen::~PayoutBatchScreen() = default;

void PayoutBatchScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

// Fetches the batch by id. A reply that take() does not accept for its ticket is dropped without a
// render.
QCoro::Task<> PayoutBatchScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    const LoadOrder::Ticket ticket = _loaded.begin();
    // The id passes through urlValue before being put into the query.
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("payouts/view?id=") + urlValue(_id)));
    if (!reply || !_loaded.take(ticket, *reply))
        co_return;
    _render();
}

// _loaded.present runs every time; everything after it needs loaded data.
void PayoutBatchScreen::_render()
{
    _loaded.present(_body);
    if (!_loaded.data)
        return;
    const QJsonObject batch = _loaded.data->value(QLatin1String("batch")).toObject();
    const QList<QJsonObject> lines = fieldObjects(*_loaded.data, "lines");

    // The old info lines are deleted first, so repeated renders, such as after a language change,
    // don't stack them.
    for (QWidget *line : _info->findChildren<InfoLine *>(QString(), Qt::FindDirectChildrenOnly))
        delete line;
    const QString lang = uiLang();
    const QJsonValue paidCount = batch.value(QLatin1String("paid_count"));
    // A "paid_count" that is missing or null shows as "0", followed by the paid amount.
    const std::pair<const char *, QString> shown[] = {
        {"batch", fieldText(batch, "code")},
        {"to_people", money(fieldNumber(batch, "total"))},
        {"fees", money(fieldNumber(batch, "fees"))},
        {"po_paid", (paidCount.isUndefined() || paidCount.isNull() ? QStringLiteral("0") : textForm(paidCount)) +
                        QStringLiteral(" · ") + money(fieldNumber(batch, "paid_amount"))},
        {"date", dateTime(lang, fieldText(batch, "created_at"))},
    };
    for (const auto &[key, value] : shown) {
        // The key is both the label's text key and the object name; the third argument is true
        // only for the batch code.
        auto *info = new InfoLine(uiText(QLatin1String(key)), value, QLatin1String(key) == QLatin1String("batch"), _info);
        info->setObjectName(QLatin1String(key));
        _info->layout()->addWidget(info);
    }

    _people->titleLabel()->setText(
        fill(uiText(QStringLiteral("people_n")), {{QStringLiteral("n"), QString::number(lines.size())}}));
    // This is the LineModel set in the constructor.
    auto *model = static_cast<LineModel *>(_lineView->model());
    model->setLines(lines);
    _lineView->setVisible(!lines.isEmpty());
    // After setLines, so the summed height counts the new rows.
    static_cast<LineView *>(_lineView)->fitRows();
    _noLines->setVisible(lines.isEmpty());
}

} // namespace velmora
