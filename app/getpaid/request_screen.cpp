/*
 * Lets a member request a payment. The form's amount and optional note create a sale through a
 * SaleSession, which is given a 4-second poll period. The sale view shows the charge, a status
 * line, a phone prompt and a QR card for the sale's URL, and the paid view turns the whole page
 * green. All three views are built once, and _render, run on each session change, note edit and
 * language change, chooses which one shows and fills it from the session's sale and state.
 * openRequest pushes the screen and, once it closes, reports changed data only if the same write
 * session is still signed in.
 */
#include "getpaid/request_screen.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/screens.h"
#include "core/translations.h"
#include "core/writes.h"
#include "getpaid/sale_look.h"
#include "getpaid/sale_session.h"
#include "getpaid/till_screen.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_button.h"
#include "ui/common/desk.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/line_input.h"
#include "ui/common/navigator.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/qr_view.h"
#include "ui/common/share.h"
#include "ui/common/spinner.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace velmora {

namespace {

// Handed to SaleSession as its poll period.
constexpr std::chrono::milliseconds kPollPeriod{4000};
// Serves both as the note's maximum length and as the denominator of its counter.
constexpr int kNoteLimit = 120;
// Shared by the page's paid background and the check drawn on PaidMark.
const QColor kPaidGreen = QColor::fromRgb(StatusColors::done);

// One value of a text field: its text and where the caret stands.
struct FieldValue {
    QString text;
    int caret = 0;
};

// The amount field's grouping: its digits with "," between the thousands,
// the caret at the end.
class ThousandsFormatter {
public:
    // The old value and every non-digit are ignored. A comma goes before index i when the digits
    // left from i are a multiple of 3: for "1234567" that is before i=1 and i=4, giving
    // "1,234,567". The caret is always set to the end.
    static FieldValue formatEditUpdate(const FieldValue &old, const FieldValue &now)
    {
        Q_UNUSED(old);
        QString digits;
        for (const QChar c : now.text)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
        QString grouped;
        for (qsizetype i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0)
                grouped += QLatin1Char(',');
            grouped += digits.at(i);
        }
        return {grouped, int(grouped.size())};
    }
};

bool phoneCharacter(QChar c)
{
    // Digits, "+" and space only.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char(' ');
}

// Keeps only the characters a phone number may hold from every edit, typed
// or pasted; the caret stays after the same characters.
void keepPhoneCharacters(QLineEdit *field)
{
    // textEdited fires for user edits only, not for setText, so the setText below does not call
    // this handler again.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString &text) {
        const int caret = field->cursorPosition();
        QString kept;
        int keptCaret = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!phoneCharacter(text.at(i)))
                continue;
            kept += text.at(i);
            // keptCaret counts the kept characters that stood before the caret: "07a12" with the
            // caret at 3 (after "a") becomes "0712" with the caret at 2, after "07".
            if (i < caret)
                ++keptCaret;
        }
        // An edit that only holds allowed characters leaves the field untouched.
        if (kept == text)
            return;
        field->setText(kept);
        field->setCursorPosition(keptCaret);
    });
}

// A text field with a fixed text in front of what is typed.
class PrefixEdit : public QLineEdit {
public:
    PrefixEdit(QString prefix, const QFont &font, QWidget *parent) : QLineEdit(parent), _prefix(std::move(prefix))
    {
        // The font is set before measuring so the left margin matches the prefix's width in that
        // font, and typed text starts after it.
        setFont(font);
        setTextMargins(fontMetrics().horizontalAdvance(_prefix), 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The prefix is drawn over the standard paint, in the text colour, left-aligned and
        // vertically centred in the contents rectangle.
        QLineEdit::paintEvent(event);
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QRect box = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, _prefix);
    }

private:
    QString _prefix;
};

