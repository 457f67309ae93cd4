// A horizontal carousel of equally wide cells: dragged by a finger, the cell nearest the screen's
// centre line is current and drawn at full size, its neighbours shrink, and on release the row
// glides until the current cell sits on the line. The delegate sizes the cells and hears of changes.
// The view is meant to rest with its anchor on the centre line, at any width up to the screen's.
#pragma once

#include "engine/scene/node.h"
#include "ui/CListViewDelegate.h"

namespace engine {
class Touch;
class Event;
}  // namespace engine

class CListView : public engine::Node {
public:
    static CListView* create(engine::Size size, CListViewDelegate* delegate);
    ~CListView() override;

    void update(float dt) override;
    virtual int getItemCount() const { return itemCount_; }
    virtual void setItemCount(int count) { itemCount_ = count; }
    // Node's own init() stays visible beside this one rather than hidden by it.
    using engine::Node::init;
    virtual bool init(engine::Size size, CListViewDelegate* delegate);

    // Cell i: tag 1000 + i, at (w (i + 0.5), 0) in the container, z 0.
    void addItem(engine::Node* cell);
    // Makes cell `index` current and centres it at once; tells the delegate.
    void setDefaultCellIndex(int index);
    int getCurrentIndex() const { return currentCell_; }
    engine::Node* getContainer() const { return container_; }

    // Keys and the wheel: glides `cells` cells on from the current one (or from where the previous
    // step is heading), kept to the list, with the same glide as a release, then tells the delegate.
    void scrollByCells(int cells);

    const char* typeName() const override { return "CListView"; }

    // The screen's centre line (half the 640-point design width).
    static constexpr float kCentreX = 320;

private:
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    float cellWidth() const;
    // Row positions (the drag clamps, the glide targets, centredX) are screen x of the container's
    // origin while the view rests with its anchor on the centre line.
    float centredX(int index) const;
    float rowOffset() const;
    float rowX() const;
    void setRowX(float x);
    // A 0.1 s move of the row to screen x `x` with a sine ease-out, then the delegate is told.
    void glideTo(float x, int tag);

    // Fields, in the order the rest of the game knows them.
    int itemCount_ = 0;
    engine::Node* container_ = nullptr;
    engine::Size size_;
    CListViewDelegate* delegate_ = nullptr;  // not owned
    int currentCell_ = 0;

    int stepTarget_ = -1;  // the cell a key step is gliding to, -1 when none
};
