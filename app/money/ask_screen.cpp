/*
 * A chat screen for questions about sales. The constructor builds a scrolling message column, a
 * line of questions left, and an AskField with a send button, then starts `_info`, which loads GET
 * "ask" for readiness and suggestion chips. `_ask` sends a question with recent history through
 * `askBody`, shows it at once with a spinner, and then appends the answer or an error message. All
 * visible state lives in `_conversation`, `_ready`, `_busy`, `_left` and `_suggestions`. `_render`
 * rebuilds the whole column from that state after every change, and `_down` scrolls to the end
 * once the new layout exists.
 */
#include "money/ask_screen.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "ui/common/basic_views.h"
#include "ui/common/desk.h"
#include "ui/common/flow_layout.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/spinner.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

// At most this many earlier messages go along as history; `askBody` drops older ones from the
// front.
constexpr int kHistory = 6;
// Pixel cap on a bubble's width, used both as its maximum width and in `sizeHint`.
constexpr int kBubbleWidth = 520;
// AskField grows up to this many lines and scrolls beyond them.
constexpr int kFieldLines = 4;

// One message: its text, selectable, on a rounded bubble in its own colour.
class Bubble : public QWidget {
public:
    // The bubble keeps its own copy of the message, so it never changes after it is built.
    // `_render` replaces bubbles rather than updating them.
    Bubble(const AskMessage &message, QWidget *parent) : QWidget(parent), _message(message)
    {
        setObjectName(QStringLiteral("bubble"));
        setProperty("role", message.role);
        setProperty("error", message.error);
        setMaximumWidth(kBubbleWidth);
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(14, 10, 14, 10);
        _text = new QLabel(message.text, this);
        _text->setObjectName(QStringLiteral("text"));
        _text->setTextFormat(Qt::PlainText);
        _text->setWordWrap(true);
        _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        _text->setFont(bodyFont(14));
        box->addWidget(_text);
        // Sets the text colour now; `changeEvent` reapplies it when the palette or style changes.
        _colour();
    }

    // As wide as its longest line, up to the bubble's largest width; the
    // label's own guess wraps a short question into two lines.
    QSize sizeHint() const override
    {
        // Plain text, so lines are split on '\n' and measured one by one. For example, lines
        // measuring 100 and 300 pixels with 14-pixel side margins give 300 + 28 + 2 = 330, below
        // 520, so the bubble is 330 wide and as tall as the layout needs at that width.
        const QMargins margins = layout()->contentsMargins();
        const QFontMetrics metrics(_text->font());
        int natural = 0;
        for (const QString &line : _message.text.split(QLatin1Char('\n')))
            natural = qMax(natural, metrics.horizontalAdvance(line));
        const int width = qMin(kBubbleWidth, natural + margins.left() + margins.right() + 2);
        return QSize(width, heightForWidth(width));
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // `_colour` sets the palette on the label, not on the bubble, so handling the bubble's own
        // palette change does not trigger itself again.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            _colour();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_fill());
        // No pen, so the bubble has only a fill with 16-pixel corners and no border.
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
    }

private:
    // An error message never counts as the user's, even if its role is "user", so error styling
    // wins over role styling.
    bool _user() const { return _message.role == QLatin1String("user") && !_message.error; }

    QColor _fill() const
    {
        // Errors first: a faint red tint (alpha 26 of 255). User messages get solid brand blue;
        // all others get a faint muted shade (alpha 31).
        if (_message.error) {
            QColor red = QColor::fromRgb(StatusColors::failed);
            red.setAlpha(26);
            return red;
        }
        if (_user())
            return QColor::fromRgb(BrandColors::blue);
        QColor shade = muted(this);
        shade.setAlpha(31);
        return shade;
    }

