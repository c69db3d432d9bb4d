#pragma once

#include "api/media/post_media_repository.h"
#include "async/completer.h"

#include <QList>

#include <exception>
#include <functional>

namespace testsupport {

// Records every read and keeps it open until the test answers it.
class FakePostMediaRepository final : public PostMediaRepository {
public:
    struct Call {
        QList<qint64> postIds;
        Completer<QList<PostMediaSet>> answer;
    };
    struct DetailCall {
        qint64 postId = 0;
        Completer<PostMediaSet> answer;
    };

    QCoro::Task<QList<PostMediaSet>> fetch(QList<qint64> postIds) override
    {
        calls.append(Call { postIds, {} });
        if (onFetch) {
            try {
                calls.back().answer.complete(onFetch(postIds));
            } catch (...) {
                calls.back().answer.fail(std::current_exception());
            }
        }
        auto waiting = calls.back().answer.future();
        co_return co_await std::move(waiting);
    }

    QCoro::Task<PostMediaSet> fetchDetail(qint64 postId) override
    {
        detailCalls.append(DetailCall { postId, {} });
        if (onFetchDetail) {
            try {
                detailCalls.back().answer.complete(onFetchDetail(postId));
            } catch (...) {
                detailCalls.back().answer.fail(std::current_exception());
            }
        }
        auto waiting = detailCalls.back().answer.future();
        co_return co_await std::move(waiting);
    }

    // An available, complete set of one image per post, named after the post.
    static PostMediaSet setFor(qint64 postId, int images = 1)
    {
        PostMediaSet set;
        set.postId = postId;
        set.available = true;
        set.complete = true;
        set.imageTotal = images;
        for (int i = 0; i < images; ++i) {
            const QString id = QStringLiteral("a%1-%2").arg(postId).arg(i);
            set.images.append({ id, QStringLiteral("https://cdn.example/t/%1.png").arg(id),
                QStringLiteral("https://cdn.example/p/%1.png").arg(id),
                QStringLiteral("https://cdn.example/d/%1.png").arg(id) });
        }
        return set;
    }

    // Answers the call with a set for each post it asked for.
    void answerAll(qsizetype index)
    {
        QList<PostMediaSet> sets;
        for (const qint64 id : calls.at(index).postIds)
            sets.append(setFor(id));
        calls[index].answer.complete(sets);
    }

    // When set, reads answer at once with what these give (or throw).
    std::function<QList<PostMediaSet>(const QList<qint64> &)> onFetch;
    std::function<PostMediaSet(qint64)> onFetchDetail;
    QList<Call> calls;
    QList<DetailCall> detailCalls;
};

} // namespace testsupport
