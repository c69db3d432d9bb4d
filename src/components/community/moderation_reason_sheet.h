#pragma once

#include "components/common/nuvo_bottom_sheet.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// One reason a community manager may give for a moderation action.
struct ModerationReasonOption final {
    QString code;
    QString label;
};

// The ten reasons, in the order the sheet lists them.
[[nodiscard]] const QList<ModerationReasonOption> &moderationReasons();
// The label of a code of that table; none for any other code, the empty one included.
[[nodiscard]] std::optional<QString> moderationReasonLabel(const QString &code);

// What the sheet asks. Without a title or description the texts follow hide: a temporary hide handed to the
// platform, or a referral that leaves the content as it is.
struct ModerationReasonSheetOptions final {
    bool hide = true;
    std::optional<QString> title;
    std::optional<QString> description;
    QString confirmLabel = QStringLiteral("确认提交");
};

// The confirmed reason: its code and the trimmed note, none when the note was blank.
struct ModerationReasonChoice final {
    QString code;
    std::optional<QString> note;

    friend bool operator==(const ModerationReasonChoice &, const ModerationReasonChoice &) = default;
};

// The bottom sheet that asks a manager for the reason of a moderation action and an optional note (required
// for "other"). It never calls the server: the caller acts on what it returns.
class CommunityModerationReasonSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    static constexpr int kNoteLimit = 500; // in user-perceived characters

    CommunityModerationReasonSheet(QWidget *anchor, const ModerationReasonSheetOptions &options);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *descriptionLabel() const { return m_description; }
    [[nodiscard]] QList<QRadioButton *> reasonButtons() const { return m_reasonButtons; }
    [[nodiscard]] QLabel *noteLabel() const { return m_noteLabel; }
    [[nodiscard]] QPlainTextEdit *noteField() const { return m_note; }
    [[nodiscard]] QLabel *noteCounter() const { return m_counter; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] const std::optional<QString> &selectedCode() const { return m_selected; }
    // Set once the user confirmed.
    [[nodiscard]] const std::optional<ModerationReasonChoice> &choice() const { return m_choice; }

private:
    void select(const QString &code);
    void onNoteEdited();
    void refresh();
    void confirm();

    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QList<QRadioButton *> m_reasonButtons;
    QLabel *m_noteLabel = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_confirm = nullptr;
    std::optional<QString> m_selected;
    std::optional<ModerationReasonChoice> m_choice;
};

// Opens the reason sheet over context's window and resolves with the confirmed reason, or none when the sheet
// was dismissed (back, a tap outside).
[[nodiscard]] QCoro::Task<std::optional<ModerationReasonChoice>> showCommunityModerationReason(
    QWidget *context, ModerationReasonSheetOptions options = {});
