/*
 * Builds the content of the open-account sheet: a heading, a muted note and two rows, one for a
 * business account and one for a personal one. Each row is a SiteRow that runs its callback on a
 * left click released inside it, or on Return, Enter or Space while it has focus. The callbacks
 * come from the `site` lambda. Each one closes the sheet through its handle, then opens its
 * registration path on the site with the sheet's former window as the parent. Texts are given as
 * keys through bindText, not as fixed strings.
 */
#include "shell/open_account_sheet.h"

#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/links.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <functional>

namespace velmora {

namespace {

// Plain text so nothing in a translation is read as markup, wrapped so long texts take more lines
// instead of widening the sheet; the caller sets the text.
QLabel *text(QWidget *parent, qreal size, int weight)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(bodyFont(size, weight));
    return label;
}

// One tappable row of the open-account sheet: a blue icon, a bold title,
// a subtitle and the open-in-new-window mark.
class SiteRow : public QFrame {
public:
    SiteRow(const QString &name, const QString &iconName, const QString &titleKey, const QString &textKey,
            std::function<void()> onTap, QWidget *parent)
        : QFrame(parent), _onTap(std::move(onTap))
    {
        // The object name lets each row be found by name; the "look" property is what a style
        // sheet can match on.
        setObjectName(name);
        setProperty("look", QStringLiteral("siteRow"));
        setAttribute(Qt::WA_Hover);
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        // Strong focus lets Tab reach the row, which keyPressEvent needs before it can tap it.
        setFocusPolicy(Qt::StrongFocus);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(14);
        row->addWidget(new GlyphView(iconName, 26, QColor::fromRgb(BrandColors::blue), this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = text(this, 15, QFont::Bold);
        bindText(title, titleKey);
        auto *subtitle = text(this, 13, QFont::Medium);
        bindText(subtitle, textKey);
        setMuted(subtitle);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        row->addWidget(new GlyphView(QStringLiteral("open_in_new"), 18, Tone::muted, this));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release counts as a tap only for the left button with the pointer still inside the
        // row, so pressing and dragging off the row cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onTap();
        // The base handler runs after the tap as well, with or without one.
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Any of these three keys taps the row and stops there, so the key is not handed on to the
        // frame's base handler.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            _onTap();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> _onTap;
};

} // namespace

QWidget *openAccountSheet(SheetHandle handle)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(20, 4, 20, 24);
    column->setSpacing(6);
    auto *title = text(box, 19, QFont::Bold);
    bindText(title, QStringLiteral("open_account"));
    column->addWidget(title);
    auto *note = text(box, 13.5, QFont::Medium);
    bindText(note, QStringLiteral("opens_website"));
    setMuted(note);
    column->addWidget(note);
    column->addSpacing(8);
    // `site` makes one callback per path; each keeps the handle, `box` and its own path by value.
    const auto site = [handle, box](const QString &path) {
        return [handle, box, path] {
            // The sheet goes; its window tells when nothing opened.
            QWidget *window = box->window();
            handle.close();
            openSite(path, window);
        };
    };
    // Business registration opens the path "register", personal registration "personal/register".
    column->addWidget(new SiteRow(QStringLiteral("openBusiness"), QStringLiteral("storefront"),
                                  QStringLiteral("open_business"), QStringLiteral("open_business_text"),
                                  site(QStringLiteral("register")), box));
    column->addWidget(new SiteRow(QStringLiteral("openPersonal"), QStringLiteral("person"),
                                  QStringLiteral("open_personal"), QStringLiteral("open_personal_text"),
                                  site(QStringLiteral("personal/register")), box));
    // `box` has no parent yet; whoever receives it places and owns it.
    return box;
}

} // namespace velmora
