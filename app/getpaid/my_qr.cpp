#include "getpaid/my_qr.h"

#include "core/app_state.h"
#include "core/translations.h"
#include "core/json_fields.h"
#include "core/screens.h"
#include "ui/common/form_save.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_button.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/load_view.h"
#include "ui/common/notice.h"
#include "ui/common/pages.h"
#include "ui/common/qr_view.h"
#include "ui/common/share.h"
#include "ui/common/spinner.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QBuffer>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QValidator>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

constexpr QRgb kInk = 0xFF082433;
constexpr int kQrSide = 230;

// The picture's size and the QR's square in it.
constexpr int kPictureWidth = 900;
constexpr int kPictureHeight = 1070;
constexpr int kCodeTop = 90;
constexpr int kCodeSide = 720;
constexpr int kLineWidth = 840;

// Keeps only the characters a handle may have, whether typed or pasted.
class HandleValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        QString kept;
        int cursor = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                                 (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                                 (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
                                 c == QLatin1Char('.') || c == QLatin1Char('-');
            if (allowed)
                kept += c;
            else if (i < pos)
                --cursor;
        }
        input = kept;
        pos = cursor;
        return Acceptable;
    }
};

// The handle field, reading as the address being written: the site's host
// and "/@" stand fixed in front of the text.
class HandleField : public QLineEdit {
public:
    explicit HandleField(QWidget *parent) : QLineEdit(parent)
    {
        setObjectName(QStringLiteral("handleField"));
        setPlaceholderText(QStringLiteral("jinalako"));
        setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
        setValidator(new HandleValidator(this));
        const AppState *state = AppState::instance();
        _prefix = new QLabel((state ? state->api.base().host() : QString()) + QStringLiteral("/@"), this);
        _prefix->setObjectName(QStringLiteral("handlePrefix"));
        _prefix->setTextFormat(Qt::PlainText);
        _prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
        setMuted(_prefix);
    }

    QLabel *prefix() const { return _prefix; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLineEdit::resizeEvent(event);
        _place();
    }
    void changeEvent(QEvent *event) override
    {
        QLineEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            _place();
    }

private:
    void _place()
    {
        _prefix->setFont(font());
        _prefix->adjustSize();
        setTextMargins(_prefix->width(), 0, 0, 0);
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        _prefix->move(area.left(), area.top() + (area.height() - _prefix->height()) / 2);
    }

    QLabel *_prefix;
};

// The white rounded panel under the QR code, in both themes.
class WhitePanel : public QWidget {
public:
    explicit WhitePanel(QWidget *inner, QWidget *parent) : QWidget(parent)
    {
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(12, 12, 12, 12);
        box->addWidget(inner);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
    }
};

// One line of the picture: laid out in 840 pixels, each line centred, its
// top at `top` whatever the lines above it took.
void drawLine(QPainter &painter, const QString &family, const QString &text, int top, int size, int weight,
              QRgb colour)
{
    QFont font(family);
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kLineWidth);
        line.setPosition(QPointF((kPictureWidth - line.naturalTextWidth()) / 2, y));
        y += line.height();
    }
    layout.endLayout();
    painter.setPen(QColor::fromRgba(colour));
    layout.draw(&painter, QPointF(0, top));
}

// The print-ready picture of the address as PNG; empty when the address
// holds no QR code or the picture could not be encoded. On any thread, its
// texts in `family`.
QByteArray picturePng(const QString &url, const QString &businessName, const QString &scanToPay,
                      const QString &family)
{
    const std::optional<QrModules> code = qrModules(url, QrLevel::Medium);
    if (!code)
        return {};
    QImage canvas(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The code fills its whole square: each module's edges at whole
        // pixels, so some modules are a pixel wider than others.
        const auto edge = [&code](int module) {
            return kCodeTop + int(std::lround(double(module) * kCodeSide / code->size));
        };
        for (int y = 0; y < code->size; ++y)
            for (int x = 0; x < code->size; ++x)
                if (code->at(x, y))
                    painter.fillRect(QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)),
                                     QColor::fromRgba(kInk));
        drawLine(painter, family, businessName, 830, 46, 800, kInk);
        drawLine(painter, family, addressText(url), 900, 34, 600, BrandColors::blue);
        drawLine(painter, family, scanToPay, 960, 32, 500, 0xFF5A7A92);
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !canvas.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace

QString addressText(const QString &url)
{
    static const QRegularExpression scheme(QStringLiteral("^https?://"));
    return QString(url).remove(scheme);
}

