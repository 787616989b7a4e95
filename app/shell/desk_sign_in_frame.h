#pragma once

#include <QPointer>
#include <QWidget>

namespace velmora {

// The window-filling frame around what the app shows while it has started
// and nobody is signed in. From 900 wide the brand panel fills the left and
// the content takes a column at the right (0.42 of the width, 440 to 620);
// narrower, the content stands in a rounded card on the brand gradient. The
// layout is chosen again at every resize. No logic beyond layout and texts.
class DeskSignInFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPanelFrom = 900;

    // The frame owns `content` until takeContent().
    explicit DeskSignInFrame(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return _content.data(); }
    // Hands the content back, no longer a child of the frame and unclipped.
    QWidget *takeContent();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _place();

    QPointer<QWidget> _content;
    QWidget *_panel = nullptr;
    QRect _card; // the card's place below the threshold; empty beside the panel
};

} // namespace velmora
