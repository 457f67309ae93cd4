// Screen shake with the C library's lrand48, so a seeded run shakes the same way every time.
#include "obstacles/Shake.h"

#include <cstdlib>

#include "engine/scene/node.h"

namespace {

// Moves a target by random offsets around the position saved when the action starts, and puts it
// back on stop. Both axes draw from the shared lrand48 sequence, so other users of that generator
// change the shake.
float randomBetween(float low, float high) {
    // lrand48 yields 0 to 2^31 - 1, so u is at least 0 and below 1.
    double u = static_cast<double>(lrand48()) / 2147483648.0;
    return static_cast<float>(low + u * (high - low));
}

}  // namespace

Shake* Shake::create(float duration, float strength) { return createWithStrength(duration, strength, strength); }

Shake* Shake::createWithStrength(float duration, float sx, float sy) {
    auto* shake = new Shake();
    if (shake->initWithDuration(duration, sx, sy)) {
        shake->autorelease();
        return shake;
    }
    delete shake;
    return nullptr;
}

bool Shake::initWithDuration(float duration, float sx, float sy) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    strengthX = sx;
    strengthY = sy;
    return true;
}

void Shake::startWithTarget(engine::Node* target) {
    ActionInterval::startWithTarget(target);
    startX = target->getPositionX();
    startY = target->getPositionY();
}

void Shake::stop() {
    if (getTarget()) getTarget()->setPosition(engine::Vec2(startX, startY));
    ActionInterval::stop();
}

void Shake::update(float t) {
    // The offset grows with t: strength 8 at t = 0.5 stays within 4 either way. It is added to the
    // saved start, not the current position, so it never accumulates.
    float dx = randomBetween(-strengthX, strengthX) * t;
    float dy = randomBetween(-strengthY, strengthY) * t;
    if (getTarget()) getTarget()->setPosition(engine::Vec2(startX + dx, startY + dy));
}

Shake* Shake::clone() const { return createWithStrength(getDuration(), strengthX, strengthY); }
