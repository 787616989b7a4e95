/*
 * Inspects a laid-out page or window and returns readable strings for each place where text does
 * not show whole or widgets spill out of, or lie over, one another. layoutFaults walks every
 * visible descendant. For widgets a user reads or presses, it uses outsideFault to check them
 * against the parents that clip them, then checks each widget's text with labelFault or against
 * its size hint, and finally compares every pair of those widgets for overlap. toastFaults applies
 * the text and spill checks to each visible Toast directly under a window, and looks for widgets
 * stacked above it. CutRecorder gathers the texts the painting code reports through the cut
 * watcher as cut.
 */
#include "support/layout_faults.h"

#include "ui/common/cut_text.h"
#include "ui/common/elided_label.h"
#include "ui/common/fit_label.h"
#include "ui/common/pill.h"
#include "ui/common/toast.h"
#include "ui/common/wrap_label.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

#include <algorithm>

namespace velmora::test {

namespace {

// A widget named for a message: its class, its name and the start of its text.
QString nameOf(const QWidget *widget)
{
    // The text is taken from a label, a button or a pill, tried in that order. Other widgets are
    // named by class and object name only.
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    else if (const auto *pill = qobject_cast<const Pill *>(widget))
        text = pill->label();
    QString out = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        out += QLatin1Char('#') + widget->objectName();
    if (!text.isEmpty())
        out += QStringLiteral(" \"") + text.left(40) + QLatin1Char('"');
    return out;
}

bool inside(const QWidget *widget, const char *className)
{
    // The walk starts at the widget itself, so a Toast counts as inside a Toast.
    for (const QWidget *at = widget; at; at = at->parentWidget())
        if (at->inherits(className))
            return true;
    return false;
}

// The part of `widget` the window shows: its rectangle cut by every parent's.
QRect shownRect(const QWidget *widget)
{
    const QWidget *window = widget->window();
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    // Each parent below the window cuts the rectangle. The window's own rectangle is not applied.
    for (const QWidget *at = widget->parentWidget(); at && at != window; at = at->parentWidget())
        shown &= QRect(at->mapTo(window, QPoint(0, 0)), at->size());
    return shown;
}

const QRegularExpression &moneyPattern()
{
    // A currency code, either "TSh" or three capitals, then a space and a number. For example,
    // "USD 1,250.50" matches whole.
    static const QRegularExpression pattern(QStringLiteral("\\b(TSh|[A-Z]{3}) -?[0-9][0-9,]*(\\.[0-9]+)?\\b"));
    return pattern;
}

// The figures of `text` a member reads as one: amounts, counts out of a
// whole, percentages, dates, times, and numbers standing alone.
QStringList figuresIn(const QString &text)
{
    // Built once, on the first call, by the lambda below.
    static const QRegularExpression figures = [] {
        const QString months = QStringLiteral("(?:Jan|Feb|Mar|Mac|Apr|May|Mei|Jun|Jul|Aug|Ago|Sep|Oct|Okt|Nov|Dec|Des)");
        const QString number = QStringLiteral("[0-9][0-9,]*(?:\\.[0-9]+)?");
        // Alternation tries these kinds in order, so "TSh 1,000 / TSh 5,000" is taken as one
        // amount rather than two numbers, and "12 Jan 2024" as one date rather than separate
        // numbers.
        const QStringList kinds{
            QStringLiteral("-?(?:TSh|[A-Z]{3}) -?%1(?: / (?:TSh|[A-Z]{3}) %1)?").arg(number),
            QStringLiteral("%1 / %1").arg(number),
            QStringLiteral("[+-]?%1 ?%").arg(number),
            QStringLiteral("[0-9]{1,2} %1(?: [0-9]{4})?(?:, [0-9]{1,2}:[0-9]{2})?").arg(months),
            QStringLiteral("%1 [0-9]{4}").arg(months),
            QStringLiteral("Q[1-4] [0-9]{2}"),
            QStringLiteral("[0-9]{1,2}:[0-9]{2}"),
            number,
        };
        // The lookarounds keep a figure from starting or ending inside a word. For example, "v2"
        // yields no figure.
        return QRegularExpression(QStringLiteral("(?<![A-Za-z0-9])(?:%1)(?![A-Za-z0-9])").arg(kinds.join(QLatin1Char('|'))));
    }();
    QStringList out;
    for (QRegularExpressionMatchIterator it = figures.globalMatch(text); it.hasNext();)
        out << it.next().captured(0);
    return out;
}

// The first figure of `text` that no line of `lines` holds whole, or "".
QString brokenFigure(const QString &text, const QStringList &lines)
{
    for (const QString &figure : figuresIn(text)) {
        // A figure split across two lines is wholly contained in neither of them, so it is
        // returned.
        if (!std::any_of(lines.cbegin(), lines.cend(), [&figure](const QString &line) { return line.contains(figure); }))
            return figure;
    }
    return {};
}

// Why the text of `label` does not show whole, or nothing.
QString labelFault(const QLabel *label)
{
    const QString text = label->text();
    // Empty text, or a label showing a picture, has nothing to check.
    if (text.isEmpty() || !label->pixmap().isNull())
        return {};
    if (const auto *elided = qobject_cast<const ElidedLabel *>(label)) {
        // A long text may be cut; an amount in it may not.
        const QMargins margins = elided->contentsMargins();
        // The width is narrowed by the contents margins to get the room the text actually has.
        const QString shown = elided->shownLines(elided->width() - margins.left() - margins.right()).join(QLatin1Char(' '));
        const QRegularExpressionMatch amount = moneyPattern().match(text);
        // For example, "Paid TSh 12,000 today" shown as "Paid TSh 1…" lacks "TSh 12,000", so this
        // returns "amount cut".
        if (amount.hasMatch() && !shown.contains(amount.captured(0)))
            return QStringLiteral("amount cut");
        // Only figures in the shown text are checked here, so a figure that splits across shown
        // lines is reported.
        if (const QString broken = brokenFigure(shown, elided->shownLines(elided->width() - margins.left() - margins.right()));
            !broken.isEmpty())
            return QStringLiteral("figure \"%1\" broken across lines").arg(broken);
        return {};
    }
    if (qobject_cast<const FitLabel *>(label))
        return {}; // its font shrinks to fit
    if (const auto *wrapping = qobject_cast<const WrapLabel *>(label)) {
        const QMargins margins = wrapping->contentsMargins();
        // The label's own margin is subtracted on both sides as well as the contents margins.
        const QStringList lines =
            wrapping->shownLines(wrapping->width() - margins.left() - margins.right() - 2 * wrapping->margin());
        if (!wrapping->wordWrap()) {
            // A figure's label: its one line whole.
            if (lines.size() > text.count(QLatin1Char('\n')) + 1)
                return QStringLiteral("a label that does not wrap broken across lines: ") + lines.join(QStringLiteral(" | "));
            const int needed = wrapping->sizeHint().width();
            // One pixel of slack absorbs rounding.
            if (needed > wrapping->width() + 1)
                return QStringLiteral("figure cut (%1 > %2)").arg(needed).arg(wrapping->width());
        } else {
            // It wraps inside words: only its height can fall short.
            const int needed = wrapping->heightForWidth(wrapping->width());
            // Two pixels of slack absorb rounding of line heights.
            if (needed > wrapping->height() + 2)
                return QStringLiteral("lines taller than their label (%1 > %2)").arg(needed).arg(wrapping->height());
        }
        if (const QString broken = brokenFigure(text, lines); !broken.isEmpty())
            return QStringLiteral("figure \"%1\" broken across lines").arg(broken);
        return {};
    }
    // Rich text is not measured here, and so never yields a fault.
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return {};
    const QRect room = label->contentsRect().adjusted(label->margin() + label->indent() * 0, label->margin(),
                                                      -label->margin(), -label->margin());
    const QFontMetrics metrics = label->fontMetrics();
    if (!label->wordWrap()) {
        int widest = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = qMax(widest, metrics.horizontalAdvance(line));
        return widest > room.width() + 1 ? QStringLiteral("text wider than its label (%1 > %2)").arg(widest).arg(room.width())
                                         : QString();
    }
    // The very tall rectangle lets the bounding rectangle report the full wrapped height. A width
    // beyond the room means some word could not be broken.
    const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | label->alignment(), text);
    if (needed.width() > room.width() + 1)
        return QStringLiteral("a word wider than its label (%1 > %2)").arg(needed.width()).arg(room.width());
    if (needed.height() > room.height() + 2)
        return QStringLiteral("lines taller than their label (%1 > %2)").arg(needed.height()).arg(room.height());
    return {};
}

// A widget whose face a member reads or presses, for the overlap check.
bool isLeaf(const QWidget *widget)
{
    // A label with neither text nor picture is not counted, so empty placeholders are never
    // reported as lying over something.
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return !label->text().isEmpty() || !label->pixmap().isNull();
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QComboBox *>(widget) || qobject_cast<const Pill *>(widget)
           || qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget);
}

