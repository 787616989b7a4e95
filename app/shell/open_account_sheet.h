#pragma once

#include "ui/common/sheet.h"

namespace velmora {

// The content of the open-account sheet: the two kinds of account, each a
// row that closes the sheet and opens its registration page on the site.
QWidget *openAccountSheet(SheetHandle handle);

} // namespace velmora
