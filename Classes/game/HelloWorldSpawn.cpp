// The spawner that keeps the shaft filled ahead of the view. Obstacles, coin flowers and pickups
// are not part of this build yet, so for now the shaft stays empty and a round is the climb alone.
#include "game/HelloWorld.h"

void HelloWorld::blockLogic(float) {}
