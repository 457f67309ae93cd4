// Child of the store's crash test: continues the stored counter, flushing after every step and
// printing each value once it is flushed, until the parent kills it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/base/log.h"
#include "engine/store/user_default.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_kill_child STORE_FILE\n");
        return 2;
    }
    // Any store complaint (a damaged file found on open, a failed flush) fails the parent's test.
    engine::addLogSink([](const std::string& line) {
        if (line.rfind("STORE:", 0) == 0) _exit(3);
    });
    engine::UserDefault::setStorePath(argv[1]);
    auto* store = engine::UserDefault::getInstance();
    if (!store->isPersistent()) return 4;

    std::mt19937 random(static_cast<unsigned>(getpid()));
    long counter = std::atol(store->getStringForKey("counter", "0").c_str());
    for (;;) {
        ++counter;
        std::string value = std::to_string(counter);
        store->setStringForKey("counter", value);
        // Transactions of varying size, touching other pages than the counter's.
        store->setStringForKey("padding", std::string(random() % 6000, 'p'));
        store->setStringForKey(("key" + std::to_string(random() % 64)).c_str(), value);
        store->flush();
        std::string line = value + "\n";
        if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 5;
    }
}
