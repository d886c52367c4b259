// lumen-server: `lumen-server serve --config FILE` serves the game-services API until SIGTERM or
// SIGINT (SIGHUP opens the log file again, for a rotation); `lumen-server migrate --config FILE` brings the database schema up to date.
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>
#include <thread>

#include "server/GameServer.h"
#include "server/support/Log.h"
#include "server/storage/Migrations.h"

namespace {

int migrateCommand(const server::ServerConfig& config) {
    const auto applied = server::migrate(config.postgresConnection);
    for (const std::string& name : applied) std::cout << "applied " << name << "\n";
    std::cout << "schema at version " << server::appliedSchemaVersion(config.postgresConnection) << "\n";
    return 0;
}

int serveCommand(const server::ServerConfig& config) {
    // Signals are taken by one thread with sigwait, so they are blocked in every thread first.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    server::GameServer game(config);
    game.start();
    std::cout << "listening on port " << game.port() << std::endl;  // read by tests and scripts
    std::thread waiter([&] {
        int received = 0;
        // SIGHUP: a rotation renamed the log file; later lines go to a new file at its path.
        while (sigwait(&signals, &received) == 0 && received == SIGHUP) {
            if (server::reopenLogFile())
                server::logInfo("received SIGHUP: the log file opened again");
            else
                server::logError("received SIGHUP: the log file cannot be opened again; writing on to the old one");
        }
        server::logInfo(std::string("received ") + (received == SIGTERM ? "SIGTERM" : "SIGINT") +
                        ": finishing the requests in flight");
        game.stop();
    });
    game.wait();
    // The listener can also end on its own (a failed accept); the waiter then still needs a signal.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"lumen-server: accounts, saved games and leaderboards for Lumen"};
    std::string configPath = "/etc/lumen-server/lumen-server.toml";
    app.add_option("-c,--config", configPath, "the TOML configuration file")->capture_default_str();
    app.require_subcommand(1);
    CLI::App* serve = app.add_subcommand("serve", "serve the API until SIGTERM");
    CLI::App* migrate = app.add_subcommand("migrate", "apply the missing schema migrations");
    serve->fallthrough();
    migrate->fallthrough();
    CLI11_PARSE(app, argc, argv);
    try {
        const server::ServerConfig config = server::ServerConfig::load(configPath);
        if (migrate->parsed()) return migrateCommand(config);
        return serveCommand(config);
    } catch (const std::exception& e) {
        std::cerr << "lumen-server: " << e.what() << "\n";
        return 1;
    }
}
