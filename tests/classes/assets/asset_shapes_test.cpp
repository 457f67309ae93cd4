// Holds the generated art to the fixed shapes the collision code measures against: drawn at the
// anchor, scale and place the game gives each picture, what the player sees is what hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/res/image.h"

namespace {

using engine::Vec2;

const std::string kResources = WALLHOPPERS_RESOURCES_DIR;

// One margin for every check, in points: an outline's width plus its anti-aliasing, so the art
// may stray this far from a shape edge and no further.
constexpr float kMargin = 3.0f;
constexpr unsigned char kOpaque = 192;   // alpha that counts as solid inside a shape
constexpr unsigned char kVisible = 128;  // alpha that counts as clearly seen outside one
constexpr float kMinOpaqueInside = 0.99f;
constexpr float kCentring = 1.0f;  // how far a round item's visible centre may sit from its node
// Deadly and collect distances are measured from a point of the bird's body, so a round item
// touches the bird's body circle at its reach minus this radius.
constexpr float kBirdBody = 32.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kPi = 3.14159265f;

struct Picture {
    std::string name;
    int width = 0, height = 0;
    std::vector<unsigned char> alpha;  // row 0 at the top
};

Picture loadPicture(const std::string& name) {
    Picture pic;
    pic.name = name;
    for (const char* folder : {"res", "roles"}) {
        std::ifstream in(kResources + "/" + folder + "/" + name, std::ios::binary);
        if (!in) continue;
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        engine::Image image;
        std::string error;
        if (!image.decode(bytes.data(), bytes.size(), error)) break;
        pic.width = image.getWidth();
        pic.height = image.getHeight();
        for (size_t i = 3; i < image.getDataLen(); i += 4) pic.alpha.push_back(image.getData()[i]);
        break;
    }
    return pic;
}

// How the game draws a picture inside its node: anchor (y up, fractions of the picture), uniform
// scale, and the sprite's position in the node.
struct Placement {
    Vec2 anchor{0.5f, 0.5f};
    float scale = 1;
    Vec2 at;
};

// A shape in node coordinates (points, y up): a disc when radius > 0, else a closed polygon.
struct Shape {
    Vec2 centre;
    float radius = 0;
    std::vector<Vec2> corners;

    // Distance to the outline, negative inside.
    float signedDistance(Vec2 p) const {
        if (radius > 0) return p.distance(centre) - radius;
        float nearest = kInf;
        bool inside = false;
        for (size_t k = 0; k < corners.size(); ++k) {
            Vec2 a = corners[k], b = corners[(k + 1) % corners.size()];
            Vec2 ab = b - a;
            float t = std::clamp((p - a).dot(ab) / ab.dot(ab), 0.0f, 1.0f);
            nearest = std::min(nearest, p.distance(a + ab * t));
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * ab.x / ab.y) inside = !inside;
        }
        return inside ? -nearest : nearest;
    }
    float minX() const { return radius > 0 ? centre.x - radius : extreme(&Vec2::x, false); }
    float maxX() const { return radius > 0 ? centre.x + radius : extreme(&Vec2::x, true); }
    float minY() const { return radius > 0 ? centre.y - radius : extreme(&Vec2::y, false); }
    float maxY() const { return radius > 0 ? centre.y + radius : extreme(&Vec2::y, true); }

private:
    float extreme(float Vec2::*axis, bool highest) const {
        float v = highest ? -kInf : kInf;
        for (const Vec2& c : corners) v = highest ? std::max(v, c.*axis) : std::min(v, c.*axis);
        return v;
    }
};

Shape disc(Vec2 centre, float radius) { return Shape{centre, radius, {}}; }
Shape polygon(Vec2 origin, std::vector<Vec2> corners) {
    for (Vec2& c : corners) c += origin;
    return Shape{{}, 0, corners};
}

enum Check : unsigned {
    kSolidInside = 1,    // the shape shrunk by kMargin is opaque
    kNothingBeyond = 2,  // nothing clearly seen lies beyond the shape grown by kMargin
    kBodyEndsOnIt = 4,   // on each side the opaque body stops at the circle, within kMargin, where bare
    kCentred = 8,        // the visible art is centred on the disc
    kRimOnIt = 16,       // in most directions the visible rim reaches the circle, within kMargin
    kSpansTheBox = 32,   // the visible art reaches every side of the box, within kMargin
};

struct Case {
    std::string what;
    std::vector<std::string> pictures;
    Placement placement;
    Shape shape;
    unsigned checks;
    float hiddenFromX = kInf;  // node x from which the wall covers the picture
};