// Where `widget` reaches outside a parent that shows it only in part, up to
// `page`: its card, a column, a table's viewport, the page itself. A scroll
// area's viewport cuts what scrolls under it: down in a page's scroll, and
// sideways in a row that scrolls sideways (no scroll bar down).
QString outsideFault(const QWidget *widget, const QWidget *page)
{
    // Starts in the widget's own coordinates and is moved by each child's position into its
    // parent's coordinates as the loop climbs.
    QRect rect(QPoint(0, 0), widget->size());
    const QWidget *child = widget;
    for (const QWidget *at = widget->parentWidget(); at; child = at, at = at->parentWidget()) {
        rect.translate(child->pos());
        bool acrossCut = true;
        bool downCut = true;
        const QRect inside = at->rect();
        // The parent reached is the viewport of a scroll area.
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(at->parentWidget()); area && area->viewport() == at) {
            const bool down = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            downCut = false;
            // At a viewport nothing counts as out downward, since scrolling can bring it in.
            // Sideways counts only for a page that scrolls down and has its horizontal bar turned
            // off.
            acrossCut = down && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
            // Beyond the viewport only the part it shows counts; none, when scrolled out.
            const QRect shown = rect & inside;
            if (shown.isEmpty() && !acrossCut)
                return {};
            // From here on, ancestors judge only the part the viewport shows. Where sideways spill
            // still counts, the full width is kept.
            rect = QRect(acrossCut ? rect.left() : shown.left(), shown.top(), acrossCut ? rect.width() : shown.width(),
                         shown.height());
            // Nothing shows downward once the widget is scrolled out of view, so there is nothing
            // left to judge.
            if (rect.height() <= 0)
                return {};
        }
        // Spills of one pixel or less are tolerated.
        const bool across = acrossCut && (rect.left() < inside.left() - 1 || rect.right() > inside.right() + 1);
        const bool down = downCut && (rect.top() < inside.top() - 1 || rect.bottom() > inside.bottom() + 1);
        if (across || down) {
            return QStringLiteral("outside %1 (%2,%3 %4x%5 in %6x%7)")
                .arg(at == page ? QStringLiteral("the page") : nameOf(at))
                .arg(rect.x())
                .arg(rect.y())
                .arg(rect.width())
                .arg(rect.height())
                .arg(inside.width())
                .arg(inside.height());
        }
        // The climb ends at the page. If the page is not an ancestor, it runs up to the top
        // widget.
        if (at == page)
            break;
    }
    return {};
}

