#pragma once

#include <QToolButton>

namespace velmora {

// The text button with a globe that switches the app between Swahili and
// English: it reads "English" while the app speaks Swahili and "Kiswahili"
// otherwise, and follows the application state.
class LanguageSwitch : public QToolButton {
    Q_OBJECT

public:
    explicit LanguageSwitch(QWidget *parent = nullptr);

    // The language a press switches to: "en" from "sw", "sw" from any other.
    static QString otherLanguage(const QString &lang);

private:
    void _refresh();
};

} // namespace velmora
