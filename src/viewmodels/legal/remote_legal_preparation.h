#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

class LegalRuntime;
class RemoteLegalRepository;
class RemoteLegalState;

// What the remote legal host stands on before the application shows: a remote legal state over a repository of
// its own, the shipped release of the legal runtime and its preferences store, restored from the cache and
// checked once against the server. Each prepare() starts over with a new repository; the last one closes with
// close() or when the preparation goes.
class RemoteLegalPreparation final {
public:
    explicit RemoteLegalPreparation(std::shared_ptr<LegalRuntime> legal);
    ~RemoteLegalPreparation();
    RemoteLegalPreparation(const RemoteLegalPreparation &) = delete;
    RemoteLegalPreparation &operator=(const RemoteLegalPreparation &) = delete;

    // A restored and checked state; a legal state error when the runtime has no release or no preferences.
    QCoro::Task<std::shared_ptr<RemoteLegalState>> prepare();
    void close();

private:
    std::shared_ptr<LegalRuntime> m_legal;
    std::shared_ptr<RemoteLegalRepository> m_repository;
};