MyQr::MyQr(QWidget *parent) : QWidget(parent)
{
    _busy = new Busy(this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    _views = new QStackedWidget;
    _views->setObjectName(QStringLiteral("myQrViews"));
    _address = _addressView();
    _chooser = _chooserView();
    _views->addWidget(_address);
    _views->addWidget(_chooser);
    _body = new LoadView(_views, [this] { _load(); });
    // Opened again while a new address is checked: said over a failed load too.
    _body->followWrite(WriteOf(QStringLiteral("qr/save")).key());
    page->addWidget(_body);
    // A new address, sent from here or from this page opened before, is
    // held until this page shows what Velmora has: the address it hands
    // out is never an old one the service may no longer have.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("qr"), QString(), [this] { return _load(); }, QStringLiteral("qr"));
    _render();
    _load();
}

QWidget *MyQr::_addressView()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("card"));
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(20, 20, 20, 20);
    inside->setSpacing(8);
    _name = centredText(QString(), bodyFont(18, QFont::Bold), false, card);
    _name->setObjectName(QStringLiteral("businessName"));
    inside->addWidget(_name);
    auto *scan = centredText(QStringLiteral("scan_to_pay"), bodyFont(13.5), false, card);
    setMuted(scan);
    inside->addWidget(scan);
    _qr = new QrView(QString(), kQrSide, QrLevel::Low);
    _qr->setDark(QColor::fromRgba(kInk));
    inside->addWidget(new WhitePanel(_qr, card), 0, Qt::AlignHCenter);
    _handle = centredText(QString(), bodyFont(17, QFont::Bold), false, card);
    _handle->setObjectName(QStringLiteral("handle"));
    setLook(_handle, QStringLiteral("brand"));
    inside->addWidget(_handle);
    _url = centredText(QString(), bodyFont(12.5), false, card);
    _url->setObjectName(QStringLiteral("address"));
    setMuted(_url);
    inside->addWidget(_url);
    column->addWidget(card);
    // While a new address is on its way or being checked, the one shown may
    // be gone: nothing hands it out, and the note under it says why.
    _addressHeld = new Busy(this);
    QLabel *note = writeNote(card);

    auto *share = keyButton(QStringLiteral("share_qr"), ButtonKind::filled, QStringLiteral("share"), content);
    share->setObjectName(QStringLiteral("shareQr"));
    connect(share, &QPushButton::clicked, this, [this] { _sharePicture(); });
    _sharing = new Busy(this);
    spinWhileBusy(share, _sharing, QColor(Qt::white));
    _addressHeld->add(share);
    // Each of the two frees Share only when the other is free too.
    for (Busy *busy : {_sharing, _addressHeld})
        connect(busy, &Busy::changed, share, [this, share] {
            share->setEnabled(!_sharing->isBusy() && !_addressHeld->isBusy());
        });
    column->addWidget(share);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *copy = keyButton(QStringLiteral("copy_link"), ButtonKind::outlined, QStringLiteral("content_copy"), content);
    copy->setObjectName(QStringLiteral("copyLink"));
    connect(copy, &QPushButton::clicked, this, [this] { _copy(); });
    _addressHeld->add(copy);
    row->addWidget(copy, 1);
    _change = keyButton(QStringLiteral("change_name"), ButtonKind::outlined, QStringLiteral("edit"), content);
    _change->setObjectName(QStringLiteral("changeName"));
    connect(_change, &QPushButton::clicked, this, [this] { _changeName(); });
    _addressHeld->add(_change);
    row->addWidget(_change, 1);
    column->addLayout(row);

    auto *poster = keyButton(QStringLiteral("poster"), ButtonKind::outlined, QStringLiteral("print"), content);
    poster->setObjectName(QStringLiteral("poster"));
    connect(poster, &QPushButton::clicked, this, [this] { _openPoster(); });
    _addressHeld->add(poster);
    column->addWidget(poster);
    followWrite(_addressHeld, WriteOf(QStringLiteral("qr/save")).key(), note);

    auto *help = centredText(QStringLiteral("my_qr_help"), bodyFont(13), false, content);
    setMuted(help);
    column->addWidget(help);
    column->addStretch(1);
    return scrollColumn(content);
}

QWidget *MyQr::_chooserView()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(14);
    column->addWidget(new GlyphView(QStringLiteral("alternate_email"), 64, QColor::fromRgb(BrandColors::blue), content), 0,
                      Qt::AlignHCenter);
    column->addWidget(centredText(QStringLiteral("choose_handle"), headingFont(20), false, content));
    auto *text = centredText(QString(), bodyFont(14), false, content);
    text->setObjectName(QStringLiteral("chooserText"));
    setMuted(text);
    // It names the address as it will read: the site's host, "/@" and the name.
    bindText(text, [] {
        AppState *state = AppState::instance();
        return fill(uiText(QStringLiteral("choose_handle_text")),
                    {{QStringLiteral("host"), state ? state->api.base().host() : QString()}});
    });
    column->addWidget(text);

    _field = new HandleField(content);
    // Enter in the field saves as Save does, held and saying why as it is.
    connect(_field, &QLineEdit::returnPressed, this, [this] { _save(); });
    column->addWidget(_field);
    _saveButton = new BusyButton(_busy, QStringLiteral("save"), content);
    _saveButton->setObjectName(QStringLiteral("saveHandle"));
    connect(_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    column->addWidget(_saveButton);
    // A new address still on its way or being checked, also from this page
    // opened before: held, saying why.
    _controls = writeControls(_busy, WriteOf(QStringLiteral("qr/save")), _saveButton);
    _cancelButton = keyButton(QStringLiteral("cancel"), ButtonKind::text, QString(), content);
    _cancelButton->setObjectName(QStringLiteral("cancelHandle"));
    connect(_cancelButton, &QPushButton::clicked, this, [this] { _cancel(); });
    column->addWidget(_cancelButton, 0, Qt::AlignHCenter);

    _noticeBox = new QVBoxLayout;
    _noticeBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_noticeBox);
    column->addStretch(1);
    _renderNotice();
    return scrollColumn(content);
}

