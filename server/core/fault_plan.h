#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Failures the local platform produces on demand, for trying the client against a platform that goes wrong in a
// chosen way at a chosen moment. Whoever runs the server writes a file named "faults" into its data folder, one
// rule a line ("point" or "point=value"; a line starting with "#" is a comment); the server takes the file at its
// next request, arms each rule once and removes the file, so a later file arms further rules. The endpoint
// families ask `take(point)` where they can fail, and each armed rule of that point fails one call, in the order
// the rules came. Points:
// - "http:METHOD /api/v1/route/:pattern=STATUS": the next request of that route answers the HTTP status with the
//   error envelope (code STATUS * 100) without running the route;
// - "http:METHOD /api/v1/route/:pattern=lose": the next request of that route is carried out, but its answer is
//   lost: the connection closes instead, as when it breaks on the way back (Qt's network layer then sends the
//   request once more on a new connection);
// - "http:METHOD /api/v1/route/:pattern=hold": the next request of that route is carried out, but its answer never
//   leaves: the connection stays open with nothing on it, as when the client goes before the answer reaches it;
// - "chat-groups.creation.not-recoverable": the next group creation answer carries no creation grant (its code
//   cannot be delivered again), so the creator has to recover the authorization;
// - "chat-groups.client-creation.refuse": the chat service refuses the next creation of a reserved group;
// - "chat-groups.management-change=pending:N" and "=needs_attention": the next management change stays pending
//   for N reads of it before it is carried out, or needs a retry before it is carried out.
class FaultPlan final {
public:
    // The rule file to take ("<data>/faults"); empty for a plan that only arm() fills.
    explicit FaultPlan(QString file = {});

    void arm(const QString &point, const QString &value = {});
    // The value of the first armed rule of the point, which is used up; nullopt when none is armed.
    [[nodiscard]] std::optional<QString> take(const QString &point);

private:
    void takeFile();

    QString m_file;
    QHash<QString, QList<QString>> m_armed;
};