    void _colour()
    {
        // Colours of the bubble's own, not looks of the theme.
        QPalette palette = _text->palette();
        // Same order of cases as `_fill`, so the text colour always matches the fill: red on the
        // error tint, white on blue, theme text on the shade.
        if (_message.error)
            palette.setColor(QPalette::WindowText, QColor::fromRgb(StatusColors::failed));
        else if (_user())
            palette.setColor(QPalette::WindowText, Qt::white);
        else
            palette.setColor(QPalette::WindowText, currentColors().text);
        _text->setPalette(palette);
    }

    AskMessage _message;
    QLabel *_text = nullptr;
};

// The question and, as JSON text, the last six messages before it that are
// no error, each {"role", "text"}.
JsonBody askBody(const QString &question, const QList<AskMessage> &conversation)
{
    // Errors are filtered out before trimming, so up to six non-error messages are kept. For
    // example, nine messages with one error give eight, and the first two are dropped.
    QJsonArray history;
    for (const AskMessage &message : conversation)
        if (!message.error)
            history.append(QJsonObject{{QStringLiteral("role"), message.role}, {QStringLiteral("text"), message.text}});
    while (history.size() > kHistory)
        history.removeFirst();
    // QJsonObject writes its keys sorted: "role" before "text", as they go.
    const QString encoded = QString::fromUtf8(QJsonDocument(history).toJson(QJsonDocument::Compact));
    return {{QStringLiteral("question"), question}, {QStringLiteral("history"), encoded}};
}

// Empties `layout`; its widgets go from the event loop, since a chip's own
// click may be what asked for the change.
void clear(QLayout *layout)
{
    // Takes the first item until the layout is empty; `takeAt` returns null once nothing is left.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden now so it disappears at once, even though deletion waits for the event loop.
            widget->hide();
            widget->deleteLater();
        }
        // Rows from `_render` are inner layouts, emptied the same way. Their bubbles are children
        // of the content widget, not of the row, so they must be deleted here explicitly.
        if (QLayout *inner = item->layout())
            clear(inner);
        delete item;
    }
}

} // namespace

AskField::AskField(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("question"));
    // Tab moves focus away instead of inserting a tab character.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Fixed vertical size: the height comes only from `_fit`.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(bodyFont(14));
    connect(this, &QPlainTextEdit::textChanged, this, [this] { _fit(); });
    _fit();
}

QSize AskField::sizeHint() const
{
    // The current fixed height is reported back, so the layout never tries to resize the field
    // vertically.
    return QSize(240, height());
}

void AskField::keyPressEvent(QKeyEvent *event)
{
    // Enter or Return without Shift submits and swallows the key. With Shift, the key goes to the
    // base class, which inserts a line break.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void AskField::_fit()
{
    // The lines the text takes at the field's width, one to four of them.
    int lines = 0;
    // Counts wrapped lines block by block; a block with no layout yet, or with zero lines, counts
    // as one.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    // Beyond four lines the field scrolls.
    setVerticalScrollBarPolicy(lines > kFieldLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    lines = qBound(1, lines, kFieldLines);
    // The frame and the style sheet's padding: what the field has beyond its viewport.
    const int chrome = viewport()->height() > 0 ? height() - viewport()->height() : 34;
    // For example, a line spacing of 20, two lines, a document margin of 4 and a chrome of 34 give
    // 40 + 8 + 34 + 2 = 84.
    const int height = fontMetrics().lineSpacing() * lines + int(2 * document()->documentMargin()) + chrome + 2;
    // `setFixedHeight` triggers a resize, and the resize calls `_fit` again; this equality check
    // is what ends that cycle.
    if (height != this->height())
        setFixedHeight(height);
}

void AskField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // The lines the text takes depend on the width.
    _fit();
}

AskScreen::AskScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("askScreen"));
    auto *content = new QWidget;
    _messages = new QVBoxLayout(content);
    _messages->setContentsMargins(16, 12, 16, 12);
    _messages->setSpacing(10);
    _scroll = newPageScroll(QStringLiteral("conversation"));
    _scroll->setWidget(content);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_scroll, 1);
    _leftLine = new QLabel(body);
    _leftLine->setObjectName(QStringLiteral("questionsLeft"));
    _leftLine->setTextFormat(Qt::PlainText);
    _leftLine->setFont(bodyFont(12));
    _leftLine->setContentsMargins(16, 4, 16, 0);
    setMuted(_leftLine);
    column->addWidget(_leftLine);
    auto *input = new QHBoxLayout;
    input->setContentsMargins(16, 8, 16, 12);
    input->setSpacing(8);
    _field = new AskField(body);
    // Enter and the send button both pass the raw field text to `_ask`, which trims it and applies
    // the length and busy checks.
    connect(_field, &AskField::submitted, this, [this] { _ask(_field->toPlainText()); });
    input->addWidget(_field, 1);
    _send = new QPushButton(body);
    _send->setObjectName(QStringLiteral("send"));
    setButtonKind(_send, ButtonKind::filled);
    _send->setIcon(icon(QStringLiteral("send"), 20, Tone::onPrimary));
    _send->setIconSize(QSize(20, 20));
    _send->setCursor(Qt::PointingHandCursor);
    connect(_send, &QPushButton::clicked, this, [this] { _ask(_field->toPlainText()); });
    // Keeps the button level with the field's bottom as the field grows.
    input->addWidget(_send, 0, Qt::AlignBottom);
    column->addLayout(input);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("ask_sales")));
    page->addWidget(deskNarrow(body), 1);

    // The first render shows the intro without chips; `_info` runs until its first wait and then
    // renders again with the suggestions.
    _render();
    _info();
}

