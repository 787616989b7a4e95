#pragma once

#include "ui/common/navigator.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QFrame;
class QPropertyAnimation;
class QScrollArea;
class QToolButton;

namespace velmora {

// A modal sheet over a whole window: in the wide layout a panel at the right
// edge, otherwise a sheet at the bottom. The rest of the window is dimmed and
// a click there closes the sheet without a value, as do Esc and the panel's
// close button; while the sheet opens (its slide, and a double click's time
// after it was shown) presses there are ignored.
class Sheet : public QWidget {
    Q_OBJECT

public:
    Sheet(QWidget *window, Navigator *navigator, bool wide, bool scrollControlled);

    static constexpr int kPanelWidth = 460;

    // Closes every sheet open over `window` without a value.
    static void closeAll(QWidget *window);
    // The sheet on top of those open over `window`, if any.
    static Sheet *topOpen(QWidget *window);

    // The navigator pages opened from the sheet's content go to.
    Navigator *navigator() const { return _navigator.data(); }
    bool isWide() const { return _wide; }
    QFrame *panel() const { return _panel; }
    QWidget *content() const { return _content.data(); }
    QToolButton *closeButton() const { return _close; }

    void setContent(QWidget *content);
    // Shows the sheet and slides the panel in.
    void open();
    // While it slides in and for a double click's time after it was shown:
    // presses on the backdrop are ignored then.
    bool opening() const;
    // While an action of its content runs (a Busy of the content is busy
    // with an action of its own, not only held by a write it follows): its
    // controls take no press, its buttons no key; Esc, the close button and
    // a click beside still close it.
    bool sending() const;

    // Closes with the value (once); the sheet is then released, and the
    // keyboard focus goes back to where it was below the sheet when it opened.
    void finish(std::optional<QVariant> value);
    bool isFinished() const { return _finished; }
    std::optional<QVariant> result() const { return _result; }

signals:
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Tab and Backtab go round the sheet's own controls: the page behind
    // cannot be reached from the keyboard while the sheet is open.
    bool focusNextPrevChild(bool next) override;

private:
    QRect _panelGeometry() const;

    QPointer<Navigator> _navigator;
    bool _wide;
    bool _scrollControlled;
    QFrame *_panel = nullptr;
    QScrollArea *_scroll = nullptr;
    QToolButton *_close = nullptr;
    QPointer<QWidget> _content;
    // What had the focus below the sheet when it opened.
    QPointer<QWidget> _below;
    QPointer<QPropertyAnimation> _slide;
    QElapsedTimer _shown;
    bool _finished = false;
    std::optional<QVariant> _result;
};

// What a sheet's content uses to close its sheet.
class SheetHandle {
public:
    SheetHandle() = default;
    explicit SheetHandle(Sheet *sheet) : _sheet(sheet) {}

    // Closes the sheet with `value`; the sheet's task yields it.
    void close(QVariant value = {}) const;
    // Closes the sheet without a value.
    void dismiss() const;
    Sheet *sheet() const { return _sheet.data(); }

private:
    QPointer<Sheet> _sheet;
};

using SheetBuilder = std::function<QWidget *(SheetHandle)>;

// Opens a sheet whose content `builder` makes, over the window of `context`,
// in the form Desk::wide asks for at the moment of the call. Yields the value
// the content closes it with, or nothing when it is closed any other way
// (barrier, Esc, close button, closeOverlays, the window destroyed).
// `isScrollControlled` lets a bottom sheet grow to the window's height.
QCoro::Task<std::optional<QVariant>> showSheet(SheetBuilder builder, QWidget *context, bool isScrollControlled = false);

} // namespace velmora
