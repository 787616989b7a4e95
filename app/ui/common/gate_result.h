#pragma once

#include <QColor>
#include <QFrame>
#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;

namespace velmora {

// The answer of a ticket check-in, read from the reply of "events/checkin".
// "ok" admits the holder, "used" means the ticket was let in before, any
// other result refuses it.
class GateAnswer {
public:
    // The answer the reply holds; nothing when a field has a value of the
    // wrong kind (a number where a text belongs, an "inside" that is no
    // object). Absent and null fields take their defaults.
    static std::optional<GateAnswer> read(const QJsonObject &reply);

    QString result = QStringLiteral("unknown");
    QString message;
    QString holder;
    QString type;
    QString code;
    std::optional<QJsonObject> inside; // "checked_in" and "sold", when the service sent them

    bool ok() const { return result == QLatin1String("ok"); }
    // The translation key of the verdict and its text in the app's language.
    QString titleKey() const;
    QString title() const;
    // The icon font glyph of the verdict.
    QString icon() const;
    QColor color() const;
};

// Checks one ticket in: posts "events/checkin" with "code" as given and
// "event" (empty: any event of the business). On any failure, a red toast
// with the error's text while `context` is still shown, and nothing.
QCoro::Task<std::optional<GateAnswer>> checkInTicket(QWidget *context, QString code, QString eventId = {});

// The verdict card: the answer's colour behind, in white its icon, title,
// message, the holder when known, and the type with the code when there is
// a code. Every service text is plain text.
class GateResultView : public QFrame {
    Q_OBJECT

public:
    explicit GateResultView(GateAnswer answer, QWidget *parent = nullptr);

    const GateAnswer &answer() const { return _answer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GateAnswer _answer;
};

} // namespace velmora
