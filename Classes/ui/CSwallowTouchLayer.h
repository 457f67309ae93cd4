// A full-screen layer that claims every touch while it is visible, so nothing below a modal screen
// sees it. Every modal screen is one. It also takes the back key (Escape on the desktop) while it
// is visible, so the key never reaches what lies below: a screen that names its back button gets a
// click on it, as a tap would give.
#pragma once

#include "engine/base/ref_ptr.h"
#include "engine/scene/layer.h"

namespace engine {
class Touch;
class Event;
namespace ui {
class Button;
}
}  // namespace engine

class CSwallowTouchLayer : public engine::Layer {
public:
    // The argument has no effect.
    static CSwallowTouchLayer* create(int unused = 0);
    ~CSwallowTouchLayer() override;
    bool init() override;
    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    virtual void onTouchEnded(engine::Touch* touch, engine::Event* event);

    // The button the back key presses (none: the key does nothing here). The key is ignored while
    // the button takes no tap (disabled) or still moves in with its entrance.
    void setBackButton(engine::ui::Button* button) { backButton_.reset(button); }
    engine::ui::Button* getBackButton() const { return backButton_.get(); }
    // The back key: true when this screen took it.
    bool onBackKey();

private:
    engine::RefPtr<engine::ui::Button> backButton_;
};
