#pragma once

#include "core/velmora_api.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QWidget;

namespace velmora {

class Busy;

// Saves a form: the form gives up the keyboard focus, `busy` is held while
// `body` is posted to `path` (a save while it is held sends nothing), then
// `saved` takes the reply that succeeded, still under the hold, or `error`
// (an errorLine) shows the failure in red, every field kept; after a lost
// sign-in it shows none. A reply after the form closed is dropped.
QCoro::Task<> saveForm(QWidget *form, Busy *busy, QLabel *error, QString path, JsonBody body,
                       std::function<void(const QJsonObject &reply)> saved);

} // namespace velmora
