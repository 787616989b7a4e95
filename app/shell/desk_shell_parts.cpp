/*
 * Draws the two parts of the desktop shell. Sidebar owns a scroll area of Line buttons built from
 * Groups. Sidebar::set encodes the groups and the compact flag into a shape string and calls
 * _build only when that string changes. It then updates the selection and scrolls a newly chosen
 * entry into view after a queued call. Each Line click calls the sidebar's tap callback with the
 * line's id. TopBar lays out the business name, a request button, a language switch, a bell with a
 * badge and an Avatar. Its buttons call the request and open callbacks, and refresh re-reads
 * everything from the state on each call.
 */
#include "shell/desk_shell_parts.h"

#include "core/app_state.h"
#include "ui/common/bind_text.h"
#include "ui/common/brand.h"
#include "ui/common/elided_label.h"
#include "ui/common/focus_mark.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/language_switch.h"
#include "ui/common/pages.h"
#include "ui/common/theme.h"
#include "ui/common/top_actions.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace velmora::desk {

namespace {

// A line's fixed height. Set selection also uses it as the scroll margin, so one extra line shows
// around the chosen entry.
constexpr int kLineHeight = 42;
constexpr int kTopBarHeight = 64;
constexpr int kAvatar = 36;

// The sidebar's colours, the same in both themes.
constexpr QRgb kSelectedFill = 0xFF13405F;
// Used for unselected icons, unselected labels and the open-in-new mark.
constexpr QRgb kLineText = 0xFFA9C1D4;

// A thin light line across the sidebar.
QFrame *newRule(QWidget *parent)
{
    auto *rule = new QFrame(parent);
    rule->setObjectName(QStringLiteral("deskRule"));
    rule->setFixedHeight(1);
    return rule;
}

} // namespace

// One sidebar entry: the icon and the label, cut with an ellipsis, with a
// small open-in-new-window mark for entries that leave the content area;
// compact, the icon alone with the label as its tooltip.
class Line : public QAbstractButton {
public:
    Line(const QString &id, const QString &iconName, const QString &label, bool external, bool compact,
         QWidget *parent)
        : QAbstractButton(parent), _icon(iconName), _external(external), _compact(compact)
    {
        // The id is kept as a dynamic property and read back by id(), so the click handler always
        // reports the line's own entry.
        setProperty("entryId", id);
        setText(label);
        // Only compact lines get a tooltip, because only they leave the label unpainted.
        setToolTip(compact ? label : QString());
        setCursor(Qt::PointingHandCursor);
        // Clicks take no focus, so the focus ring painted below appears only for keyboard focus.
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(kLineHeight);
    }

    QString id() const { return property("entryId").toString(); }

    void setSelected(bool selected)
    {
        // Unchanged selection returns early, so set() can call this on every line without
        // repainting them all.
        if (selected == _selected)
            return;
        _selected = selected;
        setProperty("selected", selected);
        update();
    }

