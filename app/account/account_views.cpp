#include "account/account_views.h"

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
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("card"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(8);
    return card;
}

SectionTitle *sectionTitle(const QString &key, QWidget *parent)
{
    auto *title = new SectionTitle(QString(), nullptr, parent);
    bindText(title->titleLabel(), key);
    return title;
}

QLabel *plainText(const QFont &font, QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

QLabel *mutedNote(const QString &key, QWidget *parent)
{
    QLabel *note = plainText(bodyFont(12.5), parent);
    setMuted(note);
    bindText(note, key);
    return note;
}

} // namespace velmora