void MyQr::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && _noticeBox)
        _renderNotice();
    QWidget::changeEvent(event);
}

void MyQr::_renderNotice()
{
    const bool shown = _notice && _notice->isVisibleTo(this);
    delete _notice;
    _notice = new Notice(QStringLiteral("lock"), uiText(QStringLiteral("not_allowed")),
                         uiText(QStringLiteral("handle_owner")), QColor::fromRgb(NoticeTones::info));
    _notice->setObjectName(QStringLiteral("handleNotice"));
    _noticeBox->addWidget(_notice);
    _notice->setVisible(shown);
}

QCoro::Task<bool> MyQr::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    const LoadOrder::Ticket ticket = _order.next();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("qr")));
    if (!reply || !_order.newest(ticket))
        co_return true;
    if (reply->ok()) {
        _data = reply->value();
        _error.reset();
    } else {
        const std::optional<QString> message = handleApiError(reply->error());
        if (!message)
            co_return true; // signed out: the screen goes with the sign-in
        _error = message;
    }
    _loading = false;
    _render();
    co_return reply->ok();
}

void MyQr::_render()
{
    _body->present(_loading, _error, _data.has_value());
    if (!_data)
        return;
    const QString url = fieldText(*_data, "url");
    const bool canEdit = fieldTrue(*_data, "can_edit");
    _views->setCurrentWidget(url.isEmpty() || _editing ? _chooser : _address);

    _name->setText(fieldText(*_data, "business_name"));
    _name->setVisible(!_name->text().isEmpty());
    _qr->setText(url);
    // Without a "handle" the address's own last "@" part stands in.
    QString handle = fieldText(*_data, "handle");
    if (handle.isEmpty() && url.contains(QLatin1Char('@')))
        handle = url.mid(url.lastIndexOf(QLatin1Char('@')) + 1);
    _handle->setText(QStringLiteral("@") + handle);
    _handle->setVisible(!handle.isEmpty());
    _url->setText(addressText(url));
    _change->setVisible(canEdit);

    _field->setVisible(canEdit);
    _saveButton->setVisible(canEdit);
    _cancelButton->setVisible(canEdit && _editing);
    _notice->setVisible(!canEdit);
}

void MyQr::_changeName()
{
    if (!_data)
        return;
    _field->setText(fieldText(*_data, "handle"));
    _editing = true;
    _render();
    _field->setFocus(Qt::OtherFocusReason);
}

void MyQr::_cancel()
{
    _editing = false;
    _render();
}

void MyQr::_copy()
{
    if (!_data || _addressHeld->isBusy())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(fieldText(*_data, "url"));
    toast(this, uiText(QStringLiteral("copied")));
}

void MyQr::_openPoster()
{
    if (!_data || _addressHeld->isBusy())
        return;
    pushPage(this, newPosterScreen(fieldText(*_data, "url"), fieldText(*_data, "business_name")));
}

QCoro::Task<> MyQr::_save()
{
    JsonBody body;
    body.emplace_back(QStringLiteral("handle"), _field->text().trimmed());
    const QPointer<MyQr> self(this);
    // Held until this page has loaded what Velmora has (it shows the
    // address): a refusal keeps the name typed, with the service's word.
    SaveSteps steps;
    steps.saved = [self](const QJsonObject &reply) -> QCoro::Task<> {
        if (self) {
            self->_data = reply;
            self->_editing = false;
            toast(self, uiText(QStringLiteral("saved")));
            self->_render();
        }
        co_return;
    };
    steps.unknown = [self]() -> QCoro::Task<> {
        if (self) {
            self->_editing = false;
            self->_render();
        }
        co_return;
    };
    // Named: GCC 12 destroys a temporary of a co_await expression twice.
    WriteEnds ends{this, _controls, WriteView::of(this)};
    co_await saveForm(std::move(ends), nullptr, WriteOf(QStringLiteral("qr/save")), std::move(body), std::move(steps));
}

QCoro::Task<> MyQr::_sharePicture()
{
    if (!_data || _addressHeld->isBusy())
        co_return;
    Busy::Hold sharing = _sharing->take();
    if (!sharing)
        co_return;
    // A named function: the compiler mishandles temporaries that live across co_await.
    std::function<QByteArray()> make = [url = fieldText(*_data, "url"), name = fieldText(*_data, "business_name"),
                                        scan = uiText(QStringLiteral("scan_to_pay")), family = bodyFamily()] {
        return picturePng(url, name, scan, family);
    };
    co_await sharePicture(this, std::move(make), QStringLiteral("velmora-qr.png"));
}

} // namespace velmora
