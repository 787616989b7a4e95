/*
 * Takes down everything shown over a window: its sheets and toasts through their own closeAll and
 * hideAll, then each visible QDialog inside it by rejecting it.
 */
#include "ui/common/overlays.h"

#include "ui/common/sheet.h"
#include "ui/common/toast.h"

#include <QDialog>
#include <QPointer>

namespace velmora {

void closeOverlays(QWidget *window)
{
    if (!window)
        return;
    Sheet::closeAll(window);
    Toast::hideAll(window);
    // The list holds guarded pointers, so a dialog already gone by its turn reads as null and is
    // skipped.
    QList<QPointer<QDialog>> dialogs;
    for (QDialog *dialog : window->findChildren<QDialog *>())
        dialogs.append(dialog);
    // Rejecting one dialog may close or delete another.
    for (const QPointer<QDialog> &dialog : dialogs) {
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
}

} // namespace velmora
