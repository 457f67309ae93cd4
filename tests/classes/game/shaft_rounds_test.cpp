// Seeded rounds of the three modes, played by a simple autopilot from the start to the death and
// checked from their scene dumps alone. For their first half minute the bubble's flag is held on, so
// the bird climbs through the shaft, crashing through what it touches; then it meets its end.
// Checked: the walls' lanes, the middle's coin runs and items and where they stand, the lanes filled
// ahead of the view, the mirrored left wall, the removal rules, and what each kind does when the
// round ends; and that a seed and its taps make one shaft only.
#include <rapidjson/document.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "desktop/scene_dump.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "game/GameRandom.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"
#include "support/game_harness.h"

using namespace engine;

namespace {

struct Object {
    std::string type;
    float x, y, sx;
    bool whole;  // still has its picture "block" (a collected flower is bursting)
};

// The three spawn containers are the layer's unnamed plain nodes, in the order the layer adds them.
struct Shaft {
    std::vector<Object> left, right, middle;
};

Shaft readShaft(const std::string& dump) {
    rapidjson::Document doc;
    doc.Parse(dump.c_str());
    Shaft shaft;
    if (doc.HasParseError()) {
        ADD_FAILURE() << "the dump is not JSON";
        return shaft;
    }
    const rapidjson::Value* hello = nullptr;
    for (const auto& child : doc["children"].GetArray()) {
        if (std::string(child["name"].GetString()) == "Hello") hello = &child;
    }
    if (!hello) {
        ADD_FAILURE() << "no game layer in the dump";
        return shaft;
    }
    std::vector<std::vector<Object>*> lanes{&shaft.left, &shaft.right, &shaft.middle};
    size_t lane = 0;
    for (const auto& child : (*hello)["children"].GetArray()) {
        if (lane == lanes.size()) break;
        if (std::string(child["type"].GetString()) != "Node" || child["name"].GetStringLength() != 0) continue;
        for (const auto& o : child["children"].GetArray()) {
            bool whole = false;
            for (const auto& part : o["children"].GetArray()) whole |= std::string(part["name"].GetString()) == "block";
            lanes[lane]->push_back(
                {o["type"].GetString(), o["x"].GetFloat(), o["y"].GetFloat(), o["sx"].GetFloat(), whole});
        }
        ++lane;
    }
    EXPECT_EQ(lane, lanes.size()) << "three spawn containers";
    return shaft;
}

bool gapFits(int mode, float below, float gap) {
    struct Band {
        float above;
        int base, span, wideBase;
    };
    const Band bands[] = {{15000, 150, 80, 200}, {8000, 200, 100, 250}, {2500, 230, 120, 330}, {-1e9f, 300, 200, 400}};
    for (const Band& band : bands) {
        if (below > band.above) {
            int base = mode == 3 ? band.wideBase : band.base;
            return gap >= base && gap < base + band.span;
        }
    }
    return false;
}

class ShaftRoundsTest : public harness::GameHarness {
protected:
    ConfigureReader* config = ConfigureReader::getInstance();
    HelloWorld* game = nullptr;

    void startRound(int mode, uint64_t seed) {
        GameRandom::setSeedOverride(seed);
        config->gameMode = mode;
        game = openReadyGameScene();
        GameRandom::setSeedOverride(std::nullopt);
        if (mode == 1) {
            tapCentre();
        } else {
            step(60);
            Node* page = game->overlay->getChildByName("mode4")->getChildByName("mode4");
            game->onClick(page->getChildByTag(mode == 2 ? 15 : 12));
            tapCentre();
        }
        step();
        ASSERT_TRUE(game->isStarted);
    }
    // Taps whenever the bird falls in the lower 60 % of the screen: it climbs as fast as taps allow.
    void autopilotStep() {
        float screenY = game->bird->getPositionY() + game->getPositionY();
        Director* director = Director::getInstance();
        if (screenY < director->getVisibleOrigin().y + director->getVisibleSize().height * 0.6f && game->speedY < 0) {
            tapCentre();
        }
        step();
    }

