/*
 * Runs the client's jobs one after another on a thread of its own and carries out their HTTP
 * requests. A job passes through the session layer, which adds the token and may renew a device
 * session, then through the counting of requests, and finally through the exchange, which turns
 * whatever happens into a Reply. The token and the kind of session are used by the jobs alone and
 * need no lock; the job queue and the counters are shared with other threads and are guarded by
 * the mutex. Closing cuts off the running request and drops the waiting jobs.
 */
#include "services/ServerWorker.h"

#include <algorithm>

#include "engine/AtomicFile.h"
#include "engine/Platform.h"
#include "protocol/Keys.h"
#include "protocol/Routes.h"
#include "services/DeviceIdentity.h"
#include "services/HttpGuards.h"
#include "services/ServerRequests.h"

namespace services {

using namespace protocol;  // the routes, keys and statuses, by their short names
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// A sign-in that did not take: refused or unanswered, or answered with a reply that does not read.
SignIn failedSignIn(const Reply& reply, const std::string& malformed) {
    SignIn result;
    result.error = reply.ok() ? malformed : "sign-in refused: " + reply.error;
    // A successful status with an unreadable body counts as refused, with no delay to wait for.
    result.failure = reply.ok() ? SignInFailure{SignInProblem::Refused, {}} : failureOf(reply);
    return result;
}

}  // namespace

ServerGameServices::Worker::Worker(ServerSettings settings, std::string identityPath, std::string displayName)
    : settings_(std::move(settings)), identityPath_(std::move(identityPath)), displayName_(std::move(displayName)) {
    const std::string url = withoutTrailingSlash(settings_.url);
    const std::string scheme = url.rfind("https://", 0) == 0 ? "https://" : "http://";
    // The min keeps substr from throwing when the URL is shorter than the scheme.
    const std::string rest = url.substr(std::min(url.size(), scheme.size()));
    const auto slash = rest.find('/');
    origin_ = scheme + rest.substr(0, slash);
    base_ = slash == std::string::npos ? std::string() : rest.substr(slash);
    // Started last, so the thread finds the origin and base already set.
    thread_ = std::thread([this] { loop(); });
}

ServerGameServices::Worker::~Worker() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the worker cannot miss it between testing its wait condition and
        // going to sleep. The watch on a running request looks at the same flag, so the join below
        // does not have to sit out the timeout.
        closing_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

