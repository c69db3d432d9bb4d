#pragma once

// How a screen holder wants a toast to look. The toast kit guesses the look from the message's words; a holder
// that knows the outcome says it, so a success the words do not give away ("已开启群审核") still shows the
// success badge.
enum class ToastKind {
    guessed, // from the words of the message
    success,
    error,
};

#include <QString>

#include <functional>

// Where a screen holder's toasts go: the page shows them through the toast kit.
using ToastSink = std::function<void(const QString &message, ToastKind kind)>;
