#pragma once

#include "core/api_exception.h"
#include "selling/poster_face.h"

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QPushButton;

namespace velmora {

class Busy;
class SegmentedBar;

// The pay-here poster of the business's pay address: the size (A4, A5 or a
// sheet of four A6 stickers), the language, the colours and, for A4 and A5,
// an own line, with a live preview; saved as a PDF for printing or a PNG
// picture, one export at a time.
class PosterScreen : public QWidget {
    Q_OBJECT

public:
    PosterScreen(QString url, QString businessName, QWidget *parent = nullptr);
    ~PosterScreen() override;

    const QString &url() const { return _url; }
    const QString &businessName() const { return _businessName; }
    // What the poster shows now, the own line trimmed.
    PosterContent content() const;
    QString size() const { return _size; }
    // "", "pdf" or "picture": the export that runs.
    const QString &busy() const { return _busy; }

    // The file the picture export saves: the sheet painted 2480 pixels wide
    // with the screen's looks, whatever the window's size.
    Result<QByteArray> png() const { return _png(); }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _share(QString kind);
    Result<QByteArray> _png() const;
    void _render();

    QString _url;
    QString _businessName;
    QString _size = QStringLiteral("a4");
    QString _language = QStringLiteral("both");
    bool _blue = true;
    QString _busy;

    Busy *_pdfBusy = nullptr;
    Busy *_pictureBusy = nullptr;
    QWidget *_ownLine = nullptr;
    QLineEdit *_ownField = nullptr;
    QWidget *_preview = nullptr;
};

} // namespace velmora