void ServerGameServices::Worker::enqueue(std::function<void(Worker&)> job) {
    {
        std::lock_guard lock(mutex_);
        // A job that arrives during closing is dropped without being run.
        if (closing_) return;
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

ServerGameServicesStats ServerGameServices::Worker::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

void ServerGameServices::Worker::countConflict() {
    std::lock_guard lock(mutex_);
    ++stats_.conflicts;
}

Reply ServerGameServices::Worker::request(std::string_view method, const std::string& path, const json* body) {
    return send(method, path, body, std::string());
}

// Sends with the session's token and repeats the request at most once, after a fresh device
// sign-in. A password session is not renewed, because only its token is kept, not the password.
Reply ServerGameServices::Worker::session(std::string_view method, const std::string& path, const json* body) {
    // Answered here without a request, so it does not show up in the counters.
    if (token_.empty()) return Reply{kUnauthorized, json::object(), "not signed in"};
    Reply reply = send(method, path, body, token_);
    if (reply.status == kUnauthorized && deviceSession_) {
        // Cleared first, so that a failed sign-in leaves no dead token behind; the reply then
        // stays 401. In the 403 case below the token is still good and is kept until a new one
        // replaces it.
        token_.clear();
        if (signInDevice().ok) reply = send(method, path, body, token_);
    } else if (reply.status == kForbidden && deviceSession_ && refusalOf(reply.body).reauthenticate) {
        // A change that asks for a recent sign-in: the device's secret signs in afresh.
        if (signInDevice().ok) reply = send(method, path, body, token_);
    }
    if (reply.status == kUnauthorized) {
        token_.clear();
        forgetStoredSession();  // a password session the server dropped: the next start signs in afresh
    }
    return reply;
}

SignIn ServerGameServices::Worker::signInStored() {
    std::string stored;
    try {
        stored = DeviceIdentity::loadOrCreate(identityPath_).sessionToken;
    } catch (const std::exception& e) {
        SignIn result;
        result.error = e.what();
        result.failure.problem = SignInProblem::Refused;
        return result;
    }
    if (stored.empty()) return signInDevice();
    // The stored token is passed directly and becomes the current one only after the server has
    // confirmed it.
    const Reply info = send(kAccount.method, kAccount.path(), nullptr, stored);
    // Only a 401 discards the stored session. With no answer or a server error it stays in the
    // file, so a later try can still reach the same account.
    if (info.status == kUnauthorized) {
        forgetStoredSession();
        return signInDevice();
    }
    const auto account = info.ok() ? accountOf(info.body) : std::nullopt;
    if (!account) return failedSignIn(info, "the account reply is malformed");
    SignIn result;
    token_ = stored;
    // Stored tokens come from password sign-ins, so session must not replace this one by signing
    // in with the device.
    deviceSession_ = false;
    result.ok = true;
    result.accountId = account->accountId;
    result.displayName = account->displayName;
    result.loginName = account->loginName;
    return result;
}

SignIn ServerGameServices::Worker::signInDevice() {
    SignIn result;
    DeviceIdentity identity;
    try {
        identity = DeviceIdentity::loadOrCreate(identityPath_);
    } catch (const std::exception& e) {
        result.error = e.what();
        result.failure.problem = SignInProblem::Refused;
        return result;
    }
    const json body = deviceSignInBody(identity.deviceId, identity.secret, displayName_);
    return adoptSession(request(kSignInDevice.method, kSignInDevice.path(), &body), true);
}

SignIn ServerGameServices::Worker::signInPassword(const std::string& name, const std::string& password) {
    DeviceIdentity identity;
    try {
        identity = DeviceIdentity::loadOrCreate(identityPath_);
    } catch (const std::exception& e) {
        // Signed in without it: only the server's guess limit may then hold this installation back.
        engine::consoleLog(std::string("[game server] the device identity could not be read: ") + e.what());
    }
    const json body = passwordSignInBody(name, password, identity.deviceId, identity.secret);
    const Reply reply = request(kSignInPassword.method, kSignInPassword.path(), &body);
    // The token in use has not been touched yet, so after a wrong password the earlier session
    // carries on.
    if (!reply.ok()) {
        SignIn result;
        result.error = accountMessage(reply);
        return result;
    }
    SignIn result = adoptSession(reply, false);
    if (result.ok) {
        try {
            DeviceIdentity::storeSession(identityPath_, token_);
        } catch (const std::exception& e) {
            // Signed in all the same; only the next start will not find this account.
            engine::consoleLog(std::string("[game server] the session could not be kept: ") + e.what());
        }
    }
    return result;
}

void ServerGameServices::Worker::signOut() {
    // The reply is ignored: the session ends on this side even when the server cannot be reached.
    // The request has to come first, as it needs the token cleared next.
    if (!token_.empty()) send(kSignOut.method, kSignOut.path(), nullptr, token_);
    token_.clear();
    deviceSession_ = false;
    forgetStoredSession();
}

void ServerGameServices::Worker::forgetStoredSession() {
    // Without a path or a file no session was kept, so there is nothing to drop.
    if (identityPath_.empty() || !engine::fileExists(identityPath_)) return;
    try {
        DeviceIdentity::storeSession(identityPath_, "");
    } catch (const std::exception& e) {
        engine::consoleLog(std::string("[game server] the kept session could not be dropped: ") + e.what());
    }
}

// Takes over the session of a successful sign-in. On failure the current token and session kind
// stay as they were.
SignIn ServerGameServices::Worker::adoptSession(const Reply& reply, bool device) {
    const auto session = reply.ok() ? sessionOf(reply.body) : std::nullopt;
    if (!session) return failedSignIn(reply, "the sign-in reply is malformed");
    SignIn result;
    token_ = session->token;
    deviceSession_ = device;
    result.ok = true;
    result.accountId = session->accountId;
    result.displayName = session->displayName;
    // Goes through send and not session, so a 401 here cannot start another sign-in from within
    // this one. The login name is an extra: if the request fails it stays "" and the sign-in still
    // holds.
    const Reply info = send(kAccount.method, kAccount.path(), nullptr, token_);
    if (info.ok()) result.loginName = textOf(info.body, kName, kMaxLoginName).value_or("");
    return result;
}

Reply ServerGameServices::Worker::send(std::string_view method, const std::string& path, const json* body,
                                       const std::string& token) {
    Reply reply = exchange(method, path, body, token);
    // A request cut off by closing says nothing about the server, so the last finding is left
    // alone.
    if (!closing_) reachable_ = reply.status != 0;
    // Locked only after the exchange, so stats and enqueue never wait for the network.
    std::lock_guard lock(mutex_);
    ++stats_.requests;
    if (!reply.ok()) ++stats_.failures;
    return reply;
}

// Made at first use and kept, so later requests can reuse the connection. After a failure exchange
// drops it, and the next call builds a new one with the same settings.
httplib::Client& ServerGameServices::Worker::client() {
    if (!client_) {
        client_ = std::make_unique<httplib::Client>(origin_);
        setClientTimeouts(*client_, settings_.timeout);
        client_->set_keep_alive(true);
        if (!settings_.caFile.empty()) client_->set_ca_cert_path(settings_.caFile.c_str());
        client_->enable_server_certificate_verification(true);
    }
    return *client_;
}

// The status stays 0 until a whole body has been read and parsed, so the failures on the way come
// back as "no answer" with an error text. Exceptions end here too, such as the one dump throws for
// text that is not valid UTF-8.
Reply ServerGameServices::Worker::exchange(std::string_view method, const std::string& path, const json* body,
                                           const std::string& token) {
    Reply reply;
    try {
        httplib::Request request;
        request.method = std::string(method);
        request.path = base_ + path;
        if (!token.empty()) request.headers.emplace(kAuthorization, std::string(kBearer) + token);
        if (body != nullptr) {
            request.body = body->dump();
            request.headers.emplace(kContentType, kJsonType);
        }
        std::string text;
        bool tooLarge = false;
        request.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
            // Checked before appending, so the text never grows past the limit. A body of exactly
            // kMaxReplyBytes passes; one more byte makes the receiver return false, which stops
            // the transfer.
            if (text.size() + length > kMaxReplyBytes) {
                tooLarge = true;
                return false;
            }
            text.append(data, length);
            return true;
        };
        RequestWatch::Cut cut = RequestWatch::Cut::None;
        httplib::Client& http = client();
        // The lambda limits the life of the watch: it is gone before client_ may be reset below,
        // as it refers to that client. The cut is read while the watch still exists, and the
        // broken-pipe hold, declared first, outlasts it.
        const httplib::Result result = [&] {
            const BrokenPipeHeld heldBack;
            const RequestWatch watch(http, Clock::now() + settings_.timeout, &closing_);
            httplib::Result got = http.send(request);
            cut = watch.cut();
            return got;
        }();
        if (cut != RequestWatch::Cut::None) {
            client_.reset();  // a cut-off leaves the connection in no state to reuse
            reply.error = cut == RequestWatch::Cut::Deadline
                              ? "no whole reply within " + std::to_string(settings_.timeout.count()) + " ms"
                              : "cancelled";
            return reply;
        }
        // Tested before the general failure because stopping the receiver also makes the request
        // fail, and this message gives the real reason.
        if (tooLarge) {
            client_.reset();
            reply.error = "the reply is larger than " + std::to_string(kMaxReplyBytes) + " bytes";
            return reply;
        }
        if (!result) {
            client_.reset();
            reply.error = httplib::to_string(result.error());
            return reply;
        }
        std::string problem;
        bool refused = false;
        // An empty body reads as an empty object, so a reply without content keeps its status. A
        // body that is not JSON loses it: a 502 with an HTML page comes back as status 0. The
        // connection is kept in that case, since the reply arrived whole.
        auto parsed = text.empty() ? std::optional<json>(json::object())
                                   : parseUntrustedJson(text, "the reply", kMaxNestingDepth, problem, refused);
        if (!parsed) {
            reply.error = problem;
            return reply;
        }
        reply.status = result->status;
        reply.body = std::move(*parsed);
        reply.retryAfter = retryAfterOf(result->get_header_value(std::string(kRetryAfter)));
        if (!reply.ok()) reply.error = "status " + std::to_string(reply.status) + " " + refusalOf(reply.body).message;
    } catch (const std::exception& e) {
        client_.reset();
        // Starts from a fresh Reply, since an exception may come after the status or body was
        // already filled in.
        reply = Reply{};
        reply.error = e.what();
    }
    return reply;
}

void ServerGameServices::Worker::loop() {
    for (;;) {
        std::function<void(Worker&)> job;
        {
            std::unique_lock lock(mutex_);
            // The condition is tested before sleeping as well, so a job queued before the thread
            // got here is not missed.
            changed_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
            if (closing_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Run with the mutex released, so other threads can queue jobs and read the counters
        // during a slow request.
        job(*this);
    }
}
}  // namespace services