AskScreen::~AskScreen() = default;

void AskScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A language change rebuilds everything, so all `uiText` strings are fetched again.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<> AskScreen::_info()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // An empty result means the screen went away during the wait, so no member is touched.
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("ask")));
    if (!reply)
        co_return;
    // A failed reply also makes `_ready` false, which shows "ask_off". `_ready` stays undecided
    // only when no reply arrives.
    _ready = reply->ok() && fieldTrue(reply->value(), "ready");
    if (reply->ok()) {
        const QJsonArray suggestions = reply->value().value(QLatin1String("suggestions")).toArray();
        for (const QJsonValue &suggestion : suggestions)
            _suggestions << textForm(suggestion);
    }
    _render();
}

QCoro::Task<> AskScreen::_ask(QString question)
{
    // Trimmed before the length check: "  hi " becomes "hi", two characters, and is ignored.
    question = question.trimmed();
    AppState *state = AppState::instance();
    if (!state || question.size() < 3 || _busy)
        co_return;
    // The body is built before the question is appended, so the question is never part of its own
    // history.
    const JsonBody body = askBody(question, _conversation);
    _conversation.append({QStringLiteral("user"), question, false});
    _busy = true;
    // Clearing fires `textChanged`, so `_fit` shrinks the field back to one line.
    _field->clear();
    _render();
    // Rendered first, so the scroll reaches the new bubble and the spinner.
    _down();
    const auto reply = co_await whileAlive(this, state->api.postNotAWrite(QStringLiteral("ask"), body));
    // The screen is gone; its `_busy` flag no longer matters.
    if (!reply)
        co_return;
    if (reply->ok()) {
        _conversation.append({QStringLiteral("assistant"), fieldText(reply->value(), "answer"), false});
        const QJsonValue left = reply->value().value(QLatin1String("left"));
        // Only a JSON number counts and is truncated toward zero, so 4.7 becomes 4. Any other
        // value hides the questions-left line on the next render.
        _left = left.isDouble() ? std::optional<int>(int(std::trunc(left.toDouble()))) : std::nullopt;
    } else {
        // Shown as an assistant bubble marked as an error: painted red, and filtered out of later
        // history by `askBody`.
        _conversation.append(
            {QStringLiteral("assistant"), handleApiError(reply->error()).value_or(QString()), true});
    }
    _busy = false;
    _render();
    _down();
}

