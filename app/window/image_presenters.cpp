#include "app/window/image_presenters.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>

namespace velkor {

namespace {

PictureSize sourceSize(const Frame& frame) { return {static_cast<int>(frame.width), static_cast<int>(frame.height)}; }

}  // namespace

std::vector<SDL_Rect> ImagePainter::draw(const Frame& frame, PixelTarget target, PictureRect fit, Overlays overlays) {
  const PictureSize output = target.size;
  const std::span<const std::uint8_t> changed = changedRows_.compare(frame);
  const bool whole = repaintAll_ || fit != shownFit_ || output != shownOutput_ || changedRows_.all();
  shownFit_ = fit;
  shownOutput_ = output;
  repaintAll_ = false;
  const RowSpan under = overlaidRows(overlays, fit);
  if (whole) paintBorders(target, fit);
  std::span<const std::uint8_t> scaled = changed;
  if (!whole && under.count > 0 && fit.height > 0) {
    // The source rows that make the output rows under the images, one more on
    // each side for the rows blended between two.
    const auto sourceRows = static_cast<int>(frame.height);
    const int top = std::max(under.first - fit.y, 0);
    const int bottom = std::min(under.first + under.count - fit.y, fit.height);
    const int first = std::max(top * sourceRows / fit.height - 1, 0);
    const int end = std::min((bottom * sourceRows + fit.height - 1) / fit.height + 1, sourceRows);
    redrawn_.assign(changed.begin(), changed.end());
    redrawn_.resize(frame.height, 1);
    std::fill(redrawn_.begin() + first, redrawn_.begin() + std::max(first, end), 1);
    scaled = redrawn_;
  }
  const std::vector<RowSpan> written =
      scaler_.scale(frame.pixels, sourceSize(frame), target, fit, whole ? std::span<const std::uint8_t>{} : scaled);
  for (const WindowOverlay* overlay : overlays) blendOverlay(*overlay, target);
  if (whole) return {{0, 0, output.width, output.height}};
  // Only what changed goes to the display, and the images beside the picture.
  std::vector<SDL_Rect> rects;
  for (const RowSpan& span : written) rects.push_back({fit.x, span.first, fit.width, span.count});
  for (const WindowOverlay* overlay : overlays) {
    if (!overlaysPicture(*overlay, fit)) {
      rects.push_back({overlay->place.x, overlay->place.y, overlay->place.width, overlay->place.height});
    }
  }
  return rects;
}

RowSpan ImagePainter::overlaidRows(Overlays overlays, PictureRect fit) {
  const auto joined = [](RowSpan a, RowSpan b) {
    if (a.count == 0) return b;
    if (b.count == 0) return a;
    const int first = std::min(a.first, b.first);
    return RowSpan{first, std::max(a.first + a.count, b.first + b.count) - first};
  };
  RowSpan now;
  for (const WindowOverlay* overlay : overlays) {
    if (overlaysPicture(*overlay, fit)) now = joined(now, {overlay->place.y, overlay->place.height});
  }
  const RowSpan rows = joined(overlaidShown_, now);
  overlaidShown_ = now;
  return rows;
}

void ImagePainter::drawWhole(const Frame& frame, PixelTarget target, PictureRect fit) {
  paintBorders(target, fit);
  scaler_.scale(frame.pixels, sourceSize(frame), target, fit);
  shownFit_ = {};
}

bool ShmImagePresenter::show(const Frame& frame, PictureRect fit, Overlays overlays) {
  XShmPresenter* images = image_.sharedMemory();
  if (images == nullptr) return false;
  const std::optional<PixelTarget> canvas = images->canvas(image_.size());
  if (!canvas) {
    image_.leaveSharedMemory();
    return false;
  }
  images->present(painter_.draw(frame, *canvas, fit, overlays));
  return true;
}

SDL_Surface* SurfaceImagePresenter::surface() const {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) failToDraw();
  return surface;
}

PictureSize SurfaceImagePresenter::outputSize() {
  const SDL_Surface* shown = surface();
  return {shown->w, shown->h};
}

bool SurfaceImagePresenter::show(const Frame& frame, PictureRect fit, Overlays overlays) {
  SDL_Surface* shown = surface();
  if (shown->format->format != kFramePixelFormat && shown->format->format != SDL_PIXELFORMAT_ARGB8888) {
    showConverted(frame, shown, fit, overlays);
    return true;
  }
  if (SDL_MUSTLOCK(shown)) SDL_LockSurface(shown);
  const std::vector<SDL_Rect> drawn = painter_.draw(
      frame, {static_cast<std::uint32_t*>(shown->pixels), shown->pitch / 4, {shown->w, shown->h}}, fit, overlays);
  if (SDL_MUSTLOCK(shown)) SDL_UnlockSurface(shown);
  if (!drawn.empty()) SDL_UpdateWindowSurfaceRects(window_, drawn.data(), static_cast<int>(drawn.size()));
  return true;
}

// A surface in another layout: the picture scaled whole, then converted.
void SurfaceImagePresenter::showConverted(const Frame& frame, SDL_Surface* surface, PictureRect fit,
                                          Overlays overlays) {
  const PictureSize output{surface->w, surface->h};
  converted_.resize(static_cast<std::size_t>(output.width) * static_cast<std::size_t>(output.height));
  const PixelTarget picture{converted_.data(), output.width, output};
  painter_.drawWhole(frame, picture, fit);
  for (const WindowOverlay* overlay : overlays) blendOverlay(*overlay, picture);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const int converted = SDL_ConvertPixels(output.width, output.height, kFramePixelFormat, converted_.data(),
                                          output.width * static_cast<int>(sizeof(std::uint32_t)),
                                          surface->format->format, surface->pixels, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (converted != 0) failToDraw();
  SDL_UpdateWindowSurface(window_);
}

}  // namespace velkor
