/*
 * Builds the warning shown before an outside link opens and awaits the user's choice. The click
 * handler starts the opening and leaves its task in a shared state; the coroutine takes it from
 * there once the dialog has closed.
 */
#include "components/messages/chat_external_link_dialog.h"

#include "components/common/nuvo_alert_dialog.h"

#include <QPushButton>

#include <memory>
#include <optional>

namespace {

// Shared by the click handler and the coroutine, so it lasts as long as either needs it.
struct ExternalLinkContinueState {
    bool tapped = false;
    std::optional<QCoro::Task<ChatLinkOpenResult>> started;
};

} // namespace

QString chatExternalLinkAuthority(const QUrl &uri)
{
    // The ASCII form: a look-alike international name cannot pass for a familiar one in a warning.
    const QString host = uri.host(QUrl::FullyEncoded);
    // QUrl returns an IPv6 host without brackets; with them, its colons cannot be confused with
    // the one before the port.
    QString authority = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    const QString scheme = uri.scheme().toLower();
    // For https, port 443 is dropped and 8443 is shown; http with 443 keeps it. Other schemes have
    // no default here, so any explicit port is shown.
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    if (uri.port() != -1 && uri.port() != defaultPort)
        authority += QLatin1Char(':') + QString::number(uri.port());
    return authority;
}

QString chatExternalLinkMessage(const QUrl &uri)
{
    return QStringLiteral("你将离开 MaroVane，访问第三方网站：\n") + chatExternalLinkAuthority(uri)
        + QStringLiteral("\n请注意保护个人信息。");
}

QCoro::Task<ChatLinkOpenResult> showChatExternalLinkDialog(
    QWidget *context, std::function<bool()> stillActive, ChatExternalLinkContinue onContinue, QUrl uri)
{
    auto state = std::make_shared<ExternalLinkContinueState>();
    auto *dialog = new NuvoAlertDialog(context);
    dialog->setObjectName(QStringLiteral("chat_external_link_dialog"));
    dialog->setTitle(QStringLiteral("即将打开外部网站"));
    dialog->setMessage(chatExternalLinkMessage(uri));
    dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled);
    auto *proceed = new QPushButton(QStringLiteral("继续访问"));
    proceed->setObjectName(QStringLiteral("chat_external_link_continue"));
    QObject::connect(proceed, &QPushButton::clicked, dialog,
        [dialog, state, stillActive = std::move(stillActive), onContinue = std::move(onContinue)] {
            if (state->tapped)
                return;
            state->tapped = true;
            // The task is stored before finishWith(), because the coroutine takes an empty started
            // to mean that nothing was opened.
            if (stillActive && stillActive() && onContinue)
                state->started.emplace(onContinue());
            dialog->finishWith(NuvoAlertDialog::kConfirmed);
        });
    dialog->addAction(proceed);
    auto choice = dialog->choose();
    co_await std::move(choice);
    if (!state->started)
        co_return ChatLinkOpenResult::Ignored;
    // Moved into the coroutine's own frame, so the task being awaited no longer depends on the
    // shared state.
    QCoro::Task<ChatLinkOpenResult> opening = std::move(*state->started);
    state->started.reset();
    co_return co_await std::move(opening);
}