// The status line of a sale: a box tinted with the line's colour, holding a
// mark (an icon or a spinner) and the text in that colour.
class StatusLine : public QWidget {
public:
    // The spinner and the three glyphs are all created up front, and present only toggles which
    // one is visible.
    explicit StatusLine(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("requestStatus"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(10);
        _spinner = new Spinner(18, 2.2, QColor::fromRgb(NoticeTones::info), this);
        row->addWidget(_spinner, 0, Qt::AlignTop);
        const QColor grey = QColor::fromRgb(StatusColors::cancelled);
        _marks = {new GlyphView(QStringLiteral("error"), 20, QColor::fromRgb(StatusColors::failed), this),
                  new GlyphView(QStringLiteral("block"), 20, grey, this),
                  new GlyphView(QStringLiteral("timer_off"), 20, grey, this)};
        for (GlyphView *mark : std::as_const(_marks))
            row->addWidget(mark, 0, Qt::AlignTop);
        _text = plainLabel(this, bodyFont(14, QFont::DemiBold));
        row->addWidget(_text, 1);
    }

    // Shows the line of `state`; hides itself for states without one.
    void present(const QString &state, const QJsonObject &sale)
    {
        QString mark; // none: the spinner
        QString text;
        // Waiting shows the spinner in the info colour, with the sale's phone filled into the PIN
        // text.
        if (state == QLatin1String("waiting")) {
            _colour = QColor::fromRgb(NoticeTones::info);
            text = fill(uiText(QStringLiteral("waiting_pin")), {{QStringLiteral("phone"), fieldText(sale, "phone")}});
        } else if (state == QLatin1String("failed")) {
            _colour = QColor::fromRgb(StatusColors::failed);
            mark = QStringLiteral("error");
            text = fieldText(sale, "message");
            // A failed sale without a message falls back to the general failure text.
            if (text.isEmpty())
                text = uiText(QStringLiteral("payment_failed"));
        } else if (state == QLatin1String("cancelled") || state == QLatin1String("expired")) {
            _colour = QColor::fromRgb(StatusColors::cancelled);
            const bool cancelled = state == QLatin1String("cancelled");
            mark = cancelled ? QStringLiteral("block") : QStringLiteral("timer_off");
            text = uiText(cancelled ? QStringLiteral("sale_cancelled") : QStringLiteral("sale_expired"));
        } else {
            // Any other state, open or paid among them, has no status line.
            hide();
            return;
        }
        _spinner->setVisible(mark.isEmpty());
        // Only the glyph whose name equals mark is shown; with mark empty none matches and the
        // spinner is left on its own.
        for (GlyphView *glyph : std::as_const(_marks))
            glyph->setVisible(glyph->name() == mark);
        QPalette ink = _text->palette();
        ink.setColor(QPalette::WindowText, _colour);
        _text->setPalette(ink);
        _text->setText(text);
        show();
        // update repaints the tinted box, since the palette change only reaches the label.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = _colour;
        // The box is the line's colour at 10% opacity, with corners of radius 12.
        tint.setAlphaF(0.10f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    QColor _colour;
    Spinner *_spinner;
    QList<GlyphView *> _marks;
    QLabel *_text;
};

// The white disc with the green check of the paid view.
class PaidMark : public QWidget {
public:
    // An 88 px disc with a 52 px check.
    explicit PaidMark(QWidget *parent) : QWidget(parent) { setFixedSize(88, 88); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(rect());
        paintIcon(&painter, rect(), QStringLiteral("check"), 52, kPaidGreen);
    }
};

QLabel *errorBox(QWidget *parent)
{
    QLabel *box = plainLabel(parent, bodyFont(14));
    setLook(box, QStringLiteral("errorBox"));
    // Hidden until showError gives it an error.
    box->hide();
    return box;
}

void showError(QLabel *box, const std::optional<QString> &error)
{
    // With no error the box is emptied and hidden; an error of empty text still shows the box.
    box->setText(error.value_or(QString()));
    box->setVisible(error.has_value());
}

// A card with its icon and heading.
QFrame *card(const QString &iconName, const QString &headingKey, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("card"));
    // The frame's layout is this QVBoxLayout, which is why _saleView can static_cast
    // prompt->layout() to add rows under the heading.
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(new GlyphView(iconName, 22, Tone::primary, frame), 0, Qt::AlignTop);
    QLabel *title = plainLabel(frame, bodyFont(15, QFont::Bold));
    bindText(title, headingKey);
    heading->addWidget(title, 1);
    column->addLayout(heading);
    return frame;
}

} // namespace

// The session is a child of the screen, and all later updates come through its changed signal.
RequestScreen::RequestScreen(QWidget *parent) : QWidget(parent), _session(new SaleSession(this, kPollPeriod))
{
    setObjectName(QStringLiteral("requestScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    _tillAction = new QToolButton;
    _tillAction->setObjectName(QStringLiteral("tillMode"));
    setLook(_tillAction, QStringLiteral("textButton"));
    _tillAction->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _tillAction->setIcon(icon(QStringLiteral("point_of_sale"), 20, Tone::primary));
    _tillAction->setCursor(Qt::PointingHandCursor);
    bindText(_tillAction, QStringLiteral("till_mode"));
    connect(_tillAction, &QToolButton::clicked, this, [this] { _tillMode(); });
    _bar = pageBar(QStringLiteral("request_payment"), {_tillAction});
    page->addWidget(_bar);

    auto *scroll = newPageScroll(QString());
    scroll->viewport()->setAutoFillBackground(false); // the page paints the green of a paid sale
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(0);
    // All three views sit in one column in this order, and _render toggles their visibility.
    _formView = _form();
    _saleBox = _saleView();
    _paidView = _paid();
    for (QWidget *view : {_formView, _saleBox, _paidView})
        column->addWidget(view);
    column->addStretch(1);
    scroll->setWidget(content);
    // Transparent like the viewport, so the green painted by paintEvent shows through both.
    content->setAutoFillBackground(false);
    page->addWidget(deskNarrow(scroll), 1);

    connect(_session, &SaleSession::changed, this, [this] { _render(); });
    _render();
}

RequestScreen::~RequestScreen() = default;

QWidget *RequestScreen::_form()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    QLabel *label = plainLabel(form, bodyFont(14));
    bindText(label, QStringLiteral("amount"));
    setMuted(label);
    column->addWidget(label);
    // The "TSh  " prefix is painted, not part of the field's text.
    _amount = new PrefixEdit(QStringLiteral("TSh  "), bodyFont(34, QFont::Bold), form);
    _amount->setObjectName(QStringLiteral("requestAmount"));
    _amount->setPlaceholderText(QStringLiteral("0"));
    _amount->setInputMethodHints(Qt::ImhDigitsOnly);
    // Typed digits are grouped as they come; a paste is read as the number
    // it writes (the kit's money rule), and one that writes none is refused.
    groupedAmount(_amount, [](const QString &digits) {
        // Reuses the typing rule: the digits go in as the new text, with the caret at the end.
        return ThousandsFormatter::formatEditUpdate({}, {digits, int(digits.size())}).text;
    });
    // Return in the amount or the note creates the sale, just like Continue.
    connect(_amount, &QLineEdit::returnPressed, this, [this] { _create(); });
    column->addWidget(_amount);

    // The note's label stays above it while a note is typed.
    QLabel *noteLabel = plainLabel(form, bodyFont(14));
    noteLabel->setObjectName(QStringLiteral("requestNoteLabel"));
    bindText(noteLabel, QStringLiteral("note_optional"));
    setMuted(noteLabel);
    column->addWidget(noteLabel);
    _note = new QLineEdit(form);
    _note->setObjectName(QStringLiteral("requestNote"));
    noteLabel->setBuddy(_note);
    // Edits stop at 120 characters.
    _note->setMaxLength(kNoteLimit);
    _note->addAction(icon(QStringLiteral("sticky_note_2"), 20, Tone::muted), QLineEdit::LeadingPosition);
    connect(_note, &QLineEdit::returnPressed, this, [this] { _create(); });
    column->addWidget(_note);
    _noteCount = plainLabel(form, bodyFont(12), Qt::AlignRight | Qt::AlignVCenter);
    setMuted(_noteCount);
    // Each note edit re-renders, keeping the "n/120" counter current.
    connect(_note, &QLineEdit::textChanged, this, [this] { _render(); });
    column->addWidget(_noteCount);

    _formError = errorBox(form);
    _formError->setObjectName(QStringLiteral("requestFormError"));
    column->addWidget(_formError);

    // The button shares the session's busy state, the same one _create and _render check.
    auto *next = new BusyButton(_session->busy(), QStringLiteral("continue"), form);
    next->setObjectName(QStringLiteral("requestContinue"));
    connect(next, &QPushButton::clicked, this, [this] { _create(); });
    column->addWidget(next);

    QLabel *help = plainLabel(form, bodyFont(13), Qt::AlignCenter);
    bindText(help, QStringLiteral("request_help"));
    setMuted(help);
    column->addWidget(help);
    return form;
}

QWidget *RequestScreen::_saleView()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    _charge = plainLabel(view, bodyFont(34, QFont::Bold), Qt::AlignCenter);
    _charge->setObjectName(QStringLiteral("requestCharge"));
    column->addWidget(_charge);
    _saleNote = plainLabel(view, bodyFont(15), Qt::AlignCenter);
    _saleNote->setObjectName(QStringLiteral("requestSaleNote"));
    setMuted(_saleNote);
    column->addWidget(_saleNote);
    _feeNote = plainLabel(view, bodyFont(13), Qt::AlignCenter);
    _feeNote->setObjectName(QStringLiteral("requestFeeNote"));
    setMuted(_feeNote);
    column->addWidget(_feeNote);
    _statusBox = new StatusLine(view);
    column->addWidget(_statusBox);

    _actions = new QWidget(view);
    auto *actions = new QVBoxLayout(_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(14);

    QFrame *prompt = card(QStringLiteral("send_to_mobile"), QStringLiteral("send_prompt"), _actions);
    auto *promptColumn = static_cast<QVBoxLayout *>(prompt->layout());
    QLabel *phoneLabel = plainLabel(prompt, bodyFont(13));
    bindText(phoneLabel, QStringLiteral("customer_phone"));
    setMuted(phoneLabel);
    promptColumn->addWidget(phoneLabel);
    _phone = new QLineEdit(prompt);
    _phone->setObjectName(QStringLiteral("requestPhone"));
    _phone->setPlaceholderText(QStringLiteral("0712 345 678"));
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _phone->addAction(icon(QStringLiteral("phone"), 20, Tone::muted), QLineEdit::LeadingPosition);
    keepPhoneCharacters(_phone);
    connect(_phone, &QLineEdit::returnPressed, this, [this] {
        // Return sends only when Send is enabled, which _render sets to: not busy and not waiting
        // for the customer's PIN.
        if (_send->isEnabled())
            _prompt();
    });
    promptColumn->addWidget(_phone);
    _promptError = errorBox(prompt);
    _promptError->setObjectName(QStringLiteral("requestPromptError"));
    promptColumn->addWidget(_promptError);
    _send = new BusyButton(_session->busy(), QStringLiteral("send"), prompt);
    _send->setObjectName(QStringLiteral("requestSend"));
    _send->setIcon(icon(QStringLiteral("send"), 20, currentColors().onPrimary));
    connect(_send, &QPushButton::clicked, this, [this] { _prompt(); });
    promptColumn->addWidget(_send);
    actions->addWidget(prompt);

    _qrCard = card(QStringLiteral("qr_code"), QStringLiteral("or_scan"), _actions);
    auto *qrColumn = static_cast<QVBoxLayout *>(_qrCard->layout());
    // Starts without text; _render gives it the sale's "url".
    _qr = new QrView(QString(), 220, QrLevel::Low, _qrCard);
    _qr->setDark(QColor::fromRgb(BrandColors::navy));
    qrColumn->addWidget(_qr, 0, Qt::AlignHCenter);
    QLabel *scanHelp = plainLabel(_qrCard, bodyFont(13), Qt::AlignCenter);
    bindText(scanHelp, QStringLiteral("scan_help"));
    setMuted(scanHelp);
    qrColumn->addWidget(scanHelp);
    auto *shareLink = new QPushButton(_qrCard);
    shareLink->setObjectName(QStringLiteral("requestShareLink"));
    setButtonKind(shareLink, ButtonKind::text);
    shareLink->setIcon(icon(QStringLiteral("share"), 18, Tone::primary));
    bindText(shareLink, QStringLiteral("share_link"));
    connect(shareLink, &QPushButton::clicked, this, [this] {
        // Share only acts while a sale is present.
        if (_session->sale())
            shareText(this, fieldText(*_session->sale(), "url"));
    });
    qrColumn->addWidget(shareLink, 0, Qt::AlignHCenter);
    actions->addWidget(_qrCard);

    auto *cancel = new QPushButton(_actions);
    cancel->setObjectName(QStringLiteral("requestCancel"));
    setLook(cancel, QStringLiteral("danger"));
    cancel->setCursor(Qt::PointingHandCursor);
    bindText(cancel, QStringLiteral("cancel_sale"));
    // Cancelling is left to the session, whose changed signal brings the new state here.
    connect(cancel, &QPushButton::clicked, this, [this] { _session->cancel(); });
    actions->addWidget(cancel, 0, Qt::AlignHCenter);
    column->addWidget(_actions);

    _newSale = new QPushButton(view);
    _newSale->setObjectName(QStringLiteral("requestNewSale"));
    setButtonKind(_newSale, ButtonKind::filled);
    bindText(_newSale, QStringLiteral("new_sale"));
    connect(_newSale, &QPushButton::clicked, this, [this] { _again(); });
    column->addWidget(_newSale);
    return view;
}

QWidget *RequestScreen::_paid()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(14);
    column->addWidget(new PaidMark(view), 0, Qt::AlignHCenter);
    QLabel *title = plainLabel(view, headingFont(32), Qt::AlignCenter);
    bindText(title, QStringLiteral("paid"));
    setLook(title, QStringLiteral("onGreen"));
    column->addWidget(title);
    _paidCharge = plainLabel(view, bodyFont(24, QFont::Bold), Qt::AlignCenter);
    _paidCharge->setObjectName(QStringLiteral("requestPaidCharge"));
    setLook(_paidCharge, QStringLiteral("onGreen"));
    column->addWidget(_paidCharge);
    _paidLine = plainLabel(view, bodyFont(14), Qt::AlignCenter);
    _paidLine->setObjectName(QStringLiteral("requestPaidLine"));
    setLook(_paidLine, QStringLiteral("onGreenPale"));
    column->addWidget(_paidLine);
    column->addSpacing(10);

    _shareReceipt = new QPushButton(view);
    _shareReceipt->setObjectName(QStringLiteral("requestShareReceipt"));
    setLook(_shareReceipt, QStringLiteral("outlinedWhite"));
    _shareReceipt->setCursor(Qt::PointingHandCursor);
    _shareReceipt->setMinimumHeight(50);
    _shareReceipt->setIcon(icon(QStringLiteral("share"), 20, Qt::white));
    bindText(_shareReceipt, QStringLiteral("share_receipt"));
    // Shares the url of the sale's "receipt" object; _render shows this button only when that url
    // is non-empty.
    connect(_shareReceipt, &QPushButton::clicked, this, [this] {
        if (_session->sale())
            shareText(this, fieldText(_session->sale()->value(QLatin1String("receipt")).toObject(), "url"));
    });
    column->addWidget(_shareReceipt);

    auto *again = new QPushButton(view);
    again->setObjectName(QStringLiteral("requestPaidNewSale"));
    setLook(again, QStringLiteral("onGreen"));
    again->setCursor(Qt::PointingHandCursor);
    again->setMinimumHeight(52);
    bindText(again, QStringLiteral("new_sale"));
    connect(again, &QPushButton::clicked, this, [this] { _again(); });
    column->addWidget(again);
    return view;
}

void RequestScreen::_create()
{
    // Refused while a request is busy, or when focusFieldInError reports a field in the form.
    if (_session->busy()->isBusy() || focusFieldInError(_amount->parentWidget()))
        return;
    // Focus leaves both fields before the session is asked to create the sale.
    _amount->clearFocus();
    _note->clearFocus();
    // An amount numberText cannot read is sent as an empty text; the note is trimmed.
    _session->create(numberText(_amount).value_or(QString()), _note->text().trimmed());
}

void RequestScreen::_prompt()
{
    _phone->clearFocus();
    // The phone goes as typed, already filtered by keepPhoneCharacters.
    _session->prompt(_phone->text());
}

void RequestScreen::_again()
{
    // Resets the session and empties all three fields, then renders so the form is visible before
    // the amount takes focus.
    _session->startAgain();
    _amount->clear();
    _note->clear();
    _phone->clear();
    _render();
    _amount->setFocus();
}

void RequestScreen::_tillMode()
{
    // Refused while a sale exists or a create is on its way, the same cases in which _render hides
    // the till action.
    if (_session->sale() || _session->busy()->isBusy())
        return;
    // In the shell this page may be the content's only one: the till goes
    // over the whole window and the page stays.
    Navigator *navigator = Desk::wide ? nullptr : Navigator::nearest(this);
    auto *till = new TillScreen;
    // When the navigator swaps this page for the till, followTill takes over. Otherwise (wide
    // desk, no navigator, or replace refused) the unused till is deleted and openTill opens a new
    // one.
    if (navigator && navigator->replace(this, till)) {
        followTill(till);
        return;
    }
    delete till;
    openTill(this);
}

void RequestScreen::_render()
{
    const std::optional<QJsonObject> &sale = _session->sale();
    const QString state = _session->state();
    const bool paid = state == QLatin1String("paid");

    // Not while a create is on its way: its sale shows on this page.
    _tillAction->setVisible(!sale && !_session->busy()->isBusy());
    _formView->setVisible(!sale);
    // The sale view shows only for an unpaid sale.
    _saleBox->setVisible(sale && !paid);
    _paidView->setVisible(paid);

    showError(_formError, _session->error());
    // The counter reads e.g. "37/120".
    _noteCount->setText(QStringLiteral("%1/%2").arg(_note->text().size()).arg(kNoteLimit));

    if (sale) {
        const QString note = fieldText(*sale, "note");
        _charge->setText(saleMoney(*sale, "charge"));
        _saleNote->setText(note);
        _saleNote->setVisible(!note.isEmpty());
        _feeNote->setText(
            fill(uiText(QStringLiteral("fee_on_top")), {{QStringLiteral("amount"), saleMoney(*sale, "amount")}}));
        // Shown only when the sale's fee_on_top is true, with its "amount" filled into the text.
        _feeNote->setVisible(fieldTrue(*sale, "fee_on_top"));
        // _statusBox was created as a StatusLine, so the cast holds.
        static_cast<StatusLine *>(_statusBox)->present(state, *sale);

        // Open states show the prompt, the QR card and Cancel; any other state (e.g. paid,
        // cancelled or expired) shows New sale instead.
        const bool open = state == QLatin1String("open") || state == QLatin1String("waiting") ||
                          state == QLatin1String("failed");
        _actions->setVisible(open);
        _newSale->setVisible(!open);
        showError(_promptError, _session->error());
        // Send is disabled while a request is busy or while the customer is asked for a PIN.
        _send->setEnabled(!_session->busy()->isBusy() && state != QLatin1String("waiting"));
        // Without an address there is nothing to scan or share.
        const QString url = fieldText(*sale, "url");
        _qr->setText(url);
        _qrCard->setVisible(!url.isEmpty());

        const QString phone = fieldText(*sale, "phone");
        _paidCharge->setText(saleMoney(*sale, "charge"));
        // The paid line reads "<phone> · <paid_at>" and is hidden when the sale has no phone.
        _paidLine->setText(phone + QStringLiteral(" · ") + textForm(sale->value(QLatin1String("paid_at"))));
        _paidLine->setVisible(!phone.isEmpty());
        const QJsonValue receipt = sale->value(QLatin1String("receipt"));
        _shareReceipt->setVisible(receipt.isObject() && !fieldText(receipt.toObject(), "url").isEmpty());
    }

    // In the paid state the bar, its title and its back icon switch to the white-on-green look.
    setLook(_bar, paid ? QStringLiteral("paid") : QString());
    setLook(_bar->titleLabel(), paid ? QStringLiteral("onGreen") : QString());
    _bar->backButton()->setIcon(paid ? icon(QStringLiteral("arrow_back"), 24, Qt::white)
                                     : icon(QStringLiteral("arrow_back"), 24, Tone::text));
    update(); // the page's colour
}

void RequestScreen::paintEvent(QPaintEvent *)
{
    // Outside the paid state nothing is painted here.
    if (_session->state() != QLatin1String("paid"))
        return;
    QPainter painter(this);
    painter.fillRect(rect(), kPaidGreen);
}

void RequestScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The amount takes the keyboard when the form is shown.
    if (!_session->sale() && !isAncestorOf(QApplication::focusWidget()))
        _amount->setFocus();
}

void RequestScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The base handler runs first, then the texts are rebuilt.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<> openRequest(QWidget *context)
{
    // QPointers let the check after the page closes see whether the state or writes object was
    // deleted during the wait.
    const QPointer<AppState> state = AppState::instance();
    const QPointer<Writes> writes(Writes::instance());
    // The write session current when the page opened; 0 when there is no Writes.
    const quint64 session = writes ? writes->session() : 0;
    auto *screen = new RequestScreen;
    // If the page cannot be pushed, nothing waits and no data change is reported.
    if (!pushPage(context, screen))
        co_return;
    co_await pageClosed(screen);
    // The sales made here change the lists of the member who made them only:
    // a page closed by a sign-out loads nothing for the next one.
    if (state && writes && writes->inSession() && writes->session() == session)
        state->dataChanged();
}

} // namespace velmora
