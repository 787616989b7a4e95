/*
 * Builds and runs a dialog that asks for one day. pickDate puts a CardDialog over the context's
 * window, with a Monday-first calendar limited to a range and cancel and ok buttons, then awaits
 * openDialog. The chosen day is copied into shared storage at the moment the dialog is accepted,
 * so the coroutine can return it even when the dialog and calendar are deleted before it resumes.
 */
#include "ui/common/date_picker.h"

#include "ui/common/bind_text.h"
#include "ui/common/dialogs.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace velmora {

QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first, QDate last)
{
    QWidget *window = context ? context->window() : nullptr;
    // Without a window there is nothing to place the dialog over, so the caller gets no date.
    if (!window)
        co_return std::nullopt;
    // setDateRange and qBound below both need first no later than last; a range given backwards
    // offers only `first`.
    if (last < first)
        last = first;

    auto *dialog = new CardDialog(window);
    dialog->setObjectName(QStringLiteral("datePicker"));
    dialog->setPreferredWidth(440);
    auto *calendar = new QCalendarWidget(dialog->card());
    calendar->setObjectName(QStringLiteral("calendar"));
    // English only when the interface language is "en"; any other language gets Swahili, both with
    // the Tanzania territory.
    calendar->setLocale(QLocale(uiLang() == QLatin1String("en") ? QLocale::English : QLocale::Swahili,
                                QLocale::Tanzania));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    // Swahili has no short day names ("Jumatatu"): a smaller header keeps them whole.
    QTextCharFormat header;
    header.setFont(bodyFont(11, QFont::DemiBold));
    header.setForeground(currentColors().muted);
    calendar->setHeaderTextFormat(header);
    // The arrows are found by Qt's internal object names; when findChild finds none, the default
    // icons stay.
    for (const char *name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
        if (auto *arrow = calendar->findChild<QToolButton *>(QLatin1String(name))) {
            const bool previous = QLatin1String(name) == QLatin1String("qt_calendar_prevmonth");
            arrow->setIcon(icon(previous ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"), 22,
                                Tone::onPrimary));
        }
    }
    calendar->setDateRange(first, last);
    // The range is set first, so the selection clamped into it here is one the calendar accepts.
    calendar->setSelectedDate(qBound(first, initial, last));
    dialog->column()->addWidget(calendar);

    auto *cancel = new QPushButton(dialog->card());
    cancel->setObjectName(QStringLiteral("cancel"));
    bindText(cancel, QStringLiteral("cancel"));
    setButtonKind(cancel, ButtonKind::text);
    auto *ok = new QPushButton(dialog->card());
    ok->setObjectName(QStringLiteral("ok"));
    bindText(ok, QStringLiteral("ok"));
    setButtonKind(ok, ButtonKind::filled);
    dialog->addActions({cancel, ok});
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // A double click or Enter on a day accepts, as ok does.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);

    // Read when it is accepted: the dialog may be gone by the time the wait resumes.
    auto chosen = std::make_shared<std::optional<QDate>>();
    QObject::connect(dialog, &QDialog::accepted, calendar, [chosen, calendar] { *chosen = calendar->selectedDate(); });
    // With focus on the calendar, the arrow keys and Enter work at once.
    calendar->setFocus(Qt::OtherFocusReason);
    const int code = co_await openDialog(dialog, context);
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}

} // namespace velmora
