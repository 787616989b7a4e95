/*
 * Small helpers that build the account pages' shared widgets from the common theme and text
 * helpers, each giving its new widget to the parent passed in.
 */
#include "account/account_views.h"

#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/section_title.h"
#include "ui/common/theme.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

QFrame *newCard(QWidget *parent)
{
    // The margins are 16 at the sides, 14 on top and 16 below.
    return columnCard(parent, QMargins(16, 14, 16, 16), 8);
}

SectionTitle *sectionTitle(const QString &key, QWidget *parent)
{
    auto *title = new SectionTitle(QString(), nullptr, parent);
    bindText(title->titleLabel(), key);
    return title;
}

QLabel *plainText(const QFont &font, QWidget *parent, const char *name)
{
    return textLabel(QString(), font, parent, name);
}

QLabel *mutedNote(const QString &key, QWidget *parent)
{
    return keyText(key, bodyFont(12.5), true, parent);
}

} // namespace velmora
