#pragma once

#include <QStringList>

class QWidget;

// The toolkit's own texts (the file chooser, the menus of text fields, the standard buttons) in Simplified
// Chinese, from Qt's translation catalogue: a packaged client ships it in "translations" beside itself, as Qt's
// deployment lays it out; a build on Linux reads the one of the system's Qt.
namespace QtTranslations {

// The catalogue's file name.
inline constexpr const char *kCatalogue = "qtbase_zh_CN";

// Where the catalogue is looked for, in this order.
[[nodiscard]] QStringList folders();

// Installs the catalogue on the application, once for the process; false when it is found nowhere, and the
// toolkit's texts stay English.
bool install();

// install() right after the shown window was first exposed (and so painted), so that the first window waits for
// nothing; at the next turn of the event loop when the window has not been shown.
void installOnceExposed(QWidget *window);

} // namespace QtTranslations