void AskScreen::_down()
{
    // A zero-delay timer waits for the event loop, after the new widgets exist.
    QTimer::singleShot(0, this, [this] {
        if (!_scroll->isVisible())
            return;
        // Forces the layout now, so the scroll bar's maximum already covers the new content.
        if (QLayout *layout = _scroll->widget()->layout())
            layout->activate();
        QScrollBar *bar = _scroll->verticalScrollBar();
        // Parented to the scroll bar and deleted when it stops; it slides over 250 ms from the
        // current position to the end.
        auto *slide = new QPropertyAnimation(bar, "value", bar);
        slide->setDuration(250);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setStartValue(bar->value());
        slide->setEndValue(bar->maximum());
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void AskScreen::_render()
{
    QWidget *content = _scroll->widget();
    clear(_messages);
    // The intro appears only before the first question.
    if (_conversation.isEmpty()) {
        auto *intro = new QWidget(content);
        intro->setObjectName(QStringLiteral("intro"));
        auto *column = new QVBoxLayout(intro);
        column->setContentsMargins(8, 24, 8, 8);
        column->setSpacing(12);
        column->addWidget(new GlyphView(QStringLiteral("auto_awesome"), 40, QColor::fromRgb(BrandColors::gold), intro), 0,
                          Qt::AlignHCenter);
        column->addWidget(centredText(QStringLiteral("ask_intro"), bodyFont(14), true, intro));
        // Only a known false shows "ask_off". Undecided still shows the chip area, which stays
        // empty until `_info` fills `_suggestions`.
        if (_ready == false) {
            QLabel *off = centredText(QStringLiteral("ask_off"), bodyFont(14, QFont::DemiBold), false, intro);
            off->setObjectName(QStringLiteral("off"));
            setTextTone(off, TextTone::failed);
            column->addWidget(off);
        } else {
            auto *chips = new QWidget(intro);
            chips->setObjectName(QStringLiteral("suggestions"));
            auto *flow = new FlowLayout(8, 8, chips);
            flow->setCentred(true);
            for (const QString &suggestion : std::as_const(_suggestions)) {
                auto *chip = new QPushButton(suggestion, chips);
                setLook(chip, QStringLiteral("chip"));
                chip->setCursor(Qt::PointingHandCursor);
                // The suggestion text is captured by value. A click calls `_ask`, which re-renders
                // and clears this very chip, which is why `clear` defers deletion.
                connect(chip, &QPushButton::clicked, this, [this, suggestion] { _ask(suggestion); });
                flow->addWidget(chip);
            }
            column->addWidget(chips);
        }
        _messages->addWidget(intro);
    }
    for (const AskMessage &message : std::as_const(_conversation)) {
        auto *row = new QHBoxLayout;
        // User messages are pushed right by a leading stretch; everything else sits left.
        const bool right = message.role == QLatin1String("user");
        if (right)
            row->addStretch(1);
        row->addWidget(new Bubble(message, content), 0);
        if (!right)
            row->addStretch(1);
        _messages->addLayout(row);
    }
    if (_busy) {
        auto *spinner = new Spinner(20, 2.5, std::nullopt, content);
        spinner->setObjectName(QStringLiteral("thinking"));
        _messages->addWidget(spinner, 0, Qt::AlignLeft);
    }
    // A trailing stretch keeps a short conversation at the top of the scroll area.
    _messages->addStretch(1);

    _leftLine->setVisible(_left.has_value());
    if (_left)
        _leftLine->setText(fill(uiText(QStringLiteral("questions_left")), {{QStringLiteral("n"), QString::number(*_left)}}));
    _field->setPlaceholderText(uiText(QStringLiteral("ask_hint")));
    // The field is disabled only when the assistant is known not to be ready. It stays enabled
    // while busy, so typing continues, but `_ask` ignores submits until the answer arrives.
    _field->setEnabled(_ready != false);
    _send->setEnabled(_ready != false && !_busy);
}

} // namespace velmora
