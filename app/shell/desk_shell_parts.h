#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace velmora {

class AppState;
class Brand;
class ElidedLabel;

// The pieces of the desktop shell: its entries, the sidebar and the top bar.
namespace desk {

// One sidebar entry; exactly one of `builder`, `webPath` and `till` is set.
struct Item {
    QString id; // also the tab id AppState::goTab takes
    QString icon;
    QString label; // translated
    std::function<QWidget *()> builder; // makes the screen the entry shows in the content area
    std::optional<QString> webPath;     // a page of the site opened in the browser instead
    bool till = false;                  // opens the till instead
};

// The entries under one title; the first group's title is empty.
struct Group {
    QString title;
    std::vector<Item> items;
};

class Line;
class Avatar;

// The dark column of the entries: the logo, the groups, and when expanded
// the version line at the foot. A click on an entry calls `tap` with its id.
class Sidebar : public QWidget {
public:
    static constexpr int kExpandedWidth = 252;
    static constexpr int kCompactWidth = 76;

    Sidebar(std::function<void(const QString &)> tap, QWidget *parent);

    // Shows the groups with `current` selected and brought into sight; the
    // entries are made again only when what they show changed.
    void set(const std::vector<Group> &groups, const QString &current, bool compact);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _build(const std::vector<Group> &groups, bool compact);

    std::function<void(const QString &)> _tap;
    Brand *_brand = nullptr;
    QHBoxLayout *_header = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_footer = nullptr;
    std::vector<Line *> _lines;
    QString _shape;
    QString _selected;
};

// The business with its merchant code, the request button (calls `request`),
// the language switch, the bell with the unread count and the member's
// avatar (they call `open` with "notifications" and "profile").
class TopBar : public QWidget {
public:
    TopBar(std::function<void()> request, std::function<void(const QString &)> open, QWidget *parent);

    // Follows the state: the member, the permission to request, the unread count.
    void refresh(const AppState *state);

private:
    ElidedLabel *_business = nullptr;
    ElidedLabel *_code = nullptr;
    QPushButton *_request = nullptr;
    QToolButton *_bell = nullptr;
    QLabel *_badge = nullptr;
    Avatar *_avatar = nullptr;
};

} // namespace desk

} // namespace velmora
