/*
 * Shows shop products as list rows and as an add-or-edit form. productRow builds a tappable row
 * with picture, name, price, stock and at most one status pill; soldOut reads the stock field.
 * ProductScreen fills its fields from the product JSON. It keeps a newly picked picture in _picked
 * and a requested removal of the stored image in _remove, and _render keeps the remove button,
 * labels and switch subtitle in step with them. _save turns the form into multipart fields and
 * files and passes them to saveForm for "shop/product", under write controls made in the
 * constructor for that record.
 */
#include "selling/product_screen.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_button.h"
#include "ui/common/desk.h"
#include "ui/common/elided_label.h"
#include "ui/common/field_prefix.h"
#include "ui/common/flow_layout.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/icons.h"
#include "ui/common/line_input.h"
#include "ui/common/page_scroll.h"
#include "ui/common/page_value.h"
#include "ui/common/pages.h"
#include "ui/common/picture_loader.h"
#include "ui/common/picture_picker.h"
#include "ui/common/pill.h"
#include "ui/common/switch_button.h"
#include "ui/common/tap_frame.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

// Picked pictures are requested at most 1600 wide at quality 85, and the form's preview reads them
// back at 600 wide.
constexpr int kPictureWidth = 1600;
constexpr int kPictureQuality = 85;
constexpr int kPreviewWidth = 600;

// Returns true only when the key exists with a non-null value, so a JSON null counts as absent
// everywhere below.
bool has(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return !value.isUndefined() && !value.isNull();
}

// The price field's text: the price rounded to a whole number, halves away from zero.
QString priceText(const QJsonObject &product)
{
    if (!has(product, "price"))
        return {};
    // Example: 1499.5 becomes "1500" and -2.5 becomes "-3". A missing price leaves the field empty
    // rather than showing 0.
    return QString::number(std::llround(fieldNumber(product, "price")));
}

QPushButton *pictureButton(const QString &name, const QString &key, const QString &iconName, bool danger,
                           QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    bindText(button, key);
    setButtonKind(button, ButtonKind::text);
    if (danger)
        setTextTone(button, TextTone::failed);
    // The icon uses the same colours as the text: the failed status colour for danger, otherwise
    // the theme's primary colour.
    button->setIcon(icon(iconName, 20, danger ? QColor::fromRgb(StatusColors::failed) : currentColors().primary));
    button->setIconSize(QSize(20, 20));
    return button;
}

} // namespace

// A missing or null stock means no limit and is never sold out. A stock of 0 or below is sold out.
bool soldOut(const QJsonObject &product)
{
    return has(product, "stock") && fieldNumber(product, "stock") <= 0;
}

