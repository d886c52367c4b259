#pragma once
// The worker of the server back end: every request, on one thread, in the order the game asked,
// each within the one deadline. It holds the session token; the main thread never touches it.
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "services/ServerGameServices.h"
#include "services/ServerReplies.h"

namespace services {

class ServerGameServices::Worker {
public:
    Worker(ServerSettings settings, std::string identityPath, std::string displayName);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void enqueue(std::function<void(Worker&)> job);

    ServerGameServicesStats stats() const;
    void countConflict();

    // ---- Worker thread only

    // A request without the session.
    Reply request(std::string_view method, const std::string& path, const nlohmann::json* body);

    // A request of the signed-in account. A device session the server no longer knows (expired),
    // or one too old for a change that asks for a recent sign-in, is renewed once, silently; a
    // session of a password sign-in is not (the player signs in again).
    Reply session(std::string_view method, const std::string& path, const nlohmann::json* body = nullptr);

    // The start-up sign-in: the password session kept from an earlier run while the server still
    // knows it, else the device's own account. A server that does not answer keeps the stored session.
    SignIn signInStored();
    SignIn signInDevice();
    SignIn signInPassword(const std::string& name, const std::string& password);
    void signOut();

    bool signedIn() const { return !token_.empty(); }
    // Whether the last request was answered at all.
    bool reachable() const { return reachable_; }

private:
    void forgetStoredSession();
    SignIn adoptSession(const Reply& reply, bool device);
    Reply send(std::string_view method, const std::string& path, const nlohmann::json* body, const std::string& token);
    httplib::Client& client();
    Reply exchange(std::string_view method, const std::string& path, const nlohmann::json* body,
                   const std::string& token);
    void loop();

    const ServerSettings settings_;
    const std::string identityPath_;
    const std::string displayName_;
    std::string origin_;  // scheme://host[:port]
    std::string base_;    // the path the API lives under, "" at the root
    std::unique_ptr<httplib::Client> client_;
    std::string token_;
    bool deviceSession_ = false;
    bool reachable_ = true;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void(Worker&)>> jobs_;
    std::atomic<bool> closing_{false};
    ServerGameServicesStats stats_;
    std::thread thread_;
};

}  // namespace services
