#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace velmora {

// Who is signed in: initials, name, business, account type and role, the
// account number, phone and e-mail, the verification state with the way to
// the documents, the profile on the site, and sign-out. It changes nothing
// of the account, and is drawn again whenever the signed-in record or the
// language changes.
class ProfileScreen : public QWidget {
    Q_OBJECT

public:
    explicit ProfileScreen(QWidget *parent = nullptr);
    ~ProfileScreen() override;

    // The first character of each name, upper-cased; an empty name gives none.
    static QString initials(const QString &firstName, const QString &lastName);

protected:
    void changeEvent(QEvent *event) override;

private:
    // Builds the page again when what it shows has changed (or `always`).
    void _render(bool always = false);
    QWidget *_build();

    QScrollArea *_scroll = nullptr;
    std::optional<std::pair<QJsonObject, QString>> _drawn; // the record and language last drawn
};

} // namespace velmora
