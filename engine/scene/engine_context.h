// The engine's process-wide services and their one reset: what a test or a new run of the game
// starts from.
#pragma once

namespace engine {

// The services themselves stay where callers reach them (Director::getInstance(),
// TextureCache::getInstance(), ...); this is the one place that knows all of them.
class EngineContext {
public:
    // Ends every scene and puts every service back to its start-up state, in an order where nothing
    // is left pointing at what went before: the Director (scenes, scheduler, actions, touch input,
    // view, renderer, queued posts), notification observers, the sprite-frame, texture and font
    // caches, the file search paths and the settings store. The audio backend and the platform
    // bridges are installed by the embedder and stay.
    static void reset();
};

}  // namespace engine
