#pragma once

#include <QPushButton>
#include <QString>

namespace velmora {

// An extended floating action button: an icon and the text of `textKey`
// (again after each language change) over the bottom right corner of
// `host`, 16 from its edges, following the host's size. A child of the host.
class FloatingButton : public QPushButton {
    Q_OBJECT

public:
    FloatingButton(const QString &iconName, const QString &textKey, QWidget *host);

    // The room a list under the button leaves at its end, so that the last
    // row can be scrolled clear of it.
    static constexpr int kClearance = 88;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _place();
};

} // namespace velmora
