#pragma once

#include "models/chat/chat_link_open_result.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

// Started by "继续访问": opens the link and answers how that went.
using ChatExternalLinkContinue = std::function<QCoro::Task<ChatLinkOpenResult>()>;

// Warns before an outside site opens: "即将打开外部网站" with the site's authority, "取消" and "继续访问".
// "继续访问" acts on its first click only: it starts onContinue while stillActive() holds and closes the
// dialog. Answers onContinue's result when it was started, else Ignored (also when the dialog was dismissed).
[[nodiscard]] QCoro::Task<ChatLinkOpenResult> showChatExternalLinkDialog(
    QWidget *context, std::function<bool()> stillActive, ChatExternalLinkContinue onContinue, QUrl uri);

// The dialog's text for the address.
[[nodiscard]] QString chatExternalLinkMessage(const QUrl &uri);
// The host (international names in their ASCII form, IPv6 in brackets) and a port other than the scheme's
// default.
[[nodiscard]] QString chatExternalLinkAuthority(const QUrl &uri);
