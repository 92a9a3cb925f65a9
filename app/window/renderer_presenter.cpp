#include "app/window/renderer_presenter.h"

#include <cstddef>
#include <span>

namespace velkor {

namespace {

constexpr int kPixelBytes = static_cast<int>(sizeof(std::uint32_t));

SDL_Texture* makeTexture(SDL_Renderer* renderer, PictureSize size, Uint32 format = kFramePixelFormat) {
  SDL_Texture* texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
  if (texture == nullptr) failWithSdlError("cannot make the picture's texture");
  return texture;
}

}  // namespace

RendererPresenter::RendererPresenter(SDL_Renderer* renderer, Scaling scaling)
    : renderer_(renderer), scaling_(scaling), scaler_(scaling) {
  SDL_RenderSetVSync(renderer_, 0);
}

RendererPresenter::~RendererPresenter() {
  for (const OverlayTexture& overlay : overlays_) {
    if (overlay.texture != nullptr) SDL_DestroyTexture(overlay.texture);
  }
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
}

PictureSize RendererPresenter::outputSize() {
  PictureSize size;
  SDL_GetRendererOutputSize(renderer_, &size.width, &size.height);
  return size;
}

bool RendererPresenter::show(const Frame& frame, PictureRect fit, Overlays overlays) {
  const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const bool wholeMultiple =
      fit.width % static_cast<int>(frame.width) == 0 && fit.height % static_cast<int>(frame.height) == 0;
  if (scaling_ == Scaling::Sharp && !wholeMultiple) {
    drawSharp(frame, target);
  } else {
    drawWhole(frame, target);
  }
  for (std::size_t slot = 0; slot < overlays.size(); ++slot) {
    const WindowOverlay& overlay = *overlays[slot];
    if (overlay.place.width > 0 && overlay.place.height > 0) drawOverlay(slot, overlay);
  }
  SDL_RenderPresent(renderer_);
  return true;
}

void RendererPresenter::setVsync(bool on) {
  if (!on || SDL_RenderSetVSync(renderer_, 1) != 0) SDL_RenderSetVSync(renderer_, 0);
}

// The frame as it is, scaled by the GPU to the nearest pixel.
void RendererPresenter::drawWhole(const Frame& frame, const SDL_Rect& target) {
  const PictureSize size{static_cast<int>(frame.width), static_cast<int>(frame.height)};
  if (texture_ == nullptr || size != textureSize_) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = makeTexture(renderer_, size);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    textureSize_ = size;
  }
  SDL_UpdateTexture(texture_, nullptr, frame.pixels.data(), size.width * kPixelBytes);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
}

void RendererPresenter::drawOverlay(std::size_t slot, const WindowOverlay& overlay) {
  if (overlays_.size() <= slot) overlays_.resize(slot + 1);
  OverlayTexture& made = overlays_[slot];
  const PictureSize size{overlay.place.width, overlay.place.height};
  if (made.texture == nullptr || size != made.size) {
    if (made.texture != nullptr) SDL_DestroyTexture(made.texture);
    made.texture = makeTexture(renderer_, size, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
    made.size = size;
  }
  SDL_UpdateTexture(made.texture, nullptr, overlay.pixels.data(), size.width * kPixelBytes);
  const SDL_Rect place{overlay.place.x, overlay.place.y, size.width, size.height};
  SDL_RenderCopy(renderer_, made.texture, nullptr, &place);
}

void RendererPresenter::drawSharp(const Frame& frame, const SDL_Rect& target) {
  const PictureSize size{target.w, target.h};
  bool whole = false;
  if (scaled_ == nullptr || size != scaledSize_) {
    if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
    scaled_ = makeTexture(renderer_, size);
    scaledSize_ = size;
    scaledPixels_.assign(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), 0);
    whole = true;
  }
  const std::span<const std::uint8_t> changed = changedRows_.compare(frame);
  whole = whole || changedRows_.all();
  const PixelTarget pixels{scaledPixels_.data(), size.width, size};
  const std::vector<RowSpan> written =
      scaler_.scale(frame.pixels, {static_cast<int>(frame.width), static_cast<int>(frame.height)}, pixels,
                    {0, 0, size.width, size.height}, whole ? std::span<const std::uint8_t>{} : changed);
  for (const RowSpan& span : written) {
    const SDL_Rect rows{0, span.first, size.width, span.count};
    SDL_UpdateTexture(scaled_, &rows, scaledPixels_.data() + static_cast<std::ptrdiff_t>(span.first) * size.width,
                      size.width * kPixelBytes);
  }
  SDL_RenderCopy(renderer_, scaled_, nullptr, &target);
}

}  // namespace velkor
