#pragma once

#include "platform/platform.h"

#include <memory>

namespace velmora::platform_linux {

// Save-as and open dialogs on QFileDialog, window-modal over the active
// window, opened with open() and awaited without a nested event loop. The
// dialog is the desktop's own (portal, GTK) where the platform theme offers
// one and Qt's widget dialog otherwise. Files start in the folder last chosen
// in this run, else in the Documents folder; pictures in the folder of the
// last pictures chosen, else in the Pictures folder; never in the working
// directory.
class WidgetFileDialogs final : public platform::FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveAs(QString title, QString suggestedName, QString extension) override;
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList nameFilters) override;
    // The filter is named by the title and holds the formats Qt's image reader takes.
    QCoro::Task<QStringList> openPictures(QString title, int most) override;

private:
    QString startFolder() const;

    // Shared with the dialogs' coroutines, which may end after this object.
    std::shared_ptr<QString> _lastFolder = std::make_shared<QString>();
    std::shared_ptr<QString> _pictureFolder = std::make_shared<QString>();
};

} // namespace velmora::platform_linux
