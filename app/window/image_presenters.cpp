#include "app/window/image_presenters.h"

#include <cstddef>
#include <optional>
#include <span>

namespace velkor {

namespace {

PictureSize sourceSize(const Frame& frame) { return {static_cast<int>(frame.width), static_cast<int>(frame.height)}; }

}  // namespace

std::vector<SDL_Rect> ImagePainter::draw(const Frame& frame, PixelTarget target, PictureRect fit) {
  const PictureSize output = target.size;
  const std::span<const std::uint8_t> changed = changedRows_.compare(frame);
  const bool whole = repaintAll_ || fit != shownFit_ || output != shownOutput_ || changedRows_.all();
  shownFit_ = fit;
  shownOutput_ = output;
  repaintAll_ = false;
  if (whole) paintBorders(target, fit);
  const std::vector<RowSpan> written =
      scaler_.scale(frame.pixels, sourceSize(frame), target, fit, whole ? std::span<const std::uint8_t>{} : changed);
  if (whole) return {{0, 0, output.width, output.height}};
  // Only what changed goes to the display.
  std::vector<SDL_Rect> rects;
  for (const RowSpan& span : written) rects.push_back({fit.x, span.first, fit.width, span.count});
  return rects;
}

void ImagePainter::drawWhole(const Frame& frame, PixelTarget target, PictureRect fit) {
  paintBorders(target, fit);
  scaler_.scale(frame.pixels, sourceSize(frame), target, fit);
  shownFit_ = {};
}

bool ShmImagePresenter::show(const Frame& frame, PictureRect fit) {
  XShmPresenter* images = image_.sharedMemory();
  if (images == nullptr) return false;
  const std::optional<PixelTarget> canvas = images->canvas(image_.size());
  if (!canvas) {
    image_.leaveSharedMemory();
    return false;
  }
  images->present(painter_.draw(frame, *canvas, fit));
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

bool SurfaceImagePresenter::show(const Frame& frame, PictureRect fit) {
  SDL_Surface* shown = surface();
  if (shown->format->format != kFramePixelFormat && shown->format->format != SDL_PIXELFORMAT_ARGB8888) {
    showConverted(frame, shown, fit);
    return true;
  }
  if (SDL_MUSTLOCK(shown)) SDL_LockSurface(shown);
  const std::vector<SDL_Rect> drawn =
      painter_.draw(frame, {static_cast<std::uint32_t*>(shown->pixels), shown->pitch / 4, {shown->w, shown->h}}, fit);
  if (SDL_MUSTLOCK(shown)) SDL_UnlockSurface(shown);
  if (!drawn.empty()) SDL_UpdateWindowSurfaceRects(window_, drawn.data(), static_cast<int>(drawn.size()));
  return true;
}

// A surface in another layout: the picture scaled whole, then converted.
void SurfaceImagePresenter::showConverted(const Frame& frame, SDL_Surface* surface, PictureRect fit) {
  const PictureSize output{surface->w, surface->h};
  converted_.resize(static_cast<std::size_t>(output.width) * static_cast<std::size_t>(output.height));
  painter_.drawWhole(frame, {converted_.data(), output.width, output}, fit);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const int converted = SDL_ConvertPixels(output.width, output.height, kFramePixelFormat, converted_.data(),
                                          output.width * static_cast<int>(sizeof(std::uint32_t)),
                                          surface->format->format, surface->pixels, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (converted != 0) failToDraw();
  SDL_UpdateWindowSurface(window_);
}

}  // namespace velkor
