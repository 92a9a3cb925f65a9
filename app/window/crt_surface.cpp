#include "app/window/crt_surface.h"

#include <stdexcept>
#include <string>
#include <vector>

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
  const std::span<const int> rows = look_->rowsMade();
  if (!whole && rows.empty()) return;
  // A blit converts to the window's layout where it is another; where it is
  // the same it is a copy.
  SDL_Surface* made =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(picture.data()), fit.width, fit.height, 32,
                                         fit.width * static_cast<int>(sizeof(std::uint32_t)), kLookPixelFormat);
  if (made == nullptr) failWithSdlError();
  // The picture whole, or each band of rows made again: the bar and the
  // scroller move, the title between them stands.
  changed_.clear();
  if (whole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    changed_.push_back({0, 0, fit.width, fit.height});
  } else {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i > 0 && rows[i] == rows[i - 1] + 1) {
        ++changed_.back().h;
      } else {
        changed_.push_back({0, rows[i], fit.width, 1});
      }
    }
  }
  for (SDL_Rect& band : changed_) {
    SDL_Rect to{fit.x, fit.y + band.y, band.w, band.h};
    if (SDL_BlitSurface(made, &band, surface, &to) != 0) {
      SDL_FreeSurface(made);
      failWithSdlError();
    }
    band = to;
  }
  SDL_FreeSurface(made);
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_UpdateWindowSurfaceRects(window_, changed_.data(), static_cast<int>(changed_.size()));
  }
}

}  // namespace velkor