bool ancestorOf(const QWidget *maybe, const QWidget *widget)
{
    for (const QWidget *at = widget->parentWidget(); at; at = at->parentWidget())
        if (at == maybe)
            return true;
    return false;
}

} // namespace

QStringList layoutFaults(QWidget *page)
{
    QStringList faults;
    QList<std::pair<QWidget *, QRect>> leaves;
    // findChildren searches recursively, so every descendant at any depth is visited.
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        // Toasts and tooltips are left out here. toastFaults checks toasts separately.
        if (!widget->isVisible() || inside(widget, "velmora::Toast") || inside(widget, "QToolTip"))
            continue;
        // A face lying out of its card or the page is a fault also where
        // nothing of it shows.
        if (isLeaf(widget)) {
            if (const QString out = outsideFault(widget, page); !out.isEmpty())
                faults << nameOf(widget) + QStringLiteral(": ") + out;
        }
        // Widgets that show nothing at all skip the text checks and the overlap check.
        const QRect shown = shownRect(widget);
        if (shown.width() <= 0 || shown.height() <= 0)
            continue;
        QString fault;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            fault = labelFault(label);
        else if (const auto *pill = qobject_cast<const Pill *>(widget))
            fault = pill->width() < pill->sizeHint().width() ? QStringLiteral("status cut") : QString();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            fault = !button->text().isEmpty() && button->width() + 1 < button->sizeHint().width()
                        ? QStringLiteral("button text cut (%1 < %2)").arg(button->width()).arg(button->sizeHint().width())
                        : QString();
        if (!fault.isEmpty())
            faults << nameOf(widget) + QStringLiteral(": ") + fault;
        if (isLeaf(widget))
            leaves.append({widget, shown});
    }
    // Each pair is compared once, which costs quadratic time in the number of leaves.
    for (qsizetype i = 0; i < leaves.size(); ++i) {
        for (qsizetype j = i + 1; j < leaves.size(); ++j) {
            const auto &[a, aRect] = leaves.at(i);
            const auto &[b, bRect] = leaves.at(j);
            const QRect both = aRect & bRect;
            // Overlaps under 3 pixels either way are ignored, as are pairs where one widget
            // contains the other.
            if (both.width() < 3 || both.height() < 3 || ancestorOf(a, b) || ancestorOf(b, a))
                continue;
            faults << nameOf(a) + QStringLiteral(" lies over ") + nameOf(b);
        }
    }
    return faults;
}

