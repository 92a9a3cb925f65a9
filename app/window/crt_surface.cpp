#include "app/window/crt_surface.h"

#include <stdexcept>
#include <string>

namespace velkor {

namespace {

// A 32-bit 0x00RRGGBB word, as the look makes its pixels.
constexpr Uint32 kLookPixelFormat = SDL_PIXELFORMAT_RGB888;

[[noreturn]] void failWithSdlError() {
  throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
}

}  // namespace

void CrtSurface::show(const Frame& frame, PictureRect fit, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) failWithSdlError();
  if (fit.width <= 0 || fit.height <= 0) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
    return;
  }
  if (look_ == nullptr || look_->width() != fit.width || look_->height() != fit.height) {
    look_ = std::make_unique<CrtLook>(fit.width, fit.height);
    whole = true;
  }
  const std::span<const std::uint32_t> picture = look_->render(frame);
  const int first = whole ? 0 : look_->firstRowMade();
  const int end = whole ? fit.height : look_->endRowMade();
  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  if (first < end) {
    // A blit converts to the window's layout where it is another; where it
    // is the same it is a copy.
    const int pitch = fit.width * static_cast<int>(sizeof(std::uint32_t));
    SDL_Surface* rows = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(picture.data() + static_cast<std::size_t>(first) * fit.width), fit.width,
        end - first, 32, pitch, kLookPixelFormat);
    if (rows == nullptr) failWithSdlError();
    SDL_Rect to{fit.x, fit.y + first, fit.width, end - first};
    const int blitted = SDL_BlitSurface(rows, nullptr, surface, &to);
    SDL_FreeSurface(rows);
    if (blitted != 0) failWithSdlError();
  }
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (first < end) {
    const SDL_Rect changed{fit.x, fit.y + first, fit.width, end - first};
    SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
  }
}

}  // namespace velkor
