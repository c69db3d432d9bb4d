#pragma once

#include "components/common/nuvo_screen_frame.h"

#include <QPointer>
#include <QString>

// The frame of a page that shows one record of a report or a moderation case (a report's result, a content
// disposition): the secondary app bar with its title and its back button, and the body that shows the spinner, the
// error line with "重试", or the record. A reload keeps the record on screen until its answer.
class ModerationRecordScaffold : public NuvoScreenFrame {
    Q_OBJECT

public:
    // errorName is the object name of the error line, by which tests find it.
    ModerationRecordScaffold(const QString &title, const QString &errorName, QWidget *parent = nullptr);
    ~ModerationRecordScaffold() override;

    [[nodiscard]] AsyncBody *recordBody() const { return m_body; }
    // The record's view shown last, while it exists.
    [[nodiscard]] QWidget *shownRecord() const { return m_record; }

Q_SIGNALS:
    void retryRequested();

protected:
    // The spinner, unless keepRecord holds and a record is on screen, which then stays.
    void showLoading(bool keepRecord);
    void showError(const QString &text);
    // The record's view, in place of (and deleting) the one before unless it is the same.
    void showRecord(QWidget *view);

private:
    AsyncBody *m_body = nullptr;
    QPointer<QWidget> m_record;
};