QWidget *productRow(const QJsonObject &product, bool canManage, std::function<void()> open,
                    std::function<void()> remove, QWidget *parent)
{
    const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
    auto *row = new TapFrame(parent);
    row->setObjectName(QStringLiteral("productRow"));
    // The row carries the product's id as its "product" property.
    row->setProperty("product", fieldId(product, "id"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(14, 12, 8, 12);
    line->setSpacing(12);

    auto *picture = new PictureBox(QSize(56, 56), 10, QStringLiteral("image"), 24, row);
    picture->setBrokenIcon(QStringLiteral("broken_image"));
    picture->showAddress(fieldText(product, "image"));
    line->addWidget(picture, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *name = new ElidedLabel(fieldText(product, "name"), row);
    name->setObjectName(QStringLiteral("name"));
    name->setMaxLines(2);
    name->setFont(bodyFont(14.5, QFont::Bold));
    texts->addWidget(name);
    auto *facts = new FlowLayout(6, 4);
    auto *price = new QLabel(money(fieldNumber(product, "price")), row);
    price->setObjectName(QStringLiteral("price"));
    price->setTextFormat(Qt::PlainText);
    price->setFont(bodyFont(13.5, QFont::Bold));
    setLook(price, QStringLiteral("brand"));
    facts->addWidget(price);
    const bool gone = soldOut(product);
    // Sold-out rows show no stock line. Others show either the count from the stock value or the
    // no-limit text.
    if (!gone) {
        auto *stock = new QLabel(has(product, "stock") ? fill(t("in_stock_n"), {{QStringLiteral("n"),
                                                                                  textForm(product.value(QStringLiteral("stock")))}})
                                                       : t("no_stock_limit"),
                                 row);
        stock->setObjectName(QStringLiteral("stock"));
        stock->setTextFormat(Qt::PlainText);
        stock->setFont(bodyFont(12.5));
        setMuted(stock);
        facts->addWidget(stock);
    }
    // Hidden wins over sold out, so a row shows at most one pill.
    if (fieldText(product, "status") == QLatin1String("hidden"))
        facts->addWidget(new Pill(t("hidden"), QColor::fromRgb(StatusColors::cancelled), row));
    else if (gone)
        facts->addWidget(new Pill(t("sold_out"), QColor::fromRgb(StatusColors::failed), row));
    texts->addLayout(facts);
    line->addLayout(texts, 1);

    // Without manage rights the row gets neither the delete button nor a tap action, so `open` and
    // `remove` are never called.
    if (canManage) {
        QToolButton *trash = flatIconButton(QStringLiteral("delete"), QStringLiteral("delete"), row, 22);
        trash->setObjectName(QStringLiteral("delete"));
        trash->setIcon(icon(QStringLiteral("delete"), 22, QColor::fromRgb(StatusColors::failed)));
        // The lambda holds its own copy of `remove`, so it stays callable after productRow
        // returns.
        QObject::connect(trash, &QToolButton::clicked, row, [remove] { remove(); });
        line->addWidget(trash, 0, Qt::AlignVCenter);
        row->setAction(std::move(open));
    }
    return row;
}

// _editing is true when the product has a non-empty id. An object without one opens the form for a
// new product, which changes the title, the save text and the write key.
ProductScreen::ProductScreen(QJsonObject product, QObject *view, QWidget *parent)
    : QWidget(parent), _product(std::move(product)), _editing(!fieldId(_product, "id").isEmpty()), _view(view)
{
    setObjectName(QStringLiteral("productScreen"));
    _busy = new Busy(this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(_editing ? QStringLiteral("edit_product") : QStringLiteral("add_product")));

    auto *scroll = newPageScroll(QStringLiteral("productForm"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 32);
    column->setSpacing(12);

    _picture = new PictureBox(QSize(160, 160), 16, QStringLiteral("add_photo_alternate"), 40, content);
    _picture->setObjectName(QStringLiteral("picture"));
    _picture->setBrokenIcon(QStringLiteral("image"));
    column->addWidget(_picture, 0, Qt::AlignHCenter);
    // A product without an image keeps the box's add-photo icon.
    if (!fieldText(_product, "image").isEmpty())
        _picture->showAddress(fieldText(_product, "image"));

    auto *buttons = new QWidget(content);
    auto *flow = new FlowLayout(4, 4, buttons);
    flow->setContentsMargins(0, 0, 0, 0);
    QPushButton *choose = pictureButton(QStringLiteral("choose_photo"), QStringLiteral("choose_photo"),
                                        QStringLiteral("photo_library"), false, buttons);
    connect(choose, &QPushButton::clicked, this, [this] { _pick(); });
    flow->addWidget(choose);
    _removeButton = pictureButton(QStringLiteral("remove_photo"), QStringLiteral("remove_photo"),
                                  QStringLiteral("delete"), true, buttons);
    connect(_removeButton, &QPushButton::clicked, this, [this] { _removePicture(); });
    flow->addWidget(_removeButton);
    column->addWidget(buttons, 0, Qt::AlignHCenter);

    _name = new TextField(QStringLiteral("product_name"), content);
    _name->setObjectName(QStringLiteral("name"));
    _name->edit()->setText(fieldText(_product, "name"));
    column->addWidget(_name);
    // The negative spacing pulls the counter up against the field above it, undoing part of the
    // column's 12-pixel spacing.
    column->addSpacing(-6);
    column->addWidget(lengthCounter(_name->edit(), 120), 0, Qt::AlignRight);

    _price = new TextField(QStringLiteral("price"), content);
    _price->setObjectName(QStringLiteral("price"));
    _price->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    amountDigits(_price->edit());
    setFieldPrefix(_price->edit(), QStringLiteral("TSh "));
    // The stored price is shown rounded to a whole number, so an edited product saves that whole
    // number unless the user changes it.
    _price->edit()->setText(priceText(_product));
    column->addWidget(_price);

    _descriptionLabel = new QLabel(content);
    _descriptionLabel->setTextFormat(Qt::PlainText);
    _descriptionLabel->setFont(bodyFont(13, QFont::DemiBold));
    column->addWidget(_descriptionLabel);
    column->addSpacing(-6);
    _description = new QPlainTextEdit(content);
    _description->setObjectName(QStringLiteral("description"));
    _description->setTabChangesFocus(true);
    _description->setPlainText(fieldText(_product, "description"));
    setLook(_description, QStringLiteral("field"));
    const int lineHeight = _description->fontMetrics().lineSpacing();
    // The description grows between two and five lines of the field's font, plus 20 pixels.
    _description->setMinimumHeight(2 * lineHeight + 20);
    _description->setMaximumHeight(5 * lineHeight + 20);
    _descriptionLabel->setBuddy(_description);
    column->addWidget(_description);
    column->addSpacing(-6);
    column->addWidget(lengthCounter(_description, 600), 0, Qt::AlignRight);

    _stock = new TextField(QString(), content);
    _stock->setObjectName(QStringLiteral("stock"));
    _stock->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    digitsOnly(_stock->edit());
    _stock->setHelperKey(QStringLiteral("stock_help"));
    // An absent or null stock leaves the field empty, and the save then sends an empty stock text.
    if (has(_product, "stock"))
        _stock->edit()->setText(textForm(_product.value(QStringLiteral("stock"))));
    column->addWidget(_stock);

    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("card"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(4, 4, 4, 4);
    _shown = new SwitchTile(QStringLiteral("show_in_shop"), QString(), card);
    _shown->setObjectName(QStringLiteral("show_in_shop"));
    _shown->titleLabel()->setFont(bodyFont(15, QFont::Bold));
    // Any status other than "hidden", including none at all, starts the switch on.
    _shown->toggle()->setChecked(fieldText(_product, "status") != QLatin1String("hidden"));
    // Toggling only updates the subtitle. The status is read from the switch at save.
    connect(_shown->toggle(), &SwitchButton::toggled, this, [this] { _render(); });
    cardColumn->addWidget(_shown);
    column->addWidget(card);

    auto *save = new BusyButton(_busy, _editing ? QStringLiteral("save_product") : QStringLiteral("add_product"),
                                content);
    save->setObjectName(QStringLiteral("save"));
    connect(save, &QPushButton::clicked, this, [this] { _save(); });
    column->addWidget(save);
    // The same product still on its way or being checked (a new one: any
    // new product), also from the editor opened again: held, saying why.
    _controls = writeControls(_busy, WriteOf(QStringLiteral("shop/product"), _editing ? fieldId(_product, "id") : QString()),
                              save);
    column->addStretch(1);

    scroll->setWidget(content);
    page->addWidget(deskNarrow(scroll), 1);
    _render();
}

ProductScreen::~ProductScreen() = default;

void ProductScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<> ProductScreen::_pick()
{
    const std::optional<QStringList> copies =
        co_await whileAlive(this, pickPictures(this, 1, kPictureWidth, kPictureQuality));
    // A cancelled picker or an empty list leaves the form as it was.
    if (!copies || copies->isEmpty())
        co_return;
    // Only the first copy is kept. A new pick clears _remove, so the save sends the file without
    // remove_image.
    _picked = copies->constFirst();
    _remove = false;
    // The preview is read from the picked copy at 600 wide, not from the stored address.
    _picture->showImage(readPicture(_picked, kPreviewWidth));
    _render();
}

void ProductScreen::_removePicture()
{
    _picked.clear();
    // Removal is sent only when the product has a stored image. Dropping just a fresh pick sends
    // nothing extra.
    _remove = !fieldText(_product, "image").isEmpty();
    _picture->showEmpty();
    _render();
}

QCoro::Task<> ProductScreen::_save()
{
    FormFields fields;
    // Only an edit sends the product field, with the product's id.
    if (_editing)
        fields.emplace_back(QStringLiteral("product"), fieldId(_product, "id"));
    fields.emplace_back(QStringLiteral("name"), _name->text().trimmed());
    // The price and stock go as trimmed text; no number is parsed or checked here.
    fields.emplace_back(QStringLiteral("price"), _price->text().trimmed());
    fields.emplace_back(QStringLiteral("description"), _description->toPlainText().trimmed());
    fields.emplace_back(QStringLiteral("stock"), _stock->text().trimmed());
    // The switch maps to "active" when on and "hidden" when off.
    fields.emplace_back(QStringLiteral("status"),
                        _shown->toggle()->isChecked() ? QStringLiteral("active") : QStringLiteral("hidden"));
    if (_remove)
        fields.emplace_back(QStringLiteral("remove_image"), QStringLiteral("1"));
    FileFields files;
    if (!_picked.isEmpty())
        files.emplace_back(QStringLiteral("image"), QStringList{_picked});
    // Named: GCC 12 was seen destroying a temporary closure in a co_await expression twice.
    Writes::Send send = [fields = std::move(fields), files = std::move(files)](const WritePass &pass) mutable {
        return AppState::instance()->api.upload(pass, QStringLiteral("shop/product"), std::move(fields),
                                                std::move(files));
    };
    // A refusal shows as a red toast, the editor kept: the editor has no
    // error line. A conditional's value is named before the co_await
    // (scripts/check-writes).
    const QString record = _editing ? fieldId(_product, "id") : QString();
    // The ends tie the write to this screen, its save controls and the view it was opened from.
    WriteEnds ends{this, _controls, WriteView::of(_view)};
    // The write key matches the one given to writeControls, with the product id when editing and
    // an empty id for a new product. closeOnSave(this) is the action passed for a successful save.
    co_await saveForm(std::move(ends), nullptr, WriteOf(QStringLiteral("shop/product"), record), std::move(send),
                      closeOnSave(this));
}

void ProductScreen::_render()
{
    const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
    // The stored image counts as shown until removal is chosen. The remove button shows for it or
    // for a fresh pick.
    const bool ownShown = !fieldText(_product, "image").isEmpty() && !_remove;
    _removeButton->setVisible(!_picked.isEmpty() || ownShown);
    _descriptionLabel->setText(t("description") + QStringLiteral(" (") + t("optional") + QLatin1Char(')'));
    _description->setPlaceholderText(t("product_description_hint"));
    _name->edit()->setPlaceholderText(t("product_name_hint"));
    // The stock label is rebuilt here rather than in the constructor, so it follows language
    // changes like the description label.
    _stock->label()->setText(t("stock") + QStringLiteral(" (") + t("optional") + QLatin1Char(')'));
    // The subtitle follows the switch, saying shown or hidden in the current language.
    _shown->setSubtitle(t(_shown->toggle()->isChecked() ? "shown" : "hidden"));
}

} // namespace velmora
