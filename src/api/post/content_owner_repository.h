#pragma once

#include <QtGlobal>

#include <qcoro/qcorotask.h>

// What an author may delete of their own content.
enum class OwnedContentType { post, comment };

// Lets the author of a post or a comment delete it. No retries: every failure is the network client's ApiException.
class ContentOwnerRepository {
public:
    virtual ~ContentOwnerRepository() = default;

    // DELETE to the version 2 address of /me/content/{"post"|"comment"}/{id}; the answer's data is ignored.
    [[nodiscard]] virtual QCoro::Task<void> deleteContent(OwnedContentType type, qint64 id) = 0;

protected:
    ContentOwnerRepository() = default;
};
