// The sprite benchmark on SFML 2.5: the same field of 26 x 37 sprites in an 800 x 450 window,
// drawn either with one sf::Sprite draw each ("sprite") or as one sf::VertexArray ("vertexarray").
#include <SFML/Graphics.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/sprites/sprite_field.h"

using namespace sprite_bench;

// Draws the field with SFML and prints one result line for the mode named by the first argument,
// sprite when there is none. setCount prepares both the sprite list and the vertex array,
// whichever mode runs, and frame then moves the field and updates only the positions that mode
// draws. Options are read from the second argument on, so -v alone is taken as a mode and ends in
// the usage text.
int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "sprite";
    BenchArgs args;
    if ((mode != "sprite" && mode != "vertexarray") || !args.parse(argc, argv, 2)) {
        std::fprintf(stderr, "usage: %s sprite|vertexarray [-v | --count N [--frames F]]\n", argv[0]);
        return 2;
    }
    sf::RenderWindow window(sf::VideoMode(kWindowWidth, kWindowHeight), "sprites");
    window.setVerticalSyncEnabled(false);
    window.setFramerateLimit(0);

    sf::Image image;
    std::vector<unsigned char> pixels = spritePixels();
    image.create(kSpriteWidth, kSpriteHeight, pixels.data());
    // Each sf::Sprite keeps a pointer to this texture, so it is declared before the list and
    // outlives it.
    sf::Texture texture;
    texture.loadFromImage(image);
    texture.setSmooth(true);

    SpriteField field;
    std::vector<sf::Sprite> sprites;
    sf::VertexArray quads(sf::Quads);
    size_t count = 0;
    auto setCount = [&](size_t n) {
        count = n;
        field.resize(count);
        sprites.assign(count, sf::Sprite(texture));
        for (sf::Sprite& sprite : sprites) sprite.setOrigin(kSpriteWidth / 2.0f, kSpriteHeight / 2.0f);
        quads.resize(count * 4);
        // Corners run clockwise from the top left, four to a sprite: sprite 2 has vertices 8 to
        // 11. SFML counts texCoords in pixels by default, hence 26 and 37 rather than 1.
        for (size_t i = 0; i < count; ++i) {
            quads[i * 4 + 0].texCoords = sf::Vector2f(0, 0);
            quads[i * 4 + 1].texCoords = sf::Vector2f(kSpriteWidth, 0);
            quads[i * 4 + 2].texCoords = sf::Vector2f(kSpriteWidth, kSpriteHeight);
            quads[i * 4 + 3].texCoords = sf::Vector2f(0, kSpriteHeight);
        }
    };
    auto frame = [&] {
        sf::Event event;
        while (window.pollEvent(event)) {
            if (event.type == sf::Event::Closed) return false;
        }
        field.step(1.0f / 60);
        window.clear();
        // The field is y up; SFML's window is y down.
        if (mode == "sprite") {
            for (size_t i = 0; i < count; ++i) {
                // A centre at the field's lowest y, 18.5, lands at 450 - 18.5 = 431.5, so the
                // sprite's lower edge touches the window's bottom.
                sprites[i].setPosition(field.x[i], kWindowHeight - field.y[i]);
                window.draw(sprites[i]);
            }
        } else {
            const float hw = kSpriteWidth / 2.0f, hh = kSpriteHeight / 2.0f;
            for (size_t i = 0; i < count; ++i) {
                float x = field.x[i], y = kWindowHeight - field.y[i];
                // The corners follow the order of the texCoords; another order would turn or fold
                // the picture.
                quads[i * 4 + 0].position = sf::Vector2f(x - hw, y - hh);
                quads[i * 4 + 1].position = sf::Vector2f(x + hw, y - hh);
                quads[i * 4 + 2].position = sf::Vector2f(x + hw, y + hh);
                quads[i * 4 + 3].position = sf::Vector2f(x - hw, y + hh);
            }
            window.draw(quads, &texture);
        }
        window.display();
        return true;
    };
    if (args.fixedCount > 0) {
        setCount(args.fixedCount);
        runCounted(frame, args.fixedFrames);
        std::printf("sfml-%s-fixed %zu %d\n", mode.c_str(), args.fixedCount, args.fixedFrames);
        return 0;
    }
    auto measure = [&](size_t n) {
        setCount(n);
        return meanFrameMs(frame);
    };
    size_t best = largestCountAt60(measure, args.verbose);
    // The last number is the draw calls a frame: one per sprite, or 1 for the whole array.
    std::printf("sfml-%s %zu %zu\n", mode.c_str(), best, mode == "sprite" ? best : size_t(1));
    return 0;
}
