#pragma once

#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

namespace velmora {

// Pushes `page` as pushPage does and completes once the page is gone,
// resumed from the event loop (as pageClosed): with the value the page was
// closed with through closePage, or nothing when it went any other way (its
// back button, a replaced stack, its navigator destroyed) or could not be
// pushed. The opener reloads what the page may have changed after it.
QCoro::Task<std::optional<QVariant>> pushForValue(QWidget *context, QWidget *page);

// Closes `page` and hands `value` to the opener waiting in pushForValue;
// a page pushed otherwise just closes. Only the first close counts.
void closePage(QWidget *page, QVariant value = {});

} // namespace velmora
