#pragma once

#include "getpaid/home_summary.h"
#include "ui/common/load_view.h"

#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace velmora {


namespace home {
class Last14;
}

// The dashboard, the first signed-in screen: the notices that ask the
// member to act and the service's announcements, the balance, today's and
// this month's figures, the quick actions, the latest payments, and the
// services grid (narrow) or the last-14-days chart (wide). It loads "home"
// when made, on a pull, after a screen a notice opened has closed, when the
// language or the data-change counter moves, and when a write that moves its
// figures (a withdrawal, a refund) ends; it is built again at every change
// of the application state.
class HomeScreen : public QWidget {
    Q_OBJECT

public:
    explicit HomeScreen(QWidget *parent = nullptr);
    ~HomeScreen() override;

    // The last reply shown; nothing before a load succeeded.
    const std::optional<HomeSummary> &data() const { return _data; }
    // Ids of the announcements closed while this screen is open.
    const QSet<QString> &dismissed() const { return _dismissed; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Whether it answered (also when overtaken or the screen went).
    QCoro::Task<bool> _load();
    void _langChanged();
    QCoro::Task<> _dismiss(QString id);
    // Pushes `screen` on the nearest navigator and loads again once it has closed.
    QCoro::Task<> _open(QWidget *screen);
    // "personal" for a personal account, else "merchant".
    QString _area() const;

    // Builds the screen from what it holds now; _renderSoon does it once
    // from the event loop, so that no control is released inside its own click.
    void _render();
    void _renderSoon();
    void _setBar();
    QWidget *_body(const QJsonObject &user);
    void _wide(QVBoxLayout *column);
    QList<QWidget *> _notices(const QJsonObject &user);
    QWidget *_recent(bool wide);

    std::optional<HomeSummary> _data;
    std::optional<QString> _error;
    LoadOrder _order;
    bool _loading = true;
    QSet<QString> _dismissed;
    QString _lang;
    int _version = 0;
    bool _renderQueued = false;

    QVBoxLayout *_layout = nullptr;
    QWidget *_bar = nullptr;
    bool _barWide = false;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    LoadView *_view = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_column = nullptr;
    QWidget *_page = nullptr;
    QPointer<home::Last14> _last14; // kept from one build to the next while shown
};

} // namespace velmora