    // Spacing is checked above `untouchedFrom`, where the bird has not been to crash through pieces.
    void checkWalls(int mode, const std::vector<Object>& blocks, bool left, float untouchedFrom) {
        Director* director = Director::getInstance();
        float wallX = director->getVisibleOrigin().x + (left ? 0 : director->getVisibleSize().width);
        std::vector<float> ys;
        for (const Object& block : blocks) {
            EXPECT_EQ(block.type, "BlockF");
            EXPECT_FLOAT_EQ(block.sx, left ? -1 : 1);
            float out = left ? block.x - wallX : wallX - block.x;
            EXPECT_TRUE(out > -0.01f && out < 80.01f) << "a wall piece rests at its wall or 80 out, not at " << out;
            if (block.y > untouchedFrom) ys.push_back(block.y);
        }
        std::sort(ys.begin(), ys.end());
        int groupSize = 1;
        for (size_t i = 1; i < ys.size(); ++i) {
            float d = ys[i] - ys[i - 1];
            if (d >= 50 && d <= 99) {
                ++groupSize;
            } else {
                EXPECT_TRUE(gapFits(mode, ys[i - 1], d))
                    << "gap of " << d << " above " << ys[i - 1] << ", mode " << mode;
                EXPECT_LE(groupSize, mode == 3 ? 3 : 6);
                groupSize = 1;
            }
        }
    }

    void checkMiddle(int mode, const std::vector<Object>& objects, float untouchedFrom) {
        Director* director = Director::getInstance();
        float centre = director->getVisibleOrigin().x + director->getVisibleSize().width / 2;
        for (const Object& o : objects) {
            if (o.type == "BlockGold") {
                EXPECT_TRUE(o.x >= 200 && o.x <= 439) << "flower at x " << o.x;
            } else if (o.type == "BlockB" || o.type == "PropC") {
                EXPECT_FLOAT_EQ(o.x, centre) << o.type;
            } else {
                EXPECT_TRUE(o.x >= 270 && o.x <= 369) << o.type << " at x " << o.x;
            }
        }
        std::vector<Object> sorted = objects;
        std::sort(sorted.begin(), sorted.end(), [](const Object& a, const Object& b) { return a.y < b.y; });
        int run = -1;  // flowers since the last item, unknown below the first untouched one
        for (size_t i = 0; i < sorted.size(); ++i) {
            const Object& o = sorted[i];
            if (i > 0) {
                float d = o.y - sorted[i - 1].y;
                if (sorted[i - 1].y > untouchedFrom) {
                    EXPECT_TRUE(d >= 800 && d < 1200) << "middle step " << d;
                }
            }
            if (mode == 3) {
                EXPECT_EQ(o.type, "BlockGold");
                continue;
            }
            if (o.type == "BlockGold") {
                if (run >= 0) ++run;
                continue;
            }
            if (run >= 0) {
                EXPECT_GE(run, 3) << o.type << " at " << o.y;
                EXPECT_LE(run, 5) << o.type << " at " << o.y;
            }
            // Below the bird's reach an item may have been taken, which would merge two runs.
            run = o.y > untouchedFrom ? 0 : -1;
        }
    }

