/*
 * Takes the server through its life: Listen checks the options and opens the listener, Run starts
 * the threads around a core, and Stop takes them down again. Each network thread runs one
 * io_context, jobs for the core go to a worker pool, and a watcher thread polls the core for other
 * processes' writes. They meet in Impl and in the SharedState that Run builds. Run succeeds at
 * most once, and the destructor calls Stop.
 */
#include "server/Server.h"

#include <pthread.h>

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "server/ListenAddress.h"
#include "server/NetLayer.h"
#include "server/SharedState.h"

namespace Server {

// Members are destroyed in reverse order, so the guards and the listener go before the contexts
// they were made from. Keep `contexts` above them.
struct Server::Impl {
    ServerOptions options;
    // One per network thread, so the threads share no queue; the first also accepts.
    std::vector<std::unique_ptr<net::io_context>> contexts;
    // A work guard keeps its context's run() from returning while there is nothing to do; Stop
    // lets go of them.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
    std::unique_ptr<ssl::context> tls;
    std::shared_ptr<Listener> listener;
    std::unique_ptr<net::thread_pool> workers;
    std::shared_ptr<SharedState> state;
    std::vector<std::thread> threads;
    std::string baseUrl;
    // Neither this nor `stopped` is ever set back to false. Together they let Run refuse a second
    // start and Stop skip a teardown that is done or not needed.
    bool running = false;
    bool stopped = false;
    // Looks for writes other processes made to the database file (an operator's
    // `mealvillaged --db FILE review reply`), so that streams tell of them too.
    std::thread watcher;
    // Guards `watching`, which the watcher checks each time it wakes.
    std::mutex watchMutex;
    std::condition_variable watchWake;
    bool watching = false;
};

namespace {

Core::Status LoadTls(ssl::context& context, const ServerOptions& options) {
    boost::system::error_code error;
    // Turns off everything up to TLS 1.1, which leaves TLS 1.2 and newer.
    context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                            ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use,
                        error);
    context.use_certificate_chain_file(options.tlsCertFile, error);
    if (error) {
        return Core::Status::Fail("cannot use the TLS certificate " + options.tlsCertFile + ": " + error.message());
    }
    // The key comes after the certificate, so OpenSSL can also refuse a key that does not belong
    // to it.
    context.use_private_key_file(options.tlsKeyFile, ssl::context::pem, error);
    if (error) { return Core::Status::Fail("cannot use the TLS key " + options.tlsKeyFile + ": " + error.message()); }
    return Core::Status::Success();
}

// An IPv6 address needs brackets in a URL, or its colons would run into the port: "::1" becomes
// "[::1]".
std::string UrlHost(const std::string& host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

}  // namespace

Server::Server(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

Server::~Server() { Stop(); }

Core::Result<std::unique_ptr<Server>> Server::Listen(ServerOptions options) {
    using R = Core::Result<std::unique_ptr<Server>>;
    // Either file alone counts as asking for TLS, so a forgotten second option is an error instead
    // of a silent fall back to plain HTTP.
    const bool tls = !options.tlsCertFile.empty() || !options.tlsKeyFile.empty();
    if (tls && (options.tlsCertFile.empty() || options.tlsKeyFile.empty())) {
        return R::Fail("TLS needs both --tls-cert and --tls-key");
    }
    if (Core::Status policy = CheckTransportPolicy(ListenAddress{options.host, options.port}, tls, options.insecure);
        !policy.Ok()) {
        return R::Fail(policy.error);
    }
    boost::system::error_code error;
    // make_address parses addresses and looks up no names, so "localhost" is translated by hand
    // and any other name is refused.
    const net::ip::address address =
        net::ip::make_address(options.host == "localhost" ? std::string("127.0.0.1") : options.host, error);
    if (error) return R::Fail("the host must be an IP address or localhost: " + options.host);

    auto impl = std::make_unique<Impl>();
    impl->options = options;
    // At least one context is made even when ioThreads is zero or negative. The hint of 1 tells
    // Asio that a single thread will run each.
    for (int i = 0; i < std::max(1, options.ioThreads); ++i) {
        impl->contexts.push_back(std::make_unique<net::io_context>(1));
        impl->keepRunning.push_back(net::make_work_guard(*impl->contexts.back()));
    }
    if (tls) {
        impl->tls = std::make_unique<ssl::context>(ssl::context::tls_server);
        if (Core::Status loaded = LoadTls(*impl->tls, options); !loaded.Ok()) return R::Fail(loaded.error);
    }
    // The TLS pointer is null for plain HTTP.
    impl->listener = std::make_shared<Listener>(*impl->contexts.front(), impl->tls.get());
    if (Core::Status opened = impl->listener->Open(tcp::endpoint(address, options.port)); !opened.Ok()) {
        return R::Fail(opened.error);
    }
    if (!options.publicUrl.empty()) {
        impl->baseUrl = options.publicUrl;
        while (impl->baseUrl.ends_with('/')) impl->baseUrl.pop_back();
    } else {
        impl->baseUrl = std::string(tls ? "https://" : "http://") + UrlHost(options.host) + ":" +
                        std::to_string(impl->listener->Port());
    }
    return R::Of(std::unique_ptr<Server>(new Server(std::move(impl))));
}

uint16_t Server::Port() const { return impl->listener->Port(); }

std::string Server::BaseUrl() const { return impl->baseUrl; }

std::string Server::DownloadAddressBase() const { return impl->baseUrl + "/v0/b/" + impl->options.bucket + "/o"; }

Core::Status Server::Run(Core::BackendCore& core) {
    if (impl->running || impl->stopped) return Core::Status::Fail("the server runs once");
    impl->running = true;
    impl->workers =
        std::make_unique<net::thread_pool>(static_cast<std::size_t>(std::max(1, impl->options.workerThreads)));
    net::thread_pool* pool = impl->workers.get();
    // Jobs report their own faults; what escapes one anyway is logged, never let into the pool.
    const std::function<void(const std::string&)> log = impl->options.log;
    const auto say = [log](const std::string& line) {
        if (log)
            log(line);
        else
            std::cerr << "mealvillaged: " << line << "\n";
    };
    // The state knows the pool only through this function, which queues the job and returns
    // without waiting for it.
    impl->state =
        std::make_shared<SharedState>(core, impl->options, impl->baseUrl, [pool, say](std::function<void()> job) {
            net::post(*pool, [job = std::move(job), say] {
                try {
                    job();
                } catch (const std::exception& fault) {
                    say(std::string("internal error in a worker's job: ") + fault.what());
                } catch (...) { say("internal error in a worker's job"); }
            });
        });
    // A sign-out through another server over the same database ends this one's streams too.
    core.OnAccountsChangedElsewhere([weak = std::weak_ptr<SharedState>(impl->state)] {
        // The core outlives the server and may call this late, so only a weak pointer is held:
        // once the state is gone, the call does nothing.
        if (const std::shared_ptr<SharedState> state = weak.lock()) {
            state->Broadcast([](Session& session) { session.CheckAuth(); });
        }
    });
    std::vector<net::io_context*> contexts;
    for (const auto& context : impl->contexts) contexts.push_back(context.get());
    // Handlers started here wait until a thread below calls run() on their context.
    impl->listener->Run(impl->state, contexts);
    for (net::io_context* context : contexts) {
        impl->threads.emplace_back([ioc = context, say] {
            pthread_setname_np(pthread_self(), "mv-io");
            // After an exception, run() may be called again without a restart. A normal return
            // means the context was stopped or ran out of work, and the thread ends.
            for (;;) {
                try {
                    ioc->run();
                    return;
                } catch (const std::exception& fault) {
                    // A handler broke the rule: said, and the others are served on.
                    say(std::string("internal error on a network thread: ") + fault.what());
                } catch (...) { say("internal error on a network thread"); }
            }
        });
    }
    impl->watching = true;
    impl->watcher = std::thread([impl = impl.get(), &core, say] {
        pthread_setname_np(pthread_self(), "mv-watch");
        std::unique_lock lock(impl->watchMutex);
        bool failing = false;
        // wait_for gives false when 500 ms pass with `watching` still true, which means another
        // look; it gives true as soon as Stop clears the flag, which ends the loop.
        while (!impl->watchWake.wait_for(lock, std::chrono::milliseconds(500), [impl] { return !impl->watching; })) {
            // The lock is not held during the look at the database, so Stop can clear the flag
            // without waiting for it.
            lock.unlock();
            const Core::Status looked = core.NoticeOtherWriters();
            // Said when it starts failing and when it works again, not every half second.
            if (!looked.Ok() && !failing) say("other processes' writes cannot be told: " + looked.error);
            if (looked.Ok() && failing) say("other processes' writes are told again");
            failing = !looked.Ok();
            lock.lock();
        }
    });
    impl->state->Log("serving on " + impl->baseUrl);
    return Core::Status::Success();
}

void Server::Stop() {
    if (impl->stopped) return;
    // Set before the test of `running`, so a Stop without a Run also bars a later Run.
    impl->stopped = true;
    if (!impl->running) return;
    SharedState& state = *impl->state;
    state.stopping = true;
    {
        std::lock_guard lock(impl->watchMutex);
        // Changed under the mutex so the watcher cannot miss the wake-up between testing the flag
        // and going to sleep.
        impl->watching = false;
    }
    impl->watchWake.notify_all();
    if (impl->watcher.joinable()) impl->watcher.join();
    // The listener closes before the broadcast, which reaches only the sessions that have joined
    // by then.
    impl->listener->Close();
    state.Broadcast([](Session& session) { session.Shutdown(); });
    // Requests in flight finish; streams send the end of their body.
    for (int waited = 0; waited < 50 && state.Connections() > 0; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Writes still waiting are answered; what an answer asks of a worker runs before the workers end.
    state.writes.Stop();
    // Waits for the jobs already posted. The network threads are still running, so what these jobs
    // hand to them can be handled.
    impl->workers->join();
    impl->keepRunning.clear();
    // Without the guards run() could return by itself, but only once no work is left; stop() ends
    // it even with operations pending, so the joins below do not hang on an open connection.
    for (const auto& context : impl->contexts) context->stop();
    for (std::thread& thread : impl->threads) thread.join();
    impl->threads.clear();
    state.Log("stopped");
}

}  // namespace Server
