// The end-of-run state hash: a fixed walk over the game layer's tree and the round's fields.
#include "desktop/state_hash.h"

#include <cstring>
#include <string>

#include "desktop/object_types.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"

namespace runner {
namespace {

// Each byte is mixed in by an exclusive or and then a multiplication that wraps at 64 bits, so the
// result depends on the order of the bytes as well as their values. Reordering, adding or removing
// an add() call changes the hashes, and numbers from before and after such an edit cannot be
// compared.
class Hasher {
public:
    void bytes(const void* data, size_t size) {
        auto p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            hash_ ^= p[i];
            hash_ *= 1099511628211ull;
        }
    }
    void add(int value) { bytes(&value, sizeof value); }
    void add(bool value) { add(value ? 1 : 0); }
    void add(float value) {
        // Copying the bits makes the comparison exact: 0.0 and -0.0 hash differently although they
        // compare equal.
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        bytes(&bits, sizeof bits);
    }
    void add(const std::string& text) {
        // The length goes first so that neighbouring strings cannot run together: "ab" then "c"
        // differs from "a" then "bc".
        add(static_cast<int>(text.size()));
        bytes(text.data(), text.size());
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 1469598103934665603ull;
};

void addNode(Hasher& h, const engine::Node* node) {
    // The std::string matters for overload choice, as a plain character pointer would convert to
    // bool and pick add(bool).
    h.add(std::string(objectTypeName(node)));  // the shaft's own classes by name, not just "Node"
    h.add(node->getName());
    h.add(node->getTag());
    h.add(node->getPosition().x);
    h.add(node->getPosition().y);
    h.add(node->getRotation());
    h.add(node->getScaleX());
    h.add(node->getScaleY());
    h.add(node->isVisible());
    h.add(node->getLocalZOrder());
    // The child count records the shape of the tree: a child holding a grandchild hashes
    // differently from two siblings with the same fields.
    h.add(static_cast<int>(node->getChildren().size()));
    for (const engine::Node* child : node->getChildren()) addNode(h, child);
}

}  // namespace

uint64_t stateHash(engine::Director* director) {
    engine::Scene* scene = director->getRunningScene();
    auto* game = scene ? dynamic_cast<HelloWorld*>(scene->getChildByName("Hello")) : nullptr;
    // Without the game layer nothing is hashed, so two runs that both end on another scene report
    // the same 0.
    if (!game) return 0;
    Hasher h;
    addNode(h, game);
    for (float f : {game->speedX, game->speedY, game->gravity, game->cameraLine, game->cameraLimit}) h.add(f);
    for (int i : {game->climbHeight, game->score, game->roundCoins, game->leftNextY, game->rightNextY,
                  game->middleNextY, game->coinsBeforeItem})
        h.add(i);
    for (bool b : {game->isOver, game->isStarted, game->isReady, game->waitFirstTap, game->isLaunched}) h.add(b);
    ConfigureReader* settings = ConfigureReader::getInstance();
    h.add(settings->gameMode);
    for (bool b : {settings->propAOn, settings->propBOn, settings->propCOn, settings->soundOn}) h.add(b);
    h.add(settings->failNum);
    for (int best : settings->bestCoin) h.add(best);
    h.add(settings->getTotalCoin());
    return h.value();
}

}  // namespace runner
