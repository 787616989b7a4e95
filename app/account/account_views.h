#pragma once

#include <QFont>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace velmora {

class SectionTitle;

// The plain pieces the account pages are made of.

// A card (the theme's rounded frame) with a column of 16-pixel margins.
QFrame *newCard(QWidget *parent);

// A section heading of the text of `key`, again after each language change.
SectionTitle *sectionTitle(const QString &key, QWidget *parent);

// A wrapping plain-text label in `font`, named `name` when given.
QLabel *plainText(const QFont &font, QWidget *parent, const char *name = nullptr);

// A muted wrapping note of the text of `key`.
QLabel *mutedNote(const QString &key, QWidget *parent);

} // namespace velmora
