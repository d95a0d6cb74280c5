// text_layers.h — the text layers: every entry of the built-in table rendered once at start-up
// into one layer of a 1280 x 1280 RGBA32F array texture (fill, outline band, character
// position and an optional signed distance).
#pragma once

#include <cstddef>

struct TextLayer;

constexpr int textLayerSize = 1280;
constexpr size_t textLayerBytes = static_cast<size_t>(textLayerSize) * textLayerSize * 4 * sizeof(float);

// Adds every entry of the built-in table to the engine's text layers, in table order.
void registerTextLayers();

// Renders the engine's text layers (one loading frame after each) and uploads them as the
// engine's textLayerTexture; with no layers that is 0 and nothing else happens. Needs
// programs 16 and 17 built.
void buildTextLayers();

// During buildTextLayers (its working targets exist): writes textLayerSize^2 RGBA floats of
// the layer, bottom row first, to destination.
void renderTextLayer(const TextLayer* layer, float* destination);
