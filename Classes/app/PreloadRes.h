// Preloads every sound the game plays into the audio engine's caches.
#pragma once

class PreloadRes {
public:
    static void loadRes();
};
