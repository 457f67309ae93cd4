// The skin shop: the 21 skins in a snapping carousel with the centred skin's name and a counter, a
// return button and a confirm button that makes the centred skin the bird's. A modal screen of the
// game scene, opened by the menu's shop button.
#pragma once

#include "engine/scene/layer.h"
#include "ui/CListViewDelegate.h"

namespace engine {
class Label;
class Ref;
namespace ui {
class Button;
}
}  // namespace engine
class CListView;
class HelloWorld;

// The skins' names, by skin number.
extern const char* const names[21];

class ShopLayer : public engine::Layer, public CListViewDelegate {
public:
    static ShopLayer* create();
    ~ShopLayer() override;
    bool init() override;
    engine::Size sizeForCell() override;
    void listDidScrollFinish(CListView* list) override;

    // The game scene to hand the menu back to when the shop closes (may stay null).
    void setHello(HelloWorld* scene) { hello = scene; }
    void onClicked(engine::Ref* sender);
    // Closes the shop (the point is not used).
    void transitionShow(const engine::Vec2& point);

    CListView* getListView() const { return listView; }

    const char* typeName() const override { return "ShopLayer"; }

private:
    void showSkins();
    void addPages();
    // Desktop keys: the arrows and the wheel move one cell, Enter confirms (Escape, the back key,
    // presses the return button through the shop's touch barrier).
    void listenToKeys();

    // Fields, in the order the rest of the game knows them.
    engine::Label* counterLabel = nullptr;
    engine::Label* nameLabel = nullptr;
    CListView* listView = nullptr;
    engine::ui::Button* confirmButton = nullptr;
    HelloWorld* hello = nullptr;  // not owned

    engine::ui::Button* returnButton = nullptr;
};
