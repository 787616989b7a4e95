#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QToolButton;

namespace velmora {

class Navigator;

// Pushes `page` on the navigator nearest `context` (in the desktop shell its
// content navigator, in the tabs the root navigator). With no navigator the
// page is released. Returns the navigator it went to, or null.
Navigator *pushPage(QWidget *context, QWidget *page);

// Completes once `page` is destroyed (a navigator releases a page it pops or
// replaces with deleteLater), resumed from the event loop after that, never
// inside the destruction; at once for a null page.
QCoro::Task<> pageClosed(QWidget *page);

// The bar of a pushed page: a back button while the page is not its
// navigator's first (in both layouts), the title, then `actions` at the end.
class PageBar : public QWidget {
    Q_OBJECT

public:
    // The title is the text of `titleKey`, again after each language change.
    explicit PageBar(QString titleKey, QList<QWidget *> actions = {}, QWidget *parent = nullptr);

    // A composed title instead of the key's text; the screen sets it in its _render().
    void setTitle(const QString &text);

    QLabel *titleLabel() const { return _title; }
    QToolButton *backButton() const { return _back; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QString _titleKey;
    QLabel *_title = nullptr;
    QToolButton *_back = nullptr;
};

PageBar *pageBar(const QString &titleKey, QList<QWidget *> actions = {});

// A round icon button without a frame, the icon `size` pixels, with the text
// of `toolTipKey` as its tooltip (again after each language change).
QToolButton *flatIconButton(const QString &iconName, const QString &toolTipKey, QWidget *parent = nullptr,
                            int size = 24);

} // namespace velmora
