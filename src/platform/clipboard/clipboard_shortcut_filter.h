#pragma once

#include <QObject>

// Qt's text widgets reach the clipboard on their own (copy, cut and paste keys, their context menus), past
// AppClipboard. Installed on the application, this filter swallows those keys and context menus while the
// clipboard gate is closed; afterwards it lets everything through.
class ClipboardShortcutFilter final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