    QSize sizeHint() const override
    {
        // The width is the sidebar width minus the list's side margins: 76 − 2×8 = 60 when
        // compact, 252 − 2×12 = 228 when expanded.
        return QSize(_compact ? Sidebar::kCompactWidth - 16 : Sidebar::kExpandedWidth - 24, kLineHeight);
    }

protected:
    // Only the keyboard brings the focus here (a press takes none): the
    // entry Tab reaches is shown, however the list was scrolled.
    void focusInEvent(QFocusEvent *event) override
    {
        QAbstractButton::focusInEvent(event);
        // Walks up to the nearest scroll area; with none above, nothing scrolls.
        for (QWidget *up = parentWidget(); up; up = up->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                area->ensureWidgetVisible(this, 0, 0);
                break;
            }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Each line's box is inset one pixel at the top and the bottom.
        const QRectF box = QRectF(rect()).adjusted(0, 1, 0, -1);
        QColor fill = Qt::transparent;
        // Selection wins over hover. A press (alpha 26) is drawn a little brighter than a hover
        // (alpha 15).
        if (_selected)
            fill = QColor::fromRgba(kSelectedFill);
        else if (underMouse() || isDown())
            fill = QColor(255, 255, 255, isDown() ? 26 : 15);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 10, 10);
        if (hasFocus()) {
            painter.setPen(QPen(QColor::fromRgba(BrandColors::lightBlue), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 9, 9);
        }

        const QColor iconColour = _selected ? QColor::fromRgba(BrandColors::gold) : QColor::fromRgba(kLineText);
        // In compact mode the icon is centred in the whole box, and neither the label nor the
        // external mark is drawn.
        if (_compact) {
            paintIcon(&painter, box, _icon, 22, iconColour);
            return;
        }
        const QRectF iconBox(12, box.top(), 24, box.height());
        paintIcon(&painter, iconBox, _icon, 20, iconColour);
        qreal right = width() - 12.0;
        if (_external) {
            paintIcon(&painter, QRectF(right - 14, box.top(), 14, box.height()), QStringLiteral("open_in_new"), 14,
                      QColor::fromRgba(kLineText));
            // The mark takes 14 pixels plus an 8-pixel gap away from the label's room.
            right -= 22;
        }
        const QFont font = bodyFont(14, _selected ? QFont::Bold : QFont::Medium);
        painter.setFont(font);
        painter.setPen(_selected ? QColor(Qt::white) : QColor::fromRgba(kLineText));
        // With a width of 228 and no mark: right = 216, the icon box ends at 36, so the label
        // starts at 48 and is 168 wide. qMax keeps the width at zero or above on very narrow
        // lines.
        const QRectF label(iconBox.right() + 12, box.top(), qMax(0.0, right - iconBox.right() - 12), box.height());
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font).elidedText(text(), Qt::ElideRight, int(label.width())));
    }

private:
    QString _icon;
    bool _external;
    bool _compact;
    bool _selected = false;
};

