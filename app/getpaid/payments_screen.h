#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace velmora {

class LoadView;
class PaymentsModel;
class PaymentsView;

// The business's payments: searched by text, filtered by status and period,
// paged by offset. Narrow: a list of payment tiles with a filter sheet and a
// request button; wide: a table with segmented filters and the selected
// payment's detail beside it. Both faces share this one state.
class PaymentsScreen : public QWidget {
    Q_OBJECT

public:
    explicit PaymentsScreen(QWidget *parent = nullptr);
    ~PaymentsScreen() override;

    // The rows shown (also what the benchmark and the tests read).
    PaymentsModel *model() const { return _model; }
    const std::optional<QString> &selectedId() const { return _selectedId; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // The first page for the current query, replacing the rows; a reply of a
    // load that is no longer the newest is dropped. A reload for a change of
    // the data (`keepPlace`) lays the page over the rows shown instead: the
    // pages already loaded below it stay, and so do the scroll place (the
    // top, for a list shown from its top) and the current row.
    QCoro::Task<> _load(bool keepPlace = false);
    // Runs `change` on the rows and puts the row at the top of the view and
    // the current row back where they were; a view at the list's top stays
    // at the top, so that a new payment shows there.
    void _keepPlaceWhile(const std::function<void()> &change);
    // The next page, from the rows the service has sent so far; its rows not
    // shown yet are appended. Dropped when a first-page load began meanwhile.
    QCoro::Task<> _more();
    // Asks for the next page while one exists, nothing loads and the list
    // ends within 300 pixels of the view's bottom.
    void _maybeMore();
    // "status=…&range=…[&q=…]&offset=N", each part in the form encoding.
    QString _query(qsizetype offset) const;
    void _searchChanged(const QString &text);
    QCoro::Task<> _filters();
    void _setFilters(const QString &status, const QString &period);
    void _select(const std::optional<QString> &id);
    void _tapped(int row);

    // The faces; the one Desk::wide asks for is built, the other released.
    void _build();
    QWidget *_list();
    QWidget *_wide();
    QWidget *_table();
    QWidget *_searchField(bool clearButton);
    QWidget *_body(QWidget *view);
    void _render();

    QString _status = QStringLiteral("all");
    QString _period = QStringLiteral("all");
    PaymentsModel *_model = nullptr;
    bool _loading = true;
    bool _loadingMore = false;
    std::optional<QString> _error;
    std::optional<QJsonObject> _completed;
    int _generation = 0;
    int _answered = 0; // the newest generation whose reply (or failure) has come
    bool _rowsChanged = false; // the view may not have laid out the model's rows yet
    qsizetype _received = 0;   // the rows the service sent for the rows shown: the next page's offset
    QTimer *_debounce = nullptr;
    std::optional<QString> _selectedId;
    QString _search; // the field's text, kept across the faces

    // The face shown now.
    QPointer<QWidget> _face;
    bool _faceWide = false;
    QLineEdit *_searchEdit = nullptr;
    PaymentsView *_view = nullptr;
    LoadView *_loadView = nullptr;
    QWidget *_content = nullptr; // the view, or the empty text
    QWidget *_empty = nullptr;
    QLabel *_totals = nullptr;
    QHBoxLayout *_pills = nullptr; // narrow: the active filters
    QWidget *_summary = nullptr;
    QToolButton *_filterButton = nullptr;
    QWidget *_filterDot = nullptr;
    QPushButton *_fab = nullptr;
    QHBoxLayout *_row = nullptr; // wide: the main column and the side panel
    QPointer<QWidget> _panel;
};

} // namespace velmora