    // Plays a round to its death, checking the shaft every second; returns the kinds seen.
    std::map<std::string, int> playToTheEnd(int mode, int shieldFrames) {
        std::map<std::string, int> seen;
        Director* director = Director::getInstance();
        float twoScreens = 2 * director->getVisibleSize().height;
        bool firstChecked = false;
        for (int frame = 1; frame <= 60 * 120 && !game->isOver; ++frame) {
            if (frame <= shieldFrames) config->propBOn = frame < shieldFrames;
            autopilotStep();
            if (frame % 60 != 0 && frame != 5) continue;
            Shaft shaft = readShaft(runner::dumpNode(runningScene()));
            if (!firstChecked) {
                // The first block of each wall: one at 1000, the other at 1200.
                float lowLeft = 1e9f, lowRight = 1e9f;
                for (const Object& o : shaft.left) lowLeft = std::min(lowLeft, o.y);
                for (const Object& o : shaft.right) lowRight = std::min(lowRight, o.y);
                EXPECT_EQ(std::min(lowLeft, lowRight), 1000);
                EXPECT_EQ(std::max(lowLeft, lowRight), 1200);
                firstChecked = true;
            }
            if (frame >= 60) {
                // Ahead of the view the lanes are full: each wall has a piece within its largest gap
                // (499) of the 5000 it is filled to, and the middle one within its largest step (1199)
                // of its 3000, less what it can lag while the left wall is full (another 499).
                float view = -game->getPositionY();
                auto top = [](const std::vector<Object>& lane) {
                    float y = -1e9f;
                    for (const Object& o : lane) y = std::max(y, o.y);
                    return y;
                };
                EXPECT_GT(top(shaft.left), view + 5000 - 500) << "left wall filled ahead, frame " << frame;
                EXPECT_GT(top(shaft.right), view + 5000 - 500) << "right wall filled ahead, frame " << frame;
                EXPECT_GT(top(shaft.middle), view + 3000 - 1200 - 500) << "middle filled ahead, frame " << frame;
            }
            float untouched = game->climbHeight + director->getVisibleOrigin().y + 195 + 300;
            checkWalls(mode, shaft.left, true, untouched);
            checkWalls(mode, shaft.right, false, untouched);
            checkMiddle(mode, shaft.middle, untouched);
            // One frame of lag: an object tests the limit before the frame's climb is known, and the
            // bird climbs less than 100 in a frame.
            float limit = game->climbHeight - twoScreens - 100;
            // And nothing goes early: the lowest wall piece left is within a gap (and a piece or two the
            // bird crashed through) of the limit, once the limit has passed the first pieces.
            if (limit > 2000) {
                float lowest = 1e9f;
                for (const auto* wall : {&shaft.left, &shaft.right}) {
                    for (const Object& o : *wall) lowest = std::min(lowest, o.y);
                }
                EXPECT_LT(lowest, limit + 100 + 800) << "wall pieces gone early, frame " << frame;
            }
            for (const auto* lane : {&shaft.left, &shaft.right, &shaft.middle}) {
                for (const Object& o : *lane) {
                    ++seen[o.type];
                    // Pens stay until the round ends.
                    if (o.type != "BlockE") {
                        EXPECT_GE(o.y, limit) << o.type << " left behind";
                    }
                }
            }
        }
        EXPECT_TRUE(game->isOver) << "climb " << game->climbHeight << " bird " << game->bird->getPositionX() << ","
                                  << game->bird->getPositionY() << " layer " << game->getPositionY() << " mode " << mode
                                  << ": the autopilot's round should end within two minutes";
        return seen;
    }
};

TEST_F(ShaftRoundsTest, SeededRoundsOfEveryModeFillTheShaftAsTheLanesSayAndEmptyItAtTheEnd) {
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        startRound(mode, 20 + mode);
        std::map<std::string, int> seen = playToTheEnd(mode, 30 * 60);
        EXPECT_GT(game->climbHeight, 8000);
        EXPECT_GT(seen["BlockF"], 10);
        EXPECT_GT(seen["BlockGold"], 0);
        if (mode == 3) {
            EXPECT_EQ(seen.size(), 2u) << "only flowers and wall pieces";
        } else {
            EXPECT_GT(seen.size(), 2u) << "an obstacle or pickup in the middle";
        }
        // A second after the death the middle is empty and every wall piece has slid out by 280.
        step(61);
        Shaft after = readShaft(runner::dumpNode(runningScene()));
        // Only a flower collected in the last second may still be bursting.
        for (const Object& o : after.middle) EXPECT_TRUE(o.type == "BlockGold" && !o.whole) << o.type;
        Director* director = Director::getInstance();
        float ox = director->getVisibleOrigin().x, width = director->getVisibleSize().width;
        for (const Object& o : after.left) EXPECT_TRUE(o.x <= ox - 280 + 80.01f && o.x >= ox - 280 - 0.01f) << o.x;
        for (const Object& o : after.right) {
            EXPECT_TRUE(o.x >= ox + width + 280 - 80.01f && o.x <= ox + width + 280 + 0.01f) << o.x;
        }
    }
}

// The shaft is the seed's: the same seed and the same taps give the same objects at the same places,
// and another seed another shaft.
TEST_F(ShaftRoundsTest, TheSameSeedAndTapsGiveTheSameShaft) {
    auto play = [this](uint64_t seed) {
        config->propAOn = config->propBOn = config->propCOn = false;
        startRound(2, seed);
        std::string dumps;
        for (int frame = 1; frame <= 600 && !game->isOver; ++frame) {
            config->propBOn = true;
            autopilotStep();
            if (frame % 100 == 0) dumps += runner::dumpNode(game);
        }
        return dumps;
    };
    std::string first = play(5);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(play(5), first);
    EXPECT_NE(play(6), first);
}

}  // namespace
