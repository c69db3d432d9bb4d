#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// The application's one window as its first frame draws it: the start-up gate's spinner page on the theme's
// background, titled and sized as the application's window, shown before any of the application is built. The
// start that takes it over puts its start-up gate in place of the page (setContent). Only the toolkit's types
// pass between the window and that start, which may come from a library loaded after the first frame.
namespace FirstWindow {

inline const QString kStartFailure = QStringLiteral("无法启动：程序文件缺失或已损坏，请重新安装");

// Opens the start-up record, shows the window and, at the turn after its first frame, calls start with it.
// Destroying the window tears down whatever start put in it.
[[nodiscard]] std::unique_ptr<QWidget> open(std::function<void(QWidget *window)> start);

// Takes ownership of content, which the window shows in place of what it showed (deleted later).
void setContent(QWidget *window, QWidget *content);

// A page with the message in place of the spinner, for a start that cannot go on.
void showFailure(QWidget *window, const QString &message);

} // namespace FirstWindow