QStringList toastFaults(QWidget *window)
{
    QStringList faults;
    const QObjectList stacked = window->children(); // from the bottom up
    // Direct children only, so the geometry of each toast is in the window's coordinates.
    for (Toast *bar : window->findChildren<Toast *>(Qt::FindDirectChildrenOnly)) {
        if (!bar->isVisible())
            continue;
        const QString name = QStringLiteral("toast \"") + bar->message().left(40) + QLatin1Char('"');
        if (!window->rect().contains(bar->geometry()))
            faults << name + QStringLiteral(": outside the window");
        for (QLabel *label : bar->findChildren<QLabel *>()) {
            if (!label->isVisible())
                continue;
            if (const QString fault = labelFault(label); !fault.isEmpty())
                faults << name + QStringLiteral(": ") + fault;
            // The bar serves as the page, so the climb from each label stops at the toast.
            if (const QString out = outsideFault(label, bar); !out.isEmpty())
                faults << name + QStringLiteral(": its text ") + out;
        }
        // Children after the bar in the list lie above it. Other toasts are not counted as
        // covering it.
        for (qsizetype i = stacked.indexOf(bar) + 1; i < stacked.size(); ++i) {
            const auto *above = qobject_cast<const QWidget *>(stacked.at(i));
            if (above && above->isVisible() && !qobject_cast<const Toast *>(above)
                && above->geometry().intersects(bar->geometry()))
                faults << name + QStringLiteral(": covered by ") + nameOf(above);
        }
    }
    return faults;
}

CutRecorder::CutRecorder()
{
    // Installs one process-wide watcher through setCutWatcher that formats each cut report. Kinds
    // other than money and status are called "label".
    setCutWatcher([this](TextKind kind, const QString &text, qreal room) {
        const char *what = kind == TextKind::money ? "amount" : kind == TextKind::status ? "status" : "label";
        _cut << QStringLiteral("painted %1 cut to %2: \"%3\"").arg(QLatin1String(what)).arg(room).arg(text.left(40));
    });
}

CutRecorder::~CutRecorder()
{
    // Removing the watcher keeps later paints from calling into a recorder that no longer exists.
    setCutWatcher(nullptr);
}

QStringList CutRecorder::take()
{
    // After the move, clear() leaves _cut definitely empty for the next round. Duplicates are
    // dropped, so a text reported several times is listed once.
    QStringList out = std::move(_cut);
    _cut.clear();
    out.removeDuplicates();
    return out;
}

} // namespace velmora::test
