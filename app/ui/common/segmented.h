#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace velmora {

// A row of a few choices side by side, exactly one of them chosen, the
// chosen one filled, no check mark. Choosing a segment selects it at once
// and reports it; choosing the selected one again, or setting the selection
// from code, reports nothing. Each segment's button is named "segment_" and
// its id.
class SegmentedBar : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        QString id;
        QString labelKey; // its text follows the language (a text no language changes, "SW", is its own key)
        QString icon;     // an icon font glyph in front of the label; none when empty
    };

    // The row fills the width it is given, its segments sharing it, or each
    // segment is as wide as its text (a short pair at the end of a tile).
    enum class Width { fill, fit };

    SegmentedBar(QList<Segment> segments, QString selected, QWidget *parent = nullptr, Width width = Width::fill);

    QString selected() const { return _selected; }
    void setSelected(const QString &id);
    // The button of a segment, or null.
    QToolButton *button(const QString &id) const;

signals:
    void chosen(const QString &id);

private:
    QList<Segment> _segments;
    QString _selected;
    QButtonGroup *_group = nullptr;
    QList<QToolButton *> _buttons;
};

} // namespace velmora
