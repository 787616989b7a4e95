#pragma once

#include <QWidget>

class QLabel;

namespace velmora {

// A heading line with an optional view at its end.
class SectionTitle : public QWidget {
    Q_OBJECT

public:
    explicit SectionTitle(QString title, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return _title; }

private:
    QLabel *_title = nullptr;
};

} // namespace velmora
