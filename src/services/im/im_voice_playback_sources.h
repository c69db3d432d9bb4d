#pragma once

#include "models/im/im_message_contents.h"
#include "utils/client_error.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>

// Every source of a voice start failed: a Voice ClientError of kind State and code noSourcePlayed (ImVoiceFailure),
// never shown, whose message is the diagnostic: one summary per source tried, in order, joined with ";".
[[nodiscard]] ClientError imVoicePlaybackError(const QStringList &attempts);
// The diagnostic of a voice start that no source played, none for any other error.
[[nodiscard]] std::optional<QString> imVoicePlaybackDiagnostic(const ClientError &error);

// Where a voice can be played from, in the order to try: the local file (when the path is not blank), then the
// trimmed URL when it is https with an authority. A voice with only an http URL has no remote source.
[[nodiscard]] QList<QUrl> resolveImVoicePlaybackSources(const std::optional<ImVoiceContent> &content);

// "source=" and the URI's scheme, then ",error=PlayerException,code=" and the player's code, or ",error=" and
// the error's type name. Names no path or URL, so it may go to logs.
[[nodiscard]] QString summarizeImVoicePlaybackAttempt(const std::exception_ptr &error, const QUrl &source);
