#pragma once

#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/mine/creator_application_state.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class ProviderContainer;
class QWidget;

// The creator application screen: reads the user's latest application when it opens (and on reload), fills the
// form once from a read, uploads portfolio images and files the application. One upload batch or one submission
// runs at a time, never both; each submission carries a new idempotency key.
class CreatorApplicationViewModel final : public ScreenStateHolder<CreatorApplicationState> {
    Q_OBJECT

public:
    static constexpr const char *kPortfolioPurpose = "creator_portfolio";

    // The container must outlive the holder. The latest application is read at once.
    explicit CreatorApplicationViewModel(ProviderContainer &container);
    ~CreatorApplicationViewModel() override;

    // Reads the latest application again; the form is filled again from that read.
    void reload();
    // Reads the interest catalogue again after it failed.
    void retryCatalog();

    // The selection as the interest sheet answered it.
    void chooseInterests(const QStringList &ids);
    // Cut at the field's limit.
    void setIntro(const QString &text);
    // Asks the picker (above parent) for what is still free of the six images and uploads them in order.
    QCoro::Task<bool> pickPortfolio(QWidget *parent);
    // Always possible, also while an upload runs.
    void removePortfolio(int index);
    QCoro::Task<bool> submit();

protected:
    void showActionError(const QString &message) override;

private:
    QCoro::Task<void> loadLatest(quint64 generation);
    QCoro::Task<void> pickBody(ScreenAction &action, QWidget *parent);
    QCoro::Task<void> submitBody(ScreenAction &action);
    void readProfile();
    void readCatalog();
    void showMessage(const QString &text);
    void setFlags(bool uploading, bool submitting);

    ProviderContainer &m_container;
    SessionIdentity m_session;
    quint64 m_loadGeneration = 0;
};
