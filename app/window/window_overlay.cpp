#include "app/window/window_overlay.h"

#include <algorithm>
#include <cstddef>

#include "app/window/window_presenter.h"

namespace velkor {

namespace {

// `over` (0xAARRGGBB) over `under` (0x00RRGGBB), each channel rounded:
// red and blue side by side in 16-bit lanes, then green, each lane divided
// by 255 as (v + 128 + ((v + 128) >> 8)) >> 8, which is exact there (so
// an opaque pixel is itself). No branches: the loop over a row vectorises.
std::uint32_t blendOver(std::uint32_t over, std::uint32_t under) {
  const std::uint32_t alpha = over >> 24;
  const std::uint32_t rest = 0xFF - alpha;
  const auto divided = [](std::uint32_t lanes) {
    lanes += 0x00800080u;
    return ((lanes + ((lanes >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  };
  const std::uint32_t redBlue = divided((over & 0x00FF00FFu) * alpha + (under & 0x00FF00FFu) * rest);
  const std::uint32_t green = divided(((over >> 8) & 0xFFu) * alpha + ((under >> 8) & 0xFFu) * rest);
  return redBlue | green << 8;
}

}  // namespace

void blendOverlay(const WindowOverlay& overlay, PixelTarget target) {
  const PictureRect& place = overlay.place;
  const int left = std::max(place.x, 0);
  const int right = std::min(place.x + place.width, target.size.width);
  const int top = std::max(place.y, 0);
  const int bottom = std::min(place.y + place.height, target.size.height);
  for (int y = top; y < bottom; ++y) {
    const std::uint32_t* over =
        overlay.pixels.data() + static_cast<std::ptrdiff_t>(y - place.y) * place.width - place.x;
    std::uint32_t* under = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
    if (overlay.opaque) {
      std::copy(over + left, over + right, under + left);
      continue;
    }
    for (int x = left; x < right; ++x) under[x] = blendOver(over[x], under[x]);
  }
}

void blendOverlay(const WindowOverlay& overlay, SDL_Surface* surface) {
  const PictureRect& place = overlay.place;
  if (place.width <= 0 || place.height <= 0) return;
  // SDL's blit blends, and converts to the surface's layout on the way.
  SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(overlay.pixels.data()), place.width, place.height, 32,
      place.width * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888);
  if (image == nullptr) failWithSdlError("cannot lay an image over the window");
  SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_BLEND);
  SDL_Rect to{place.x, place.y, place.width, place.height};
  const int blitted = SDL_BlitSurface(image, nullptr, surface, &to);
  SDL_FreeSurface(image);
  if (blitted != 0) failWithSdlError("cannot lay an image over the window");
}

bool overlaysPicture(const WindowOverlay& overlay, PictureRect fit) {
  const PictureRect& place = overlay.place;
  return place.x < fit.x + fit.width && fit.x < place.x + place.width && place.y < fit.y + fit.height &&
         fit.y < place.y + place.height;
}

}  // namespace velkor
