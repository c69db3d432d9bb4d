#pragma once

#include "models/im/im_message.h"

#include <QList>
#include <QSet>
#include <QString>

// The one merge every producer of chat messages goes through: history pages, events, sends, recalls and the
// chat read cache.

// Whether `a` is shown before `b`: the earlier send time first; of one time (the service counts whole seconds)
// the lower service sequence first, and a message without one (a local copy) after those that have one.
// Messages it does not tell apart keep the order they came in: every sort of chat messages is a stable sort
// over this comparison (sortImMessages).
[[nodiscard]] bool imMessageOrderedBefore(const ImMessage &a, const ImMessage &b);

// Sorts oldest first by imMessageOrderedBefore, keeping the given order of messages it does not tell apart.
void sortImMessages(QList<ImMessage> &messages);

// The key under which a message is held once: "<conversation>:capture:<event id>" for a capture notice, else
// the trimmed id, else sender, microsecond time, kind, text and file name joined by "|".
[[nodiscard]] QString imMessageIdentity(const ImMessage &message);

// `existing` then `incoming`, deduplicated by identity and sorted by sortImMessages; a copy that comes again
// keeps the place of the first one in the order they came. Of two copies of one service message the higher
// visibility wins (a recall or removal is never undone; on a tie the later copy), a capture notice of either copy
// is carried, and a one-to-one message keeps a known read flag of the earlier copy (true never turns back). Messages whose identity or raw id is in `recalledMessageIds` come out recalled.
[[nodiscard]] QList<ImMessage> mergeImMessages(
    const QList<ImMessage> &existing, const QList<ImMessage> &incoming, const QSet<QString> &recalledMessageIds = {});

// The list with the message of that id recalled; a blank id changes nothing.
[[nodiscard]] QList<ImMessage> recallImMessage(const QList<ImMessage> &messages, const QString &messageId);
