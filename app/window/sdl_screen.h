// The window the show is watched in, through SDL: frames go into a
// streaming texture and are drawn scaled into the largest rectangle of the
// chosen shape, letterboxed in black: by the GPU at whole multiples and with
// --scaling nearest; otherwise sharp scaling is done on the processor by the
// scaler every front end uses (only the rows that changed; the GPU's linear
// filter would give lines shares up to a quarter off) and the picture is
// drawn as it is. Where there is no GPU (no renderer, or OpenGL done in
// software) frames are scaled on the processor straight into the window's
// own image instead, at a fraction of the processor time, and on a local X
// display put to it without waiting for the server (x_shm_presenter). In
// fullscreen it takes a display mode within 0.5 Hz of the adapter's 70.086
// Hz where the display has one, and then presents in step with the display's
// refresh so that every frame is shown exactly once; elsewhere it presents
// at once and the desktop shows the newest frame at each refresh. On an X
// display with no window manager, which would leave a fullscreen window at
// its size while SDL lays the picture out for the screen's, fullscreen is a
// window moved and sized to cover the screen instead.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/picture/changed_rows.h"
#include "app/picture/picture_fit.h"
#include "app/picture/picture_look.h"
#include "app/picture/picture_scaler.h"
#include "app/window/crt_surface.h"
#include "app/window/gl_crt_renderer.h"
#include "app/window/window_settings.h"
#include "platform/vga/frame.h"

namespace velkor {

// The window's title names the keys that are the window's own.
inline constexpr const char* kWindowTitle =
    "velkor - Esc quits, P pauses, M mutes, C CRT look, F11 fullscreen, F12 screenshot";

// The mode to take for fullscreen among `modes`: one whose rate is within
// 0.5 Hz of 70.086 Hz, at the desktop's size if it has one, else the largest.
std::optional<SDL_DisplayMode> choose70HzMode(std::span<const SDL_DisplayMode> modes, const SDL_DisplayMode& desktop);

// The picture's size at scale 1: a 4:3 screen of 320 x 240 whatever the
// mode, or the source grid itself with square pixels.
PictureSize unitSize(PictureSize source, PictureAspect aspect);

class XShmPresenter;

class SdlScreen {
 public:
  // Opens the window; throws std::runtime_error with SDL's reason.
  SdlScreen(const WindowSettings& window, const PictureLook& look);
  ~SdlScreen();
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;

  void show(const Frame& frame);
  void toggleFullscreen() { setFullscreen(!fullscreen_); }
  // Turns the CRT look on or off; where OpenGL cannot be had it stays off,
  // and the reason is returned.
  std::optional<std::string> toggleCrt();
  void setTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }
  // The window was uncovered or resized: the next frame is drawn whole.
  void repaintAll() { repaintAll_ = true; }

 private:
  void showThroughRenderer(const Frame& frame);
  void showCrt(const Frame& frame);
  void showOnSurface(const Frame& frame);
  // Draws `frame` into the window's image `target`, which holds the picture
  // shown last: whole where the picture moved or was lost, else only the
  // rows of changed source rows. Returns the parts drawn.
  std::vector<SDL_Rect> drawOnImage(const Frame& frame, PixelTarget target);
  // The X server refused the presenter: SDL's surface from now on.
  void leavePresenter();
  void drawSharp(const Frame& frame, const SDL_Rect& target);
  void showConverted(const Frame& frame, SDL_Surface* surface, PictureRect fit);
  void setFullscreen(bool on);
  void fillScreenWithoutWindowManager(bool on);

  WindowSettings settings_;
  PictureLook look_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // none when drawing on the window's image
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  // Sharp scaling through the renderer: the picture scaled on the processor
  // (only the rows of changed source rows), drawn as it is.
  SDL_Texture* scaled_ = nullptr;
  PictureSize scaledSize_;
  std::vector<std::uint32_t> scaledPixels_;
  bool fullscreen_ = false;
  bool vsync_ = false;
  // The CRT look, made the first time it is asked for: by OpenGL, or by the
  // processor where OpenGL is done in software.
  bool softwareGl_ = false;
  std::unique_ptr<GlCrtRenderer> crt_;
  std::unique_ptr<CrtSurface> crtSurface_;
  bool crtOn_ = false;
  // Where the window was before it was made to fill the screen by hand.
  std::optional<SDL_Rect> windowed_;
  // Drawing on the window's image: our own shared-memory images put without
  // waiting for the server where they can be had (else SDL's surface), and
  // what is on them, to redraw only the rows that change.
  std::unique_ptr<XShmPresenter> presenter_;
  PictureScaler scaler_;
  ChangedRows changedRows_;
  std::vector<std::uint32_t> converted_;  // the picture before it is converted to the window image's layout
  PictureRect shownFit_;
  PictureSize shownOutput_;
  bool repaintAll_ = true;
};

}  // namespace velkor
