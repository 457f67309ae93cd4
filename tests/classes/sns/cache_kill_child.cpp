// Child of the cache's crash test: saves the leaderboard cache over and over with an increasing
// guest id (and a name of changing length), printing each id once its save has returned, until the
// parent kills it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "sns/CUser.h"
#include "sns/UserCache.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cache_kill_child CACHE_FILE\n");
        return 2;
    }
    engine::setLogToStderr(false);
    CUser* mine = CUser::create();
    CUser* cached = CUser::create();
    mine->retain();
    cached->retain();
    int guest = 0;
    usercache::load(argv[1], *mine, *cached, guest);
    std::mt19937 random(static_cast<unsigned>(getpid()));
    for (;;) {
        ++guest;
        mine->name = std::string(random() % 3000, 'n');
        mine->uid = guest;
        if (!usercache::save(argv[1], *mine, *cached, guest)) return 3;
        std::string line = std::to_string(guest) + "\n";
        if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 5;
        engine::AutoreleasePool::getInstance().clear();
    }
}
