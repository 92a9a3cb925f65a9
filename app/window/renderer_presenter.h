// The picture through SDL's renderer: the frame goes into a streaming
// texture drawn scaled into the picture's place by the GPU, at whole
// multiples and with --scaling nearest; otherwise sharp scaling is done on
// the processor by the scaler every front end uses (only the rows that
// changed; the GPU's linear filter would give lines shares up to a quarter
// off) and the picture is drawn as it is. Each image laid over it goes as a
// texture of its own, blended.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/picture/changed_rows.h"
#include "app/picture/picture_scaler.h"
#include "app/window/window_presenter.h"

namespace velkor {

class RendererPresenter final : public WindowPresenter {
 public:
  // Takes `renderer` over; it presents at once until told otherwise.
  RendererPresenter(SDL_Renderer* renderer, Scaling scaling);
  ~RendererPresenter() override;
  RendererPresenter(const RendererPresenter&) = delete;
  RendererPresenter& operator=(const RendererPresenter&) = delete;

  PictureSize outputSize() override;
  bool show(const Frame& frame, PictureRect fit, Overlays overlays) override;
  void setVsync(bool on) override;

 private:
  void drawWhole(const Frame& frame, const SDL_Rect& target);
  void drawSharp(const Frame& frame, const SDL_Rect& target);
  void drawOverlay(std::size_t slot, const WindowOverlay& overlay);

  SDL_Renderer* renderer_;
  Scaling scaling_;
  SDL_Texture* texture_ = nullptr;  // the frame as it is
  PictureSize textureSize_;
  // Sharp scaling: the picture scaled on the processor (only the rows of
  // changed source rows), drawn as it is.
  SDL_Texture* scaled_ = nullptr;
  PictureSize scaledSize_;
  std::vector<std::uint32_t> scaledPixels_;
  PictureScaler scaler_;
  ChangedRows changedRows_;
  // A texture for each overlay, by its place in the list.
  struct OverlayTexture {
    SDL_Texture* texture = nullptr;
    PictureSize size;
  };
  std::vector<OverlayTexture> overlays_;
};

}  // namespace velkor
