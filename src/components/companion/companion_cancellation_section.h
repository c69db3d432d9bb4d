#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class CompanionAsyncView;
class CompanionCancellationState;
class CompanionPanel;
class NuvoLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
struct CompanionBooking;

// The block of a direct demand's page in which its buyer asks the staff member to end the service early and the
// staff member accepts or rejects: the requests with their states (and an accepted one's settlement), the buyer's
// form, the staff member's buttons. Named "cancellations-" and the booking id; empty for any other booking or
// viewer. The host hands in each new read of the booking with setBooking.
class CompanionCancellationSection final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionCancellationSection(std::unique_ptr<CompanionCancellationState> state, QWidget *parent = nullptr);
    ~CompanionCancellationSection() override;

    void setBooking(const CompanionBooking &booking);
    // Draws the block again, its room in the host's column included (the host calls it when it places the kept
    // block in a new body).
    void render();
    [[nodiscard]] CompanionCancellationState *state() const { return m_state.get(); }
    [[nodiscard]] QPlainTextEdit *reasonField() const { return m_reason; }
    [[nodiscard]] QPushButton *requestButton() const { return m_request; }

    static inline const QString kAcceptTitle = QStringLiteral("同意提前结束服务？");
    static inline const QString kRejectTitle = QStringLiteral("拒绝本次取消申请？");

private:
    void rebuildList();
    void request();
    void decide(const QString &requestId, const QString &decision);

    std::unique_ptr<CompanionCancellationState> m_state;
    CompanionAsyncView *m_async = nullptr;
    CompanionPanel *m_panel = nullptr;
    QWidget *m_title = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QWidget *m_foreign = nullptr;
    QWidget *m_form = nullptr;
    QPlainTextEdit *m_reason = nullptr;
    NuvoLabel *m_counter = nullptr;
    NuvoLabel *m_reasonError = nullptr;
    QPushButton *m_request = nullptr;
    // What the list shows now, so an equal state builds nothing again.
    QString m_listKey;
};
