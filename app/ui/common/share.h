#pragma once

#include "platform/platform.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace velmora {

// Copies the text to the clipboard and says so while `context` is shown.
void shareText(QWidget *context, const QString &text);

// A bare file name safe on every desktop: no folders, no characters that
// Windows refuses, never empty.
QString safeFileName(const QString &name);

// Lets the member save `bytes` through the save-as dialog under a name of
// their choice (`name` is proposed), then offers to open the file. A cancelled
// dialog writes nothing and is no failure; a failed write leaves an existing
// file whole and is reported in the result.
QCoro::Task<platform::Status> shareFile(QWidget *context, QByteArray bytes, QString name);

// Makes a picture's PNG with `make` on a worker and lets the member save it
// as shareFile does; "share_failed" is toasted when no picture came out or
// its write failed. Nothing more once `context` is gone.
QCoro::Task<> sharePicture(QWidget *context, std::function<QByteArray()> make, QString name);

} // namespace velmora
