#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QWidget>

namespace velmora {

// The stamps of a card: one circle per stamp needed, the first `filled`
// gold, the others a pale ring, wrapping 6 apart. Paints only the circles
// in view, so a needed count of any size stays cheap.
class Stamps : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCircle = 26;
    static constexpr int kGap = 6;

    explicit Stamps(QWidget *parent = nullptr);

    // More filled than needed shows every circle filled and no more.
    void setStamps(qint64 needed, qint64 filled);
    qint64 needed() const { return _needed; }
    qint64 filled() const { return _filled; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _perRow(int width) const;

    qint64 _needed = 0;
    qint64 _filled = 0;
};

// The members of one loyalty list reply, one row each, in the reply's order.
class MemberRows : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        SubtitleRole = Qt::UserRole + 1, // "progress", then "phone · n visits · spent"
        ReadyRole,                       // "ready" is true
    };

    explicit MemberRows(QObject *parent = nullptr);

    void setMembers(QList<QJsonObject> members);
    QJsonObject member(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    // Qt::DisplayRole: "name", or "phone" when the name is empty.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<QJsonObject> _members;
};

// A member's card: the title in bold over two muted lines, a gold redeem
// mark at the end when the reward is ready. Reads a MemberRows.
class MemberCardPainter : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit MemberCardPainter(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// "phone · n visits · spent", the line of a member under its name.
QString memberLine(const QJsonObject &member);

} // namespace velmora