// The member's initials in a blue circle and the full name beside it.
class Avatar : public QAbstractButton {
public:
    explicit Avatar(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("avatar"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        // The focus radius is 22, half the widget's height of kAvatar + 8 = 44, so the ring is a
        // full pill.
        markFocus(this, (kAvatar + 8) / 2.0);
    }

    // Sets the initials and the name, both painted later. The accessible name falls back to the
    // initials when there is no name. updateGeometry is called because sizeHint depends on the
    // name.
    void set(const QString &initials, const QString &name)
    {
        setProperty("initials", initials);
        setText(name);
        setAccessibleName(name.isEmpty() ? initials : name);
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // A pixel to spare: the advance is rounded down, the elision is not.
        const int name = text().isEmpty() ? 0 : 10 + qMin(200, QFontMetrics(_nameFont()).horizontalAdvance(text()) + 1);
        return QSize(4 + kAvatar + name + 10, kAvatar + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeColors colours = currentColors();
        if (underMouse()) {
            QColor tint = colours.primary;
            tint.setAlphaF(0.07f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            // The hover tint is a pill whose radius is half the height.
            painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        }
        const QRectF circle(4, (height() - kAvatar) / 2.0, kAvatar, kAvatar);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(BrandColors::blue));
        painter.drawEllipse(circle);
        painter.setPen(Qt::white);
        painter.setFont(bodyFont(13.5, QFont::ExtraBold));
        painter.drawText(circle, Qt::AlignCenter, property("initials").toString());
        if (text().isEmpty())
            return;
        // The circle ends at 40, and 20 pixels are kept for the gap and the right padding. At
        // width 181 this gives 121, exactly the advance plus the spare pixel from sizeHint.
        const QRectF name(circle.right() + 10, 0, width() - circle.right() - 20, height());
        painter.setFont(_nameFont());
        painter.setPen(colours.text);
        painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(_nameFont()).elidedText(text(), Qt::ElideRight, int(name.width())));
    }

private:
    static QFont _nameFont() { return bodyFont(14, QFont::DemiBold); }
};

// The column holds the header with the brand, the scrolling list with stretch 1, and the footer.
// _build later adjusts all three for the compact mode.
Sidebar::Sidebar(std::function<void(const QString &)> tap, QWidget *parent) : QWidget(parent), _tap(std::move(tap))
{
    setObjectName(QStringLiteral("deskSidebar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _brand = new Brand(36, this);
    _brand->setOnDark(true);
    _header = new QHBoxLayout;
    _header->setContentsMargins(20, 20, 20, 16);
    _header->addWidget(_brand);
    column->addLayout(_header);

    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its entries are the Tab stops, each brought into view as Tab reaches
    // it; the area itself would be one that shows no mark.
    _scroll->setFocusPolicy(Qt::NoFocus);
    column->addWidget(_scroll, 1);

    _footer = new QWidget(this);
    auto *foot = new QVBoxLayout(_footer);
    foot->setContentsMargins(20, 0, 20, 16);
    foot->setSpacing(12);
    foot->addWidget(newRule(_footer));
    // Plain text, so the version string is never read as markup.
    auto *version = new QLabel(QStringLiteral("Velmora %1 · Windows").arg(QLatin1String(AppState::appVersion)), _footer);
    version->setObjectName(QStringLiteral("deskFooter"));
    version->setTextFormat(Qt::PlainText);
    version->setFont(bodyFont(12));
    foot->addWidget(version);
    column->addWidget(_footer);
}

void Sidebar::set(const std::vector<Group> &groups, const QString &current, bool compact)
{
    // The shape starts with 'c' or 'e' and adds each title and each entry's id and label. A change
    // of language, visibility or mode therefore changes it and causes a rebuild.
    QString shape = compact ? QStringLiteral("c") : QStringLiteral("e");
    for (const Group &group : groups) {
        shape += QLatin1Char('\n') + group.title;
        for (const Item &item : group.items)
            shape += QLatin1Char('\t') + item.id + QLatin1Char(' ') + item.label;
    }
    if (shape != _shape) {
        _shape = shape;
        _build(groups, compact);
    }
    // Selection is applied after any rebuild, so new lines are marked too.
    for (Line *line : _lines)
        line->setSelected(line->id() == current);
    // _build clears _selected, so after a rebuild the current entry is always scrolled to again.
    if (current != _selected) {
        _selected = current;
        // Once the list is laid out: the chosen entry in sight.
        QMetaObject::invokeMethod(
            this,
            [this] {
                for (Line *line : _lines)
                    if (line->id() == _selected)
                        _scroll->ensureWidgetVisible(line, 0, kLineHeight);
            },
            Qt::QueuedConnection);
    }
}

void Sidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The fill is fixed, not taken from the theme, matching the theme-independent line colours.
    painter.fillRect(rect(), QColor::fromRgba(BrandColors::navy));
}

void Sidebar::_build(const std::vector<Group> &groups, bool compact)
{
    // The fixed width matches Line::sizeHint's arithmetic for the same mode.
    setFixedWidth(compact ? Sidebar::kCompactWidth : Sidebar::kExpandedWidth);
    _brand->setNameShown(!compact);
    _header->setAlignment(_brand, compact ? Qt::AlignHCenter : Qt::AlignLeft);
    _header->setContentsMargins(compact ? 0 : 20, 20, compact ? 0 : 20, 16);
    // The version footer shows only when expanded.
    _footer->setVisible(!compact);

    // A line may be the sender of the click that got here.
    if (QWidget *old = _scroll->takeWidget())
        old->deleteLater();
    // The old Line pointers refer to widgets already scheduled for deletion, so the list is
    // emptied before new ones are added.
    _lines.clear();
    _selected.clear(); // brought into sight again in the new list
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("deskSidebarList"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(compact ? 8 : 12, 0, compact ? 8 : 12, 12);
    column->setSpacing(2);
    for (const Group &group : groups) {
        // The first group's empty title gets no heading. Compact mode uses a rule in place of a
        // heading.
        if (!group.title.isEmpty()) {
            if (compact) {
                column->addSpacing(8);
                column->addWidget(newRule(list));
                column->addSpacing(8);
            } else {
                auto *heading = new QLabel(group.title.toUpper(), list);
                heading->setObjectName(QStringLiteral("deskHeading"));
                heading->setTextFormat(Qt::PlainText);
                heading->setFont(bodyFont(11, QFont::Bold));
                heading->setContentsMargins(12, 16, 12, 6);
                column->addWidget(heading);
            }
        }
        for (const Item &item : group.items) {
            // The open-in-new mark appears for entries that leave the content area: the till and
            // site pages.
            auto *line = new Line(item.id, item.icon, item.label, item.till || item.webPath.has_value(), compact, list);
            // The lambda captures the line and reads its id at click time.
            connect(line, &QAbstractButton::clicked, this, [this, line] { _tap(line->id()); });
            column->addWidget(line);
            _lines.push_back(line);
        }
    }
    // Keeps the lines at the top when the list is shorter than the scroll area.
    column->addStretch(1);
    _scroll->setWidget(list);
}

TopBar::TopBar(std::function<void()> request, std::function<void(const QString &)> open, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("deskTopBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kTopBarHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 0, 16, 1);
    row->setSpacing(8);

    // The name and the code are stacked, and stretch 1 gives this column all the spare width,
    // where the labels elide.
    auto *business = new QVBoxLayout;
    business->setSpacing(0);
    business->setAlignment(Qt::AlignVCenter);
    _business = new ElidedLabel(QString(), this);
    _business->setObjectName(QStringLiteral("businessName"));
    _business->setFont(bodyFont(15, QFont::Bold));
    business->addWidget(_business);
    _code = new ElidedLabel(QString(), this);
    _code->setObjectName(QStringLiteral("merchantCode"));
    _code->setFont(bodyFont(12));
    setMuted(_code);
    business->addWidget(_code);
    row->addLayout(business, 1);

    _request = new QPushButton(this);
    _request->setObjectName(QStringLiteral("request"));
    _request->setCursor(Qt::PointingHandCursor);
    setButtonKind(_request, ButtonKind::filled);
    bindText(_request, QStringLiteral("request_payment"));
    // The callbacks are copied into the lambdas, so they live as long as the buttons' connections.
    connect(_request, &QPushButton::clicked, this, [request] { request(); });
    markFocus(_request, 24, 2);
    row->addWidget(_request);

    row->addWidget(new LanguageSwitch(this));

    _bell = flatIconButton(QStringLiteral("notifications"), QStringLiteral("notifications"), this, 24);
    _bell->setObjectName(QStringLiteral("bell"));
    connect(_bell, &QToolButton::clicked, this, [open] { open(QStringLiteral("notifications")); });
    row->addWidget(_bell);
    // The badge is created on the bell; refresh sets its count.
    _badge = TopActions::newBadge(_bell);

    _avatar = new Avatar(this);
    bindToolTip(_avatar, QStringLiteral("profile"));
    connect(_avatar, &QAbstractButton::clicked, this, [open] { open(QStringLiteral("profile")); });
    row->addWidget(_avatar);
}

void TopBar::refresh(const AppState *state)
{
    // Every field reads as empty when the state is null, so the bar blanks rather than failing.
    const auto text = [state](const char *field) {
        return state ? state->userText(QLatin1String(field)) : QString();
    };
    _business->setText(text("business_name"));
    _code->setText(text("merchant_code"));
    // Hidden when empty so it takes no space under the business name.
    _code->setVisible(!_code->text().isEmpty());
    // Uses the same permission as the "request" sidebar entry, so a visible button always finds
    // that entry.
    _request->setVisible(state && state->can(QStringLiteral("payments.request")));
    // Rebuilt on each refresh so the icon colour follows a theme change.
    _request->setIcon(icon(QStringLiteral("add"), 20, currentColors().onPrimary)); // in the theme of now

    TopActions::setBadge(_badge, state ? state->unread : 0);

    const QString first = text("first_name");
    const QString last = text("last_name");
    // Trimming removes the space when one part is empty: "" and "Ali" give "Ali".
    _avatar->set(TopActions::initials(first, last), (first + QLatin1Char(' ') + last).trimmed());
}

} // namespace velmora::desk