std::vector<std::string> numbered(const char* format, int first, int last) {
    std::vector<std::string> out;
    char name[64];
    for (int i = first; i <= last; ++i) {
        std::snprintf(name, sizeof name, format, i);
        out.push_back(name);
    }
    return out;
}

// Every picture the game draws as the bird's body: flap frames and facing pictures of both sets.
std::vector<std::string> birdPictures() {
    std::vector<std::string> out;
    char name[64];
    for (int skin = 0; skin <= 20; ++skin) {
        for (int set : {1, 3}) {
            for (int number : {1, 2, 3, 4, 9, 10}) {
                std::snprintf(name, sizeof name, "skinani%d_%d_%d.png", skin, set, number);
                out.push_back(name);
            }
        }
    }
    return out;
}

// The wall pieces' layers stand 40 points inside the screen edge and the wall is drawn over them,
// so everything of a piece beyond the wall's face is hidden. The face is read off the wall tile
// (anchored at its outer edge, scale 1).
float wallFaceFromPiece() {
    Picture wall = loadPicture("edge1.png");
    if (wall.width == 0) return kInf;  // hides nothing, so the spike's base fails its check
    const unsigned char* row = &wall.alpha[size_t(wall.height / 2) * wall.width];
    int face = 0;
    while (face < wall.width && row[face] < kOpaque) ++face;
    return 40.0f - float(wall.width - face);
}

// The one table of what the game draws and what it measures against. Offsets are from the node.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = [] {
        // Vine outlines from the frame's centre, right wall (the shaft to the left), closed along
        // the wall side, which is never tested.
        const Vec2 vineCentre(36.25f, 0);
        const Placement vineSprite{{0.5f, 0.5f}, 1, vineCentre};
        const unsigned solid = kSolidInside | kNothingBeyond;
        const unsigned round = kNothingBeyond | kCentred | kRimOnIt;
        std::vector<Case> t = {
            {"bird body",
             birdPictures(),
             {{0.5f, 0.12f}, 0.8f, {}},
             disc({0, 48}, kBirdBody),
             kSolidInside | kBodyEndsOnIt},
            {"spike", {"block.png"}, {}, polygon({}, {{-32, 4}, {28, 36}, {28, -38}}), solid, wallFaceFromPiece()},
            {"vine 72",
             {"tengman_1.png"},
             vineSprite,
             polygon(vineCentre, {{-72.5f, 3}, {-16.5f, 36}, {72.5f, 17}, {72.5f, -26}}),
             solid},
            {"vine 60",
             {"tengman_2.png"},
             vineSprite,
             polygon(vineCentre, {{-72, 8}, {-36, 30}, {72, 24}, {72, -23}}),
             solid},
            {"vine 64",
             {"tengman_3.png"},
             vineSprite,
             polygon(vineCentre, {{-76, 21}, {-17, 11}, {-17, 21}, {76, 20}, {76, -24}, {-25, -16}}),
             solid},
            {"vine 66",
             {"tengman_4.png"},
             vineSprite,
             polygon(vineCentre, {{-76, 6}, {5, 23}, {76, 21}, {76, -21}, {-42, -19}}),
             solid},
            {"vine 63",
             {"tengman_5.png"},
             vineSprite,
             polygon(vineCentre, {{-76, 0}, {6, 16}, {76, 19}, {76, -16}, {-15, -18}}),
             solid},
            {"vine 67",
             {"tengman_6.png"},
             vineSprite,
             polygon(vineCentre, {{-76, -17}, {-22, 19}, {76, 21}, {76, -26}, {-9, -9}}),
             solid},
            {"leaf",
             numbered("leaf%d.png", 1, 4),
             {},
             polygon({}, {{4, 150.5f}, {-15, -39.5f}, {2, -148.5f}, {26, -34.5f}}),
             solid},
            // The sprite bobs from 0 to 20 points up; the disc stays at the node, so the art is
            // held to it in the middle of the bob.
            {"bee", numbered("bee_%d.png", 1, 6), {{0.5f, 0.5f}, 0.8f, {0, 10}}, disc({}, 80 - kBirdBody), solid},
            {"coin flower", numbered("flower_%d.png", 1, 3), {}, disc({}, 68 - kBirdBody), round},
            {"pickup halo", numbered("%d.png", 1, 4), {{0.5f, 0.5f}, 2.1f, {}}, disc({}, 100 - kBirdBody), round},
            // The item sits inside the halo, which shows the reach.
            {"pickup item",
             {"push.png", "avoid.png", "remove.png"},
             {},
             disc({}, 100 - kBirdBody),
             kNothingBeyond | kCentred},
            // The first frame's box, standing on the node, is what catches the bird.
            {"pen",
             {"pen1.png"},
             {{0.5f, 0}, 1, {}},
             polygon({}, {{-55, 0}, {55, 0}, {55, 100}, {-55, 100}}),
             kSpansTheBox},
        };
        return t;
    }();
    return table;
}

