#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace velmora::test {

class ScreenFixture;

// The screen of `id` from the screen table, opened against the sample
// business as its member in a window of `size` (in `lang` when given; with
// the pay address chosen when `withAddress`, so that the shop and the events
// show), loaded and come to rest. None when the service did not answer or
// the page did not settle.
QWidget *openWithSample(ScreenFixture &f, const QString &id, QSize size, const QString &lang = {},
                        bool withAddress = false);

} // namespace velmora::test
