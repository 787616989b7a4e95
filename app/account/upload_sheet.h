#pragma once

#include "ui/common/form_save.h"
#include "ui/common/sheet.h"
#include "ui/common/wait.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class Busy;
class TextField;

// The sheet that uploads one verification document: pictures from the
// gallery (several for an item that takes several) or one PDF, and in
// identity mode the ID number. The picture copies it makes are removed when
// it closes.
class UploadSheet : public QWidget {
    Q_OBJECT

public:
    UploadSheet(SheetHandle handle, QJsonObject item, bool idMode, int maxMb, QWidget *parent = nullptr);

    // Opens the sheet over the window of `context` (scroll controlled);
    // yields the upload's reply after a success (its message shown), an
    // empty object when no answer came, nothing when it was closed any
    // other way.
    static QCoro::Task<std::optional<QJsonObject>> ask(QWidget *context, QJsonObject item, bool idMode, int maxMb);

    const QStringList &files() const { return _files; }
    bool isBusy() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _gallery();
    QCoro::Task<> _pdf();
    QCoro::Task<> _send();
    void _render();
    void _renderFiles();

    SheetHandle _handle;
    QJsonObject _item;
    bool _idMode;
    int _maxMb;
    bool _multiple;
    QStringList _files;
    std::optional<QString> _error;

    Busy *_busy = nullptr;
    WriteControls _controls;
    // Held while the upload is on its way (not while it is checked): the
    // button's "Uploading…" and its spinner.
    Busy *_sending = nullptr;
    Busy::Hold _sendingHold;
    // The documents the sheet was opened from, which show the upload.
    QPointer<QObject> _view;
    QLabel *_help = nullptr;
    TextField *_idNumber = nullptr;
    QVBoxLayout *_fileLines = nullptr;
    QWidget *_lines = nullptr;
    QLabel *_errorLine = nullptr;
    QPushButton *_upload = nullptr;
};

} // namespace velmora
