#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace velmora {

// A screen that is not built yet: its translated title centred, following a
// language change, and a back button while the page sits above the first
// page of its navigator.
class PlaceholderPage : public QWidget {
    Q_OBJECT

public:
    explicit PlaceholderPage(QString titleKey, QWidget *parent = nullptr);

    // The translation key of the title: the screen the page stands for.
    const QString &titleKey() const { return _titleKey; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QString _titleKey;
    QLabel *_title;
    QToolButton *_back;
};

} // namespace velmora
