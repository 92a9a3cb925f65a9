#include "app/window/crt_surface.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace velkor {

bool CrtSurface::show(const Frame& frame, PictureRect fit, Overlays overlays) {
  const PictureSize output = image_.size();
  if (!draw(frame, output, fit, repaintAll_ || fit != shownFit_ || output != shownOutput_, overlays,
            image_.sharedMemory())) {
    image_.leaveSharedMemory();
  }
  shownFit_ = fit;
  shownOutput_ = output;
  repaintAll_ = false;
  return true;
}

bool CrtSurface::draw(const Frame& frame, PictureSize output, PictureRect fit, bool whole, Overlays overlays,
                      XShmPresenter* presenter) {
  // The rows under the images over the picture, now and last time, of the look's picture.
  std::optional<SDL_Rect> under = overlaidShown_;
  overlaidShown_.reset();
  for (const WindowOverlay* overlay : overlays) {
    if (!overlaysPicture(*overlay, fit)) continue;
    const SDL_Rect rows{0, overlay->place.y - fit.y, fit.width, overlay->place.height};
    SDL_Rect both = rows;
    if (overlaidShown_) SDL_UnionRect(&*overlaidShown_, &rows, &both);
    overlaidShown_ = both;
  }
  if (overlaidShown_) {
    SDL_Rect both = *overlaidShown_;
    if (under) SDL_UnionRect(&*under, &*overlaidShown_, &both);
    under = both;
  }
  const bool shown = fit.width > 0 && fit.height > 0;
  if (shown && (look_ == nullptr || look_->width() != fit.width || look_->height() != fit.height)) {
    look_ = std::make_unique<CrtLook>(fit.width, fit.height);
    whole = true;
  }
  if (!shown) whole = true;
  std::optional<PixelTarget> canvas;
  // Refused, the presenter leaves SDL's surface with nothing drawn on it yet.
  if (presenter != nullptr && !(canvas = presenter->canvas(output))) whole = true;
  if (canvas) {
    drawOn(frame, *canvas, fit, whole, under);
    for (const WindowOverlay* overlay : overlays) blendOverlay(*overlay, *canvas);
    if (!whole) sendBeside(overlays, fit);
    presenter->present(sent_);
    return true;
  }
  std::span<const std::uint32_t> picture;
  changed_.clear();
  if (shown) {
    // The look's own picture, made whole where the window's image may hold another.
    if (whole) look_->remakeAll();
    picture = look_->render(frame);
    const std::span<const int> rows = look_->rowsMade();
    const bool beside = std::any_of(overlays.begin(), overlays.end(),
                                    [fit](const WindowOverlay* overlay) { return !overlaysPicture(*overlay, fit); });
    if (!whole && rows.empty() && !under && !beside) return true;
    // Each band of rows made again: the bar and the scroller move, the title
    // between them stands.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i > 0 && rows[i] == rows[i - 1] + 1) {
        ++changed_.back().h;
      } else {
        changed_.push_back({0, rows[i], fit.width, 1});
      }
    }
    const SDL_Rect look{0, 0, fit.width, fit.height};
    SDL_Rect covered;
    if (under && SDL_IntersectRect(&*under, &look, &covered) == SDL_TRUE) changed_.push_back(covered);
  }
  if (whole) changed_.assign(picture.empty() ? 0 : 1, SDL_Rect{0, 0, fit.width, fit.height});
  drawOnSurface(picture, fit, whole, overlays);
  return presenter == nullptr;
}

void CrtSurface::drawOn(const Frame& frame, PixelTarget canvas, PictureRect fit, bool whole,
                        std::optional<SDL_Rect> under) {
  sent_.clear();
  if (whole) {
    for (int row = 0; row < canvas.size.height; ++row) {
      std::fill_n(canvas.pixels + static_cast<std::ptrdiff_t>(row) * canvas.pitch, canvas.size.width, 0);
    }
    sent_.push_back({0, 0, canvas.size.width, canvas.size.height});
    if (look_ == nullptr) return;
  }
  // The look draws straight into the image, which holds the picture put
  // last: the rows it makes again, and those an image over it covered or covers.
  RowSpan again{};
  if (whole) {
    again = {0, fit.height};
  } else if (under) {
    const int first = std::max(under->y, 0);
    again = {first, std::max(std::min(under->y + under->h, fit.height) - first, 0)};
  }
  const PixelTarget picture{
      canvas.pixels + static_cast<std::ptrdiff_t>(fit.y) * canvas.pitch + fit.x, canvas.pitch, {fit.width, fit.height}};
  look_->render(frame, picture, again.count > 0 ? std::span<const RowSpan>(&again, 1) : std::span<const RowSpan>());
  if (whole) return;
  const std::span<const int> rows = look_->rowsMade();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0 && rows[i] == rows[i - 1] + 1) {
      ++sent_.back().h;
    } else {
      sent_.push_back({fit.x, fit.y + rows[i], fit.width, 1});
    }
  }
}

void CrtSurface::sendBeside(Overlays overlays, PictureRect fit) {
  for (const WindowOverlay* overlay : overlays) {
    if (!overlaysPicture(*overlay, fit)) {
      sent_.push_back({overlay->place.x, overlay->place.y, overlay->place.width, overlay->place.height});
    }
  }
}

void CrtSurface::drawOnSurface(std::span<const std::uint32_t> picture, PictureRect fit, bool whole, Overlays overlays) {
  SDL_Surface* surface = SDL_GetWindowSurface(image_.window());
  if (surface == nullptr) failToDraw();
  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  sent_.clear();
  if (!picture.empty()) {
    // A blit converts to the window's layout where it is another; where it is
    // the same it is a copy.
    SDL_Surface* made =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(picture.data()), fit.width, fit.height, 32,
                                           fit.width * static_cast<int>(sizeof(std::uint32_t)), kFramePixelFormat);
    if (made == nullptr) failToDraw();
    for (SDL_Rect band : changed_) {
      SDL_Rect to{fit.x, fit.y + band.y, band.w, band.h};
      if (SDL_BlitSurface(made, &band, surface, &to) != 0) {
        SDL_FreeSurface(made);
        failToDraw();
      }
      sent_.push_back(to);
    }
    SDL_FreeSurface(made);
  }
  for (const WindowOverlay* overlay : overlays) blendOverlay(*overlay, surface);
  sendBeside(overlays, fit);
  if (whole) {
    SDL_UpdateWindowSurface(image_.window());
  } else {
    SDL_UpdateWindowSurfaceRects(image_.window(), sent_.data(), static_cast<int>(sent_.size()));
  }
}

}  // namespace velkor
