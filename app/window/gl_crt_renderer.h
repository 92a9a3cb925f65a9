// The CRT look in the window, drawn by OpenGL 3.3 with the shaders of
// app/crt_gl: the frame goes into a texture, pass 1 runs along the scan
// lines into a float target (only over the lines that changed since the
// frame before), pass 2 draws the picture's rectangle of the window, black
// around it. The weights come from app/picture/crt_look, the processor's
// reference, made again only when the picture's size or the mode changes.
// Needs a window made with SDL_WINDOW_OPENGL; has a context of its own,
// made current for each frame, so it can share the window with an SDL
// renderer that is used while the look is off.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "app/picture/crt_look.h"
#include "app/window/window_presenter.h"

namespace velkor {

class GlCrtRenderer final : public WindowPresenter {
 public:
  // Throws std::runtime_error saying why OpenGL 3.3 cannot be had.
  explicit GlCrtRenderer(SDL_Window* window);
  ~GlCrtRenderer() override;
  GlCrtRenderer(const GlCrtRenderer&) = delete;
  GlCrtRenderer& operator=(const GlCrtRenderer&) = delete;

  // The window's drawable.
  PictureSize outputSize() override;
  // The images laid over go by a third program, blended.
  bool show(const Frame& frame, PictureRect fit, Overlays overlays) override;
  void setVsync(bool on) override;
  // The OpenGL renderer's name, as the driver gives it.
  std::string rendererName() const;

  // The driver's functions and the renderer's objects.
  struct Gl;

 private:
  void makeTables(const Frame& frame, PictureRect fit);
  void drawOverlay(const WindowOverlay& overlay, int drawableHeight);

  SDL_Window* window_;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<Gl> gl_;
};

}  // namespace velkor
