/*
 * Pushes pages onto the nearest Navigator, reports when a page is gone, and builds the shared page
 * bar and flat icon buttons. pageClosed waits on a PageWatch that turns the page's destroyed
 * signal into a queued closed signal, so the waiting coroutine resumes from the event loop once
 * destruction has finished. PageBar keeps its title key so that each language change retranslates
 * the title, until setTitle replaces it with fixed text.
 */
#include "ui/common/pages.h"

#include "ui/common/bind_text.h"
#include "ui/common/elided_label.h"
#include "ui/common/focus_mark.h"
#include "ui/common/icons.h"
#include "ui/common/navigator.h"
#include "ui/common/tab_bar.h"
#include "ui/common/ui_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <qcoro/qcorosignal.h>

namespace velmora {

namespace {

// Reports once, from the event loop, that the page it follows is gone.
class PageWatch : public QObject {
    Q_OBJECT

public:
    explicit PageWatch(QWidget *page)
    {
        connect(page, &QObject::destroyed, this, [this] {
            // Queued so that the waiter runs on a later turn of the event loop, not inside the
            // page's destruction.
            QMetaObject::invokeMethod(this, [this] { emit closed(); }, Qt::QueuedConnection);
        });
    }

signals:
    void closed();
};

} // namespace

QCoro::Task<> pageClosed(QWidget *page)
{
    if (!page)
        co_return;
    // The watch lives on the coroutine frame without a parent; if the task is destroyed before the
    // page goes, the watch and its connection go with it.
    PageWatch watch(page);
    co_await qCoro(&watch, &PageWatch::closed);
}

Navigator *pushPage(QWidget *context, QWidget *page)
{
    if (!page)
        return nullptr;
    Navigator *navigator = context ? Navigator::nearest(context) : nullptr;
    if (!navigator) {
        // With no navigator to own it, the page is released rather than left without an owner; a
        // pageClosed wait on it then ends once it is destroyed.
        page->deleteLater();
        return nullptr;
    }
    navigator->push(page);
    return navigator;
}

PageBar::PageBar(QString titleKey, QList<QWidget *> actions, QWidget *parent)
    : QWidget(parent), _titleKey(std::move(titleKey))
{
    setUpAppBar(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 12, 4);
    row->setSpacing(0);
    _back = newBackButton(this);
    row->addWidget(_back);
    row->addSpacing(16);
    // A long title (a drive's, an invoice's) is cut with an ellipsis, never widening the page.
    _title = new ElidedLabel(uiText(_titleKey), this);
    _title->setObjectName(QStringLiteral("appBarTitle"));
    row->addWidget(_title, 1);
    for (QWidget *action : actions) {
        // Reparenting makes the bar own the actions, which go with it.
        action->setParent(this);
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
}

void PageBar::setTitle(const QString &text)
{
    // Clearing the key stops changeEvent from putting the key's text back over the composed title
    // at the next language change.
    _titleKey.clear();
    _title->setText(text);
}

void PageBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && !_titleKey.isEmpty())
        _title->setText(uiText(_titleKey));
}

PageBar *pageBar(const QString &titleKey, QList<QWidget *> actions)
{
    return new PageBar(titleKey, std::move(actions));
}

QToolButton *flatIconButton(const QString &iconName, const QString &toolTipKey, QWidget *parent, int size)
{
    auto *button = new QToolButton(parent);
    button->setProperty("flat", true);
    button->setIcon(icon(iconName, size, Tone::text));
    button->setIconSize(QSize(size, size));
    button->setCursor(Qt::PointingHandCursor);
    bindToolTip(button, toolTipKey);
    // Reached by Tab only: the mark shows where the keyboard is.
    markFocus(button, size, 0);
    return button;
}

} // namespace velmora

#include "pages.moc"
