#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace velmora {

class AppState;
class Navigator;

namespace desk {
struct Group;
struct Item;
class Sidebar;
class TopBar;
} // namespace desk

// The signed-in screens in a wide window: a dark sidebar with the member's
// features in titled groups, and beside it a top bar above the content area,
// a navigator of its own registered as Desk::navigator(). The shown entry
// follows the application state's tab, so AppState::goTab switches it.
class DeskShell : public QWidget {
    Q_OBJECT

public:
    explicit DeskShell(QWidget *parent = nullptr);
    ~DeskShell() override;

    // The entry whose screen is the content's first page.
    const QString &shownEntry() const { return _current; }

    // Shows `page`, moved here from the narrow layout, as the screen of the
    // entry `id`: in the content's first place instead of the one made
    // there, that entry selected and the state's tab set to it quietly.
    // False, and `page` left alone, when no entry with a screen has that id.
    bool showAsEntry(const QString &id, QWidget *page);

    // The sidebar is compact below this width and expanded from it.
    static constexpr int kExpandedFrom = 1180;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    using Item = desk::Item;
    using Group = desk::Group;

    // The sidebar's groups, made afresh from the state on each call; empty groups are left out.
    std::vector<Group> _groups() const;
    // The first entry with `id`, groups and entries in order.
    std::optional<Item> _find(const QString &id) const;
    // Choosing an entry: the till over the whole window, a site page in the
    // browser, or the entry's screen made anew in the content area.
    void _tap(const Item &item);
    // Selects the entry and makes its screen the content's only page.
    void _show(const Item &item);
    // Pushes `screen` above the content; the navigator it went to, or null
    // (and the screen released) while there is no content navigator.
    Navigator *_open(QWidget *screen);
    // Follows the state's tab to another entry that has a screen.
    void _tabChanged();
    void _redraw();

    QPointer<AppState> _state;
    // The entry whose screen was last put in the content area.
    QString _current;
    bool _compact = true;
    desk::Sidebar *_sidebar = nullptr;
    desk::TopBar *_topBar = nullptr;
    Navigator *_content = nullptr;
};

} // namespace velmora
