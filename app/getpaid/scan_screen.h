#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace velmora {

class SegmentedBar;

// The scan tab: the paste segment, where a member checks a link of the
// service, and My QR, the business's own pay address. Opens on the paste
// segment; a segment that is left is discarded.
class ScanScreen : public QWidget {
    Q_OBJECT

public:
    explicit ScanScreen(QWidget *parent = nullptr);

    // "scan" (the paste segment) or "mine" (My QR).
    QString segment() const { return _segment; }
    void choose(const QString &segment);
    // The widget of the segment shown.
    QWidget *segmentView() const { return _view; }

private:
    QString _segment = QStringLiteral("scan");
    SegmentedBar *_segments = nullptr;
    QVBoxLayout *_holder = nullptr;
    QWidget *_view = nullptr;
};

// The link a text is, read strictly: a text that does not parse, or lacks a
// scheme or a host, is no link (nothing is guessed or completed).
std::optional<QUrl> parseLink(const QString &text);

// Whether `link` is the service's own: https with the host of `site` or its
// "www." form, or http with exactly the host of `site`. Scheme and host
// compare without case; port, user, path, query and fragment play no part.
bool isVelmoraUrl(const QUrl &link, const QUrl &site);
// The same against the app's site address.
bool isVelmoraUrl(const QUrl &link);

// The kind of an own link, which is also the translation key of its title:
// "qr_ticket", "qr_event", "qr_shop", "qr_handle", "qr_sale", "qr_receipt",
// "qr_invoice", "qr_michango" or "qr_payment", read from its path.
QString _kind(const QUrl &link);

// Checks the link in `text` and shows the answer over the window of
// `context`: an own ticket link of a business member who may check tickets
// in is checked in at once and its verdict shown; every other link gets the
// found-link sheet (open an own link, only copy a foreign one). Completes
// when the sheet has closed, or at once when the check-in failed or
// `context` has gone.
QCoro::Task<> showFoundSheet(QWidget *context, QString text, QString closeLabel);

} // namespace velmora
