/*
 * Shows a translated title centred under a back button. The page keeps the title's key so the
 * title can be looked up again after a language change.
 */
#include "ui/common/placeholder_page.h"

#include "ui/common/navigator.h"
#include "ui/common/tab_bar.h"
#include "ui/common/ui_text.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

PlaceholderPage::PlaceholderPage(QString titleKey, QWidget *parent)
    : QWidget(parent), _titleKey(std::move(titleKey)), _title(new QLabel(uiText(_titleKey), this)),
      _back(newBackButton(this))
{
    _title->setTextFormat(Qt::PlainText);
    _title->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(_back, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(_title, 1);
}

void PlaceholderPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The label holds only the translated text, so on a language change it is filled anew from the
    // stored key.
    if (event->type() == QEvent::LanguageChange)
        _title->setText(uiText(_titleKey));
}

} // namespace velmora