// The picture's alpha under a node point; nothing outside the picture.
unsigned char alphaAt(const Picture& pic, const Placement& place, Vec2 p) {
    float fx = (p.x - place.at.x) / place.scale + place.anchor.x * pic.width;
    float fy = (1 - place.anchor.y) * pic.height - (p.y - place.at.y) / place.scale;
    if (fx < 0 || fy < 0 || fx >= pic.width || fy >= pic.height) return 0;
    return pic.alpha[size_t(fy) * pic.width + size_t(fx)];
}

Vec2 pixelCentre(const Picture& pic, const Placement& place, int i, int j) {
    return {(i + 0.5f - place.anchor.x * pic.width) * place.scale + place.at.x,
            ((1 - place.anchor.y) * pic.height - (j + 0.5f)) * place.scale + place.at.y};
}

// Runs `check` on each picture of every case that asks for it.
template <typename F>
void forEachPicture(unsigned which, F check) {
    int checked = 0;
    for (const Case& c : cases()) {
        if (!(c.checks & which)) continue;
        for (const std::string& name : c.pictures) {
            Picture pic = loadPicture(name);
            if (pic.width == 0) {
                ADD_FAILURE() << c.what << ": " << name << " is missing or not a PNG";
                continue;
            }
            ++checked;
            check(c, pic);
        }
    }
    EXPECT_GT(checked, 0);
}

// Distance from the disc's centre at which the art ends along the ray at each whole degree
// (counter-clockwise from +x): `outward` the first point with alpha below `threshold`, else the
// farthest point at or above it.
std::vector<float> rayEdges(const Case& c, const Picture& pic, unsigned char threshold, bool outward) {
    const float step = 0.25f, reach = c.shape.radius + 4 * kMargin;
    std::vector<float> edges;
    for (int degree = 0; degree < 360; ++degree) {
        float a = kPi * float(degree) / 180;
        Vec2 dir(std::cos(a), std::sin(a));
        float edge = 0;
        for (float r = 0; r <= reach; r += step) {
            bool seen = alphaAt(pic, c.placement, c.shape.centre + dir * r) >= threshold;
            if (outward && !seen) break;
            if (seen) edge = r;
        }
        edges.push_back(edge);
    }
    return edges;
}

// Shrinking leaves a sharp tip far inside the outline, so the corners are checked on their own.
TEST(AssetShapes, InsideOfEachSolidShapeIsOpaqueOutToItsCorners) {
    forEachPicture(kSolidInside, [](const Case& c, const Picture& pic) {
        const float step = 0.5f;
        int samples = 0, opaque = 0;
        for (float y = c.shape.minY(); y <= c.shape.maxY(); y += step) {
            for (float x = c.shape.minX(); x <= c.shape.maxX(); x += step) {
                if (c.shape.signedDistance({x, y}) > -kMargin) continue;
                ++samples;
                opaque += alphaAt(pic, c.placement, {x, y}) >= kOpaque;
            }
        }
        ASSERT_GT(samples, 0) << c.what;
        EXPECT_GE(float(opaque) / samples, kMinOpaqueInside)
            << c.what << ", " << pic.name << ": only " << 100.0f * opaque / samples << "% of the shape shrunk by "
            << kMargin << " points is opaque";
        for (const Vec2& corner : c.shape.corners) {
            float nearest = kInf;
            for (int j = 0; j < pic.height; ++j) {
                for (int i = 0; i < pic.width; ++i) {
                    if (pic.alpha[size_t(j) * pic.width + i] < kOpaque) continue;
                    nearest = std::min(nearest, pixelCentre(pic, c.placement, i, j).distance(corner));
                }
            }
            EXPECT_LE(nearest, kMargin) << c.what << ", " << pic.name << ": the corner (" << corner.x << ", "
                                        << corner.y << ") is drawn no nearer than " << nearest << " points";
        }
    });
}

