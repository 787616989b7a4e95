// velmora-local-service [--port N] [--https] [--cert-out FILE] [--delay MS] [--signed-in]
//
// Serves the sample business on 127.0.0.1 until SIGINT or SIGTERM, so that
// the app can be run against it; --delay holds every answer back MS
// milliseconds (a slow service); --signed-in signs every device token it
// issues in as the owner (the benchmarks start the app afresh each run).

#include "local_service.h"
#include "sample_business.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int usage(const char *message)
{
    std::cerr << "velmora-local-service: " << message << "\n"
              << "usage: velmora-local-service [--port N] [--https] [--cert-out FILE] [--delay MS] [--signed-in]\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    int port = 0;
    long delayMs = 0;
    bool https = false;
    bool signedIn = false;
    std::string certOut;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--https") {
            https = true;
        } else if (arg == "--signed-in") {
            signedIn = true;
        } else if ((arg == "--port" || arg == "--cert-out" || arg == "--delay") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--cert-out") {
                certOut = value;
                continue;
            }
            char *end = nullptr;
            if (arg == "--delay") {
                delayMs = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || delayMs < 0 || delayMs > 600000)
                    return usage("--delay takes milliseconds from 0 to 600000");
                continue;
            }
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < 0 || n > 65535)
                return usage("--port takes a number from 0 to 65535");
            port = int(n);
        } else {
            return usage(("unknown argument " + arg).c_str());
        }
    }
    if (!certOut.empty() && !https)
        return usage("--cert-out needs --https");

    // Wait for the stop signals on this thread only: block them before the
    // service starts its threads, which inherit the mask.
    // A shell starts background jobs with SIGINT ignored; an ignored signal
    // would never reach sigwait.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    using velmora::local::LocalService;
    LocalService service(https ? LocalService::Scheme::Https : LocalService::Scheme::Http);
    velmora::local::Delay delay;
    if (delayMs > 0)
        delay = [delayMs](const velmora::local::Request &) { return std::chrono::milliseconds(delayMs); };
    service.setFallback(
        velmora::local::sampleBusiness(std::chrono::seconds(40), std::chrono::seconds(6), std::move(delay), signedIn));

    if (!certOut.empty()) {
        std::ofstream out(certOut, std::ios::binary | std::ios::trunc);
        out << service.certificatePem();
        out.close();
        if (!out) {
            std::cerr << "velmora-local-service: cannot write " << certOut << "\n";
            return 1;
        }
    }

    if (!service.start(port)) {
        std::cerr << "velmora-local-service: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::cout << "Velmora local service on " << service.baseUrl() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    service.stop();
    return 0;
}
