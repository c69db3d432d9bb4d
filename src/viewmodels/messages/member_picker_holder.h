#pragma once

#include "viewmodels/common/toast_kind.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <functional>
#include <memory>

class PagedStore;
class QObject;
struct ChatGroupMember;

// What the one member picker page shows: its title, the texts around the list and the object names its views
// carry (pageName, key + "_done", "_busy", "_search_box", "_hint", "_note", "_list", "_rows", "_header").
struct MemberPickerTexts final {
    // How a line of help reads: plain, a warning (something still runs or partly failed), an error (a limit
    // passed).
    enum class Tone { note, warning, error };

    QString key;
    QString pageName;
    QString title;
    // The confirm action's text; "%1", where it has one, is the number picked.
    QString confirmLabel = QStringLiteral("完成(%1)");
    QString searchPlaceholder;
    QString hint; // none when empty; read again on every change
    Tone hintTone = Tone::note;
    // A second line under the hint (what runs in the background); none when empty.
    QString note;
    Tone noteTone = Tone::note;
    QString emptyLabel;
    // What shows when the typed text narrows the loaded candidates to none (holders that narrow): noMatchMore
    // while more pages may still be loaded, noMatch once all are.
    QString noMatch;
    QString noMatchMore;
    QString loadFailed; // the first page failed ("，点击重试" follows)
    QString moreFailed;
    QString loadMore;
    QString noMore;
};

// Whether a loaded candidate stays for the typed text: the text trimmed and lower-cased is empty, or is contained
// in the lower-cased name shown for the candidate, its nickname or its nickname sort key.
[[nodiscard]] bool memberPickerMatches(const ChatGroupMember &member, const QString &shownName, const QString &typed);

// The holder behind the member picker page: it says what the candidates are (a paged store of group members per
// keyword), which are picked and which are locked (shown, never toggled), how many may be picked, and what the
// page closes with on "完成". A holder may first have to load what it picks from (readiness).
class MemberPickerHolder {
public:
    enum class Readiness {
        loading,
        ready,
        failed, // readinessMessage() says why; retry() tries again
        denied, // readinessMessage() says why; nothing to retry
    };

    virtual ~MemberPickerHolder() = default;

    // The holder as a QObject: the page parents it and subscribes through it.
    [[nodiscard]] virtual QObject *holderObject() = 0;
    [[nodiscard]] virtual MemberPickerTexts texts() const = 0;
    [[nodiscard]] virtual Readiness readiness() const = 0;
    [[nodiscard]] virtual QString readinessMessage() const = 0;
    virtual void retry() = 0;

    // The candidates for the keyword in force; null until ready.
    [[nodiscard]] virtual std::shared_ptr<PagedStore> candidateStore() const = 0;
    virtual void search(const QString &keyword) = 0;
    // Whether the typed text also narrows the candidates already loaded, at once on every change, while the
    // holder's search for it waits for its pause (memberPickerMatches says which stay).
    [[nodiscard]] virtual bool narrowsLoaded() const { return false; }
    virtual void toggle(const ChatGroupMember &member) = 0;
    [[nodiscard]] virtual bool isSelected(qint64 userId) const = 0;
    [[nodiscard]] virtual bool isLocked(qint64 userId) const = 0;
    // The line under a candidate.
    [[nodiscard]] virtual QString subtitle(const ChatGroupMember &member) const = 0;
    // The index letter of the section a candidate belongs to, or none for a list without sections. A holder with
    // sections keeps its candidates in section order: a heading with the letter stands above the first
    // candidate of each run.
    [[nodiscard]] virtual QString sectionOf(const ChatGroupMember &) const { return {}; }
    [[nodiscard]] virtual qsizetype selectionCount() const = 0;
    // What "完成" closes the page with (the push's result).
    [[nodiscard]] virtual QVariant confirmResult() const = 0;
    // Whether "完成" takes a press now.
    [[nodiscard]] virtual bool confirmEnabled() const { return true; }
    // Whether "完成" runs the holder's own write (confirm()) instead of closing the page; the holder moves on
    // from the page itself.
    [[nodiscard]] virtual bool confirmActs() const { return false; }
    virtual void confirm() { }
    // A write runs: a spinner stands in for "完成" and the candidates take no taps.
    [[nodiscard]] virtual bool busy() const { return false; }
    // Whether the candidates take taps at all (none where nobody more may be picked).
    [[nodiscard]] virtual bool picksEnabled() const { return true; }
    // Where the back button goes when there is no page to go back to; none stays.
    [[nodiscard]] virtual QString fallbackLocation() const { return {}; }
    // One pick closes the page at once, with chosen(member) as the push's result, and there is no "完成".
    [[nodiscard]] virtual bool singleChoice() const { return false; }
    [[nodiscard]] virtual QVariant chosen(const ChatGroupMember &) const { return {}; }
    // Whether a choice may still be handed back (the session is the one the page was opened in).
    [[nodiscard]] virtual bool isCurrent() const = 0;

    virtual void setToastSink(ToastSink toast) = 0;
    // Calls changed, while context lives, on every change of the state (readiness, selection, texts).
    virtual void onChanged(QObject *context, std::function<void()> changed) = 0;
    // Calls changed, while context lives, when the candidate store is replaced.
    virtual void onCandidatesChanged(QObject *context, std::function<void()> changed) = 0;
};
