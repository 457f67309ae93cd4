// What a horizontal snapping list asks of the screen that shows it: the size of a cell, and a word
// whenever the current cell may have changed.
#pragma once

#include "engine/base/geometry.h"

class CListView;

class CListViewDelegate {
public:
    virtual void listDidScrollFinish(CListView* list) { (void)list; }
    virtual engine::Size sizeForCell() = 0;

protected:
    // A delegate is owned as the screen it is part of, never deleted through this interface.
    ~CListViewDelegate() = default;
};