TEST(AssetShapes, NothingClearlyVisibleLiesFarOutsideItsShape) {
    forEachPicture(kNothingBeyond, [](const Case& c, const Picture& pic) {
        float farthest = -kInf;
        Vec2 where;
        int seen = 0, beyond = 0;
        for (int j = 0; j < pic.height; ++j) {
            for (int i = 0; i < pic.width; ++i) {
                if (pic.alpha[size_t(j) * pic.width + i] < kVisible) continue;
                Vec2 p = pixelCentre(pic, c.placement, i, j);
                if (p.x >= c.hiddenFromX) continue;
                ++seen;
                float d = c.shape.signedDistance(p);
                beyond += d > kMargin;
                if (d > farthest) {
                    farthest = d;
                    where = p;
                }
            }
        }
        ASSERT_GT(seen, 0) << c.what << ", " << pic.name << " shows nothing";
        EXPECT_LE(farthest, kMargin) << c.what << ", " << pic.name << ": " << beyond << " visible pixels beyond "
                                     << kMargin << " points, the farthest " << farthest << " out at (" << where.x
                                     << ", " << where.y << ")";
    });
}

// The bird wears wings, feet and headgear beyond its body circle, so nothing-beyond cannot hold;
// instead, on each side, its body must end on the circle where it is bare. Scaling the art about
// the anchor moves the circle as well as growing it, so one side alone would not show it.
TEST(AssetShapes, BirdBodyEndsOnItsCircleOnEverySide) {
    struct Side {
        const char* name;
        int fromDegree, toDegree;  // inclusive, counter-clockwise from +x
    };
    const Side sides[] = {{"upper", 0, 180}, {"left", 90, 270}, {"lower", 180, 360}, {"right", 270, 450}};
    forEachPicture(kBodyEndsOnIt, [&](const Case& c, const Picture& pic) {
        std::vector<float> edges = rayEdges(c, pic, kOpaque, true);
        for (const Side& side : sides) {
            float nearest = kInf;
            for (int d = side.fromDegree; d <= side.toDegree; ++d) nearest = std::min(nearest, edges[d % 360]);
            EXPECT_NEAR(nearest, c.shape.radius, kMargin)
                << c.what << ", " << pic.name << ": on the " << side.name << " side the opaque body ends " << nearest
                << " points from the circle's centre at the nearest";
        }
    });
}

TEST(AssetShapes, RoundItemsAreCentredAndReachTheirRadius) {
    forEachPicture(kCentred | kRimOnIt, [](const Case& c, const Picture& pic) {
        if (c.checks & kCentred) {
            double sx = 0, sy = 0, weight = 0;
            for (int j = 0; j < pic.height; ++j) {
                for (int i = 0; i < pic.width; ++i) {
                    unsigned char a = pic.alpha[size_t(j) * pic.width + i];
                    Vec2 p = pixelCentre(pic, c.placement, i, j) - c.shape.centre;
                    sx += a * p.x;
                    sy += a * p.y;
                    weight += a;
                }
            }
            ASSERT_GT(weight, 0) << c.what << ", " << pic.name << " is empty";
            Vec2 centre(float(sx / weight), float(sy / weight));
            EXPECT_LE(centre.length(), kCentring) << c.what << ", " << pic.name << ": the art's centre lies at ("
                                                  << centre.x << ", " << centre.y << ") from its node";
        }
        if (c.checks & kRimOnIt) {
            std::vector<float> rim = rayEdges(c, pic, kVisible, false);
            std::sort(rim.begin(), rim.end());
            float median = rim[rim.size() / 2];
            EXPECT_GE(median, c.shape.radius - kMargin)
                << c.what << ", " << pic.name << ": the visible rim lies " << median
                << " points out in most directions (from " << rim.front() << " to " << rim.back()
                << "), the bird's body touches it at " << c.shape.radius;
        }
    });
}

TEST(AssetShapes, CatchBoxIsDrawnToItsEdges) {
    forEachPicture(kSpansTheBox, [](const Case& c, const Picture& pic) {
        float left = kInf, right = -kInf, bottom = kInf, top = -kInf;
        const float half = c.placement.scale / 2;
        for (int j = 0; j < pic.height; ++j) {
            for (int i = 0; i < pic.width; ++i) {
                if (pic.alpha[size_t(j) * pic.width + i] < kVisible) continue;
                Vec2 p = pixelCentre(pic, c.placement, i, j);
                left = std::min(left, p.x - half);
                right = std::max(right, p.x + half);
                bottom = std::min(bottom, p.y - half);
                top = std::max(top, p.y + half);
            }
        }
        const std::string at = c.what + ", " + pic.name + ": visible art ";
        EXPECT_NEAR(left, c.shape.minX(), kMargin) << at << "starts at x " << left;
        EXPECT_NEAR(right, c.shape.maxX(), kMargin) << at << "ends at x " << right;
        EXPECT_NEAR(bottom, c.shape.minY(), kMargin) << at << "starts at y " << bottom;
        EXPECT_NEAR(top, c.shape.maxY(), kMargin) << at << "ends at y " << top;
    });
}

}  // namespace
