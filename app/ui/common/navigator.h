#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPropertyAnimation;

namespace velmora {

// A stack of pages: only the top one is shown. A page is any widget; the
// navigator owns the pages it holds and releases popped ones with
// deleteLater(). The root navigator has named routes; a navigator without
// routes ignores pushNamed.
class Navigator : public QWidget {
    Q_OBJECT

public:
    using RouteFactory = std::function<QWidget *()>;

    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The navigator that holds `widget` (the widget itself when it is one);
    // a sheet's content belongs to the navigator the sheet was opened on.
    static Navigator *nearest(QWidget *widget);
    // The outermost navigator around `widget`.
    static Navigator *root(QWidget *widget);

    // Puts the page on top with a short slide; ownership passes to the navigator.
    void push(QWidget *page);
    // Removes the top page unless it is the only one; false when nothing was popped.
    bool pop();
    bool canPop() const;
    // Removes every page above the first.
    void popToFirst();
    // Makes `page` the only page, without a transition.
    void replaceAll(QWidget *page);
    // Puts `with` where `page` is in the stack and releases `page`, without a
    // transition; false (and `with` left alone) when `page` is not held here.
    bool replace(QWidget *page, QWidget *with);
    // Takes `page` out of the stack without releasing it, hidden: the caller
    // owns it from then on (the layout switch moves pages to another
    // navigator); false when `page` is not held here.
    bool take(QWidget *page);
    // Puts `page` at `index` of the stack (on top when past it), without a
    // transition; ownership passes to the navigator.
    void insert(int index, QWidget *page);

    void setRoute(const QString &name, RouteFactory factory);
    bool hasRoute(const QString &name) const;
    // Pushes the page the route builds; unknown names are ignored (null).
    QWidget *pushNamed(const QString &name);

    QWidget *top() const;
    int depth() const;
    QList<QWidget *> pages() const;

signals:
    // After every change of the stack.
    void stackChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _finishAnimation();
    // Takes over a page just put into the stack.
    void _adopt(QWidget *page);
    void _release(QWidget *page);
    void _remove(QWidget *page);
    void _showTop();
    // Gives the keyboard to `page`: its first Tab stop, else the page itself.
    void _focusPage(QWidget *page);

    QList<QPointer<QWidget>> _pages;
    QHash<QString, RouteFactory> _routes;
    QPointer<QPropertyAnimation> _slide;
};

// Marks a page that covers the whole window in every layout (the till): the
// layout switch leaves it on the root navigator, above the pages it moves.
void markWholeWindow(QWidget *page);
bool isWholeWindow(const QWidget *page);

// The app's root navigator: the outermost navigator in the main window,
// which has the named routes; null while there is none.
Navigator *rootNavigator();

} // namespace velmora
