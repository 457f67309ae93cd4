// The screen shake of a death: the target jitters around where it was, more and more until the end,
// then stands exactly where it started.
#pragma once

#include "engine/actions/action.h"

class Shake : public engine::ActionInterval {
public:
    static Shake* create(float duration, float strength);
    static Shake* createWithStrength(float duration, float strengthX, float strengthY);
    bool initWithDuration(float duration, float strengthX, float strengthY);

    void startWithTarget(engine::Node* target) override;
    void stop() override;
    void update(float t) override;
    Shake* clone() const override;

    float startX = 0, startY = 0;
    float strengthX = 0, strengthY = 0;
};
