#pragma once

#include "ui/common/list_page.h"

#include <QColor>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace velmora {

class GlyphView;
class LoadView;
class PageBar;

// The account's verification documents: its state, the documents the
// service asks for with the state of each, and their upload. A personal
// account's page is its ID ("my_id"). Loads on open, on a pull, F5 and after
// each upload.
class DocumentsScreen : public QWidget {
    Q_OBJECT

public:
    explicit DocumentsScreen(QWidget *parent = nullptr);

    // The colour of an item's status chip.
    static QColor statusColor(const QString &status);

    const std::optional<QJsonObject> &data() const { return _loaded.data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Whether it answered (also when the page went or a newer load overtook it).
    QCoro::Task<bool> _load();
    QCoro::Task<> _upload(QJsonObject item);
    // Reads the signed-in member again; a failure is handled, nothing shown.
    static QCoro::Task<> _refreshUser();
    void _render();
    QWidget *_itemCard(const QJsonObject &item, bool personal);

    LoadedReply _loaded;

    PageBar *_bar = nullptr;
    LoadView *_body = nullptr;
    GlyphView *_stateIcon = nullptr;
    QVBoxLayout *_stateIconSlot = nullptr;
    QLabel *_kycLabel = nullptr;
    QLabel *_stateHelp = nullptr;
    QWidget *_commissioner = nullptr;
    QVBoxLayout *_itemsSlot = nullptr;
    QPointer<QWidget> _items;
};

} // namespace velmora
