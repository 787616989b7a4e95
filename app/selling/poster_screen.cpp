/*
 * Lets the user set up the pay-here poster and export it. PosterScreen keeps the chosen size,
 * language, colour scheme and own line. content() gathers these, with the url and business name,
 * into a PosterContent, and the Preview widget pulls that through callbacks each time it paints.
 * Changing a choice calls _render, which redoes the texts and visibility and repaints. Typing in
 * the own line only repaints. _share builds either the PDF or the PNG on a worker thread from a
 * copy of the content and then hands the bytes to shareFile. _busy and the two Busy objects allow
 * only one export at a time.
 */
#include "selling/poster_screen.h"

#include "selling/poster_pdf.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/fonts.h"
#include "ui/common/line_input.h"
#include "ui/common/off_thread.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/segmented.h"
#include "ui/common/share.h"
#include "ui/common/spinner.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QBuffer>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace velmora {

namespace {

// This is the face's largest width on screen in logical pixels. The PNG is drawn in a box of this
// width and then scaled, so the picture and the preview share one layout.
constexpr int kPreviewWidth = 360;
// Height over width of an A-series sheet (about 1.414). It is used for A4, A5 and the sticker
// sheet alike, since all are drawn in one sheet-shaped box.
constexpr qreal kAspect = 297.0 / 210.0;
constexpr int kShadow = 18; // room around the face for its shadow
// With kAspect this gives a 2480 × 3507 image, because 2480 × 297 / 210 ≈ 3507.43 rounds down.
constexpr int kPictureWidth = 2480;

// Screen faces and the PNG use the app's own families, not the files that the PDF reads and
// embeds.
PosterFonts screenFonts()
{
    return {bodyFamily(), headingFamily()};
}

// The picture of the sheet: the preview at its full width, scaled up, so
// that it has the screen's looks at any window size. On any thread.
Result<QByteArray> posterPng(const PosterContent &content, const QString &size, const PosterFonts &fonts)
{
    const QSize pixels(kPictureWidth, qRound(kPictureWidth * kAspect));
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    bool drawn = false;
    {
        QPainter painter(&image);
        // The scale is 2480 / 360 ≈ 6.89. The sheet is laid out in a 360 × 509.1 box and the
        // painter enlarges it, so text and lines keep the screen's proportions.
        painter.scale(qreal(kPictureWidth) / kPreviewWidth, qreal(kPictureWidth) / kPreviewWidth);
        drawn = paintPosterSheet(painter, QRectF(0, 0, kPreviewWidth, kPreviewWidth * kAspect), content, size,
                                 PosterMedium::screen, fonts);
    }
    // paintPosterSheet returns false when no QR code holds the url. The white image is then
    // dropped and an error returned instead.
    if (!drawn)
        return ApiException{QStringLiteral("no code holds the address")};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encode and an empty buffer both count as failure.
    if (!image.save(&buffer, "PNG") || bytes.isEmpty())
        return ApiException{QStringLiteral("the picture was not encoded")};
    return bytes;
}

// The preview: the sheet at most 360 wide in its A-series shape over a soft
// shadow that lies outside it.
class Preview : public QWidget {
public:
    // The widget expands in width and ties its height to its width, so the layout gives it room
    // for the whole face plus the shadow at any column width.
    Preview(std::function<PosterContent()> content, std::function<QString()> size, QWidget *parent)
        : QWidget(parent), _content(std::move(content)), _size(std::move(size))
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Example: at width 300 the face is 264 wide and 264 × 1.414 ≈ 373 tall, so the widget asks
    // for 373 + 36 = 409.
    int heightForWidth(int width) const override { return qRound(_face(width).height()) + 2 * kShadow; }
    // The preferred size is the full 360-wide face plus 18 on each side, which is 396 wide.
    QSize sizeHint() const override { return QSize(kPreviewWidth + 2 * kShadow, heightForWidth(kPreviewWidth + 2 * kShadow)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The face is centred horizontally and placed 4 above kShadow, because the shadow is drawn
        // 4 lower and would otherwise have less room below than above.
        const QRectF face = _face(width()).translated((width() - _face(width()).width()) / 2, kShadow - 4);
        // Black at 18% in all, 4 down, blurred over 14.
        painter.setPen(Qt::NoPen);
        // Seven rounded rectangles, from 7 down to 1 pixel larger than the face, are drawn over
        // one another. Areas closer to the face get more layers, so the shadow darkens toward its
        // edge.
        for (int i = 7; i >= 1; --i) {
            painter.setBrush(QColor(0, 0, 0, 46 / 7));
            painter.drawRoundedRect(face.translated(0, 4).adjusted(-i, -i, i, i), i, i);
        }
        // The face is drawn last, so it covers the inner part of the shadow.
        paintPosterSheet(painter, face, _content(), _size(), PosterMedium::screen, screenFonts());
    }

private:
    static QRectF _face(int width)
    {
        // The width is capped at 360 and reduced by the shadow margins on narrow widgets. It is
        // clamped at zero, so a widget narrower than 36 gets an empty face rather than a negative
        // one.
        const qreal w = qMin<qreal>(kPreviewWidth, width - 2 * kShadow);
        return QRectF(0, 0, qMax<qreal>(w, 0), qMax<qreal>(w, 0) * kAspect);
    }

    std::function<PosterContent()> _content;
    std::function<QString()> _size;
};

} // namespace

PosterScreen::PosterScreen(QString url, QString businessName, QWidget *parent)
    : QWidget(parent), _url(std::move(url)), _businessName(std::move(businessName))
{
    setObjectName(QStringLiteral("posterScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("poster")));

    QScrollArea *scroll = newPageScroll(QStringLiteral("posterBody"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(14);

    column->addWidget(centredText(QStringLiteral("poster_text"), bodyFont(13), true, content));
    // The text is the column's first item, so item 0 is this label, and it is switched from
    // centred to left alignment.
    qobject_cast<QLabel *>(column->itemAt(0)->widget())->setAlignment(Qt::AlignLeft);

    // The bar starts on the current _size. Its keys "a4", "a5" and "a6" are exactly what _size
    // stores and what paintPosterSheet and the file name use.
    auto *sizes = new SegmentedBar({{QStringLiteral("a4"), QStringLiteral("A4"), {}},
                                    {QStringLiteral("a5"), QStringLiteral("A5"), {}},
                                    {QStringLiteral("a6"), QStringLiteral("stickers_a6"), {}}},
                                   _size, content);
    sizes->setObjectName(QStringLiteral("posterSize"));
    connect(sizes, &SegmentedBar::chosen, this, [this](const QString &size) {
        _size = size;
        _render();
    });
    column->addWidget(sizes);
    auto *languages = new SegmentedBar({{QStringLiteral("sw"), QStringLiteral("Kiswahili"), {}},
                                        {QStringLiteral("en"), QStringLiteral("English"), {}},
                                        {QStringLiteral("both"), QStringLiteral("SW + EN"), {}}},
                                       _language, content);
    languages->setObjectName(QStringLiteral("posterLanguage"));
    connect(languages, &SegmentedBar::chosen, this, [this](const QString &language) {
        _language = language;
        _render();
    });
    column->addWidget(languages);
    // The bar starts on "blue", which matches _blue's default of true.
    auto *colours = new SegmentedBar({{QStringLiteral("blue"), QStringLiteral("poster_blue"), {}},
                                      {QStringLiteral("white"), QStringLiteral("poster_white"), {}}},
                                     QStringLiteral("blue"), content);
    colours->setObjectName(QStringLiteral("posterColour"));
    connect(colours, &SegmentedBar::chosen, this, [this](const QString &colour) {
        // Any key other than "blue" selects the white scheme.
        _blue = colour == QLatin1String("blue");
        _render();
    });
    column->addWidget(colours);

    auto *own = new TextField(QString(), content);
    own->setObjectName(QStringLiteral("ownLine"));
    _ownLine = own;
    _ownField = own->edit();
    _ownField->setObjectName(QStringLiteral("ownLineField"));
    // A length counter is attached to the own line's edit with 60 as its figure.
    own->layout()->addWidget(lengthCounter(_ownField, 60));
    // Typing only repaints: the own line changes no labels or visibility, and content() reads the
    // field again at every paint.
    connect(_ownField, &QLineEdit::textChanged, this, [this] { _preview->update(); });
    column->addWidget(own);

    // The preview reads content and size through these callbacks at each paint, so it never holds
    // a copy of the choices.
    _preview = new Preview([this] { return this->content(); }, [this] { return _size; }, content);
    _preview->setObjectName(QStringLiteral("posterPreview"));
    column->addWidget(_preview);

    QPushButton *pdf = keyButton(QStringLiteral("poster_share_pdf"), ButtonKind::filled,
                                 QStringLiteral("picture_as_pdf"), content);
    pdf->setObjectName(QStringLiteral("sharePdf"));
    connect(pdf, &QPushButton::clicked, this, [this] { _share(QStringLiteral("pdf")); });
    column->addWidget(pdf);
    QPushButton *picture = keyButton(QStringLiteral("poster_share_picture"), ButtonKind::outlined,
                                     QStringLiteral("image"), content);
    picture->setObjectName(QStringLiteral("sharePicture"));
    picture->setProperty("tall", true);
    connect(picture, &QPushButton::clicked, this, [this] { _share(QStringLiteral("picture")); });
    column->addWidget(picture);
    // Both buttons are off while either runs; the one that runs spins.
    _pdfBusy = new Busy(this);
    _pictureBusy = new Busy(this);
    spinWhileBusy(pdf, _pdfBusy, QColor(Qt::white));
    spinWhileBusy(picture, _pictureBusy);
    _pdfBusy->add(picture);
    _pictureBusy->add(pdf);

    QLabel *note = centredText(QStringLiteral("poster_print_note"), bodyFont(12.5), true, content);
    column->addWidget(note);
    column->addStretch(1);

    scroll->setWidget(content);
    page->addWidget(deskNarrow(scroll), 1);
    // The first render sets the own line's label and hint and shows or hides it for the starting
    // size.
    _render();
}

PosterScreen::~PosterScreen() = default;

PosterContent PosterScreen::content() const
{
    PosterContent poster;
    poster.url = _url;
    poster.businessName = _businessName;
    poster.language = _language;
    poster.blue = _blue;
    // The null check covers calls made before the field exists. Trimming turns a line of blanks
    // into an empty string.
    poster.ownLine = _ownField ? _ownField->text().trimmed() : QString();
    return poster;
}

void PosterScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // After a language change the label, the hint and the preview's texts are redone in the new
    // language.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

void PosterScreen::_render()
{
    // The own line stays while hidden; the stickers never draw it.
    _ownLine->setVisible(_size != QLatin1String("a6"));
    // _ownLine is only ever the TextField made in the constructor, so this cast holds.
    auto *field = static_cast<TextField *>(_ownLine);
    field->label()->setText(uiText(QStringLiteral("poster_own_line")) + QStringLiteral(" (") +
                            uiText(QStringLiteral("optional")) + QLatin1Char(')'));
    _ownField->setPlaceholderText(uiText(QStringLiteral("poster_own_line_hint")));
    // updateGeometry makes the layout ask the height for the width again.
    _preview->updateGeometry();
    _preview->update();
}

QCoro::Task<> PosterScreen::_share(QString kind)
{
    // A second tap while any export runs is dropped.
    if (!_busy.isEmpty())
        co_return;
    const bool picture = kind == QLatin1String("picture");
    Busy::Hold hold = (picture ? _pictureBusy : _pdfBusy)->take();
    // An empty hold means this export's Busy could not be taken, so nothing starts.
    if (!hold)
        co_return;
    _busy = kind;
    // Example: the sticker sheet as a picture is named Velmora-poster-A6.png.
    const QString name = QStringLiteral("Velmora-poster-") + _size.toUpper() +
                         (picture ? QStringLiteral(".png") : QStringLiteral(".pdf"));
    // Made on a worker from a copy of what the poster shows. (A named
    // function: the compiler mishandles temporaries that live across co_await.)
    std::function<Result<QByteArray>()> make = [picture, content = content(), size = _size,
                                                fonts = screenFonts()]() -> Result<QByteArray> {
        return picture ? posterPng(content, size, fonts) : posterPdf(content, size);
    };
    // An empty optional ends the export with no toast.
    const std::optional<Result<QByteArray>> bytes = co_await offThread(this, std::move(make));
    if (!bytes)
        co_return;
    // A build error and a share that reports not ok both lead to the single failure toast. A share
    // that yields nothing ends silently.
    bool failed = !*bytes;
    if (*bytes) {
        const auto saved = co_await whileAlive(this, shareFile(this, bytes->value(), name));
        if (!saved)
            co_return;
        failed = !saved->ok;
    }
    if (failed)
        toast(this, uiText(QStringLiteral("share_failed")), true);
    _busy.clear();
}

Result<QByteArray> PosterScreen::_png() const
{
    // This builds the same picture the picture export makes, but on the calling thread.
    return posterPng(content(), _size, screenFonts());
}

} // namespace velmora
