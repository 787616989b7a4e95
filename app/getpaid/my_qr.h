#pragma once

#include "ui/common/form_save.h"
#include "ui/common/load_view.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

class Busy;
class QrView;

// My QR, the second segment of the scan screen: the business's pay address
// with its QR code, its copy, a print-ready picture and the poster; the
// handle chooser for a business without an address, or for a change by a
// member who may make it.
class MyQr : public QWidget {
    Q_OBJECT

public:
    explicit MyQr(QWidget *parent = nullptr);

    // The last "qr" or "qr/save" reply; nothing before the first load.
    const std::optional<QJsonObject> &data() const { return _data; }
    bool editing() const { return _editing; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Whether it answered (also when overtaken or gone).
    QCoro::Task<bool> _load();
    QCoro::Task<> _save();
    QCoro::Task<> _sharePicture();
    void _changeName();
    void _cancel();
    void _copy();
    void _openPoster();
    void _render();
    void _renderNotice();
    QWidget *_addressView();
    QWidget *_chooserView();

    std::optional<QJsonObject> _data;
    std::optional<QString> _error;
    LoadOrder _order;
    bool _loading = true;
    bool _editing = false;
    Busy *_busy = nullptr;
    WriteControls _controls;
    // Share, Copy, Change and Poster, while a new address is held.
    Busy *_addressHeld = nullptr;
    // While the picture is made and handed to the save-as dialog.
    Busy *_sharing = nullptr;

    LoadView *_body = nullptr;
    QStackedWidget *_views = nullptr;
    QWidget *_address = nullptr;
    QWidget *_chooser = nullptr;
    QLabel *_name = nullptr;
    QrView *_qr = nullptr;
    QLabel *_handle = nullptr;
    QLabel *_url = nullptr;
    QPushButton *_change = nullptr;
    QLineEdit *_field = nullptr;
    QPushButton *_saveButton = nullptr;
    QPushButton *_cancelButton = nullptr;
    QVBoxLayout *_noticeBox = nullptr;
    QWidget *_notice = nullptr;
};

// An address without its scheme: "^https?://" removed at the very start only.
QString addressText(const QString &url);

} // namespace velmora
