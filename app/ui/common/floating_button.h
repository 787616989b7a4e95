#pragma once

#include <QPushButton>
#include <QString>

namespace velmora {

// An extended floating action button: an icon and the text of `textKey`
// (again after each language change) at the bottom right corner of `host`,
// 16 from its edges, following the host's size. A child of the host. While
// it is not hidden, the host's layout keeps a strip as tall as the button
// and its margins free at its bottom, so that the button never covers the
// page's content, however short or long the page is.
class FloatingButton : public QPushButton {
    Q_OBJECT

public:
    FloatingButton(const QString &iconName, const QString &textKey, QWidget *host);

    // The room a list leaves at its end above the button's strip.
    static constexpr int kClearance = 16;

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _place();

    int _hostBottom = -1; // the bottom margin the host's layout had of its own
};

} // namespace velmora
