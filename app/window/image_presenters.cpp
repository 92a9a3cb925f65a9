#include "app/window/image_presenters.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>

namespace velkor {

namespace {

PictureSize sourceSize(const Frame& frame) { return {static_cast<int>(frame.width), static_cast<int>(frame.height)}; }

}  // namespace

std::vector<SDL_Rect> ImagePainter::draw(const Frame& frame, PixelTarget target, PictureRect fit,
                                         const SeekBarOverlay* bar) {
  const PictureSize output = target.size;
  const std::span<const std::uint8_t> changed = changedRows_.compare(frame);
  const bool whole = repaintAll_ || fit != shownFit_ || output != shownOutput_ || changedRows_.all();
  shownFit_ = fit;
  shownOutput_ = output;
  repaintAll_ = false;
  const RowSpan under = barRows(bar);
  if (whole) paintBorders(target, fit);
  std::span<const std::uint8_t> scaled = changed;
  if (!whole && under.count > 0 && fit.height > 0) {
    // The source rows that make the output rows under the bar, one more on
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
  if (bar != nullptr) blendSeekBar(*bar, target);
  if (whole) return {{0, 0, output.width, output.height}};
  // Only what changed goes to the display.
  std::vector<SDL_Rect> rects;
  for (const RowSpan& span : written) rects.push_back({fit.x, span.first, fit.width, span.count});
  return rects;
}

RowSpan ImagePainter::barRows(const SeekBarOverlay* bar) {
  RowSpan rows = barShown_;
  barShown_ = bar != nullptr ? RowSpan{bar->place.y, bar->place.height} : RowSpan{};
  if (rows.count == 0) return barShown_;
  if (barShown_.count == 0) return rows;
  const int first = std::min(rows.first, barShown_.first);
  const int end = std::max(rows.first + rows.count, barShown_.first + barShown_.count);
  return {first, end - first};
}

void ImagePainter::drawWhole(const Frame& frame, PixelTarget target, PictureRect fit) {
  paintBorders(target, fit);
  scaler_.scale(frame.pixels, sourceSize(frame), target, fit);
  shownFit_ = {};
}

bool ShmImagePresenter::show(const Frame& frame, PictureRect fit, const SeekBarOverlay* bar) {
  XShmPresenter* images = image_.sharedMemory();
  if (images == nullptr) return false;
  const std::optional<PixelTarget> canvas = images->canvas(image_.size());
  if (!canvas) {
    image_.leaveSharedMemory();
    return false;
  }
  images->present(painter_.draw(frame, *canvas, fit, bar));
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

bool SurfaceImagePresenter::show(const Frame& frame, PictureRect fit, const SeekBarOverlay* bar) {
  SDL_Surface* shown = surface();
  if (shown->format->format != kFramePixelFormat && shown->format->format != SDL_PIXELFORMAT_ARGB8888) {
    showConverted(frame, shown, fit, bar);
    return true;
  }
  if (SDL_MUSTLOCK(shown)) SDL_LockSurface(shown);
  const std::vector<SDL_Rect> drawn = painter_.draw(
      frame, {static_cast<std::uint32_t*>(shown->pixels), shown->pitch / 4, {shown->w, shown->h}}, fit, bar);
  if (SDL_MUSTLOCK(shown)) SDL_UnlockSurface(shown);
  if (!drawn.empty()) SDL_UpdateWindowSurfaceRects(window_, drawn.data(), static_cast<int>(drawn.size()));
  return true;
}

// A surface in another layout: the picture scaled whole, then converted.
void SurfaceImagePresenter::showConverted(const Frame& frame, SDL_Surface* surface, PictureRect fit,
                                          const SeekBarOverlay* bar) {
  const PictureSize output{surface->w, surface->h};
  converted_.resize(static_cast<std::size_t>(output.width) * static_cast<std::size_t>(output.height));
  const PixelTarget picture{converted_.data(), output.width, output};
  painter_.drawWhole(frame, picture, fit);
  if (bar != nullptr) blendSeekBar(*bar, picture);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const int converted = SDL_ConvertPixels(output.width, output.height, kFramePixelFormat, converted_.data(),
                                          output.width * static_cast<int>(sizeof(std::uint32_t)),
                                          surface->format->format, surface->pixels, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (converted != 0) failToDraw();
  SDL_UpdateWindowSurface(window_);
}

}  // namespace velkor
