// The window the show is watched in, through SDL: the picture goes into the
// largest rectangle of the chosen shape, letterboxed in black, by one of the
// ways of putting it on screen (window_presenter): through SDL's renderer
// where there is a GPU, else scaled on the processor straight into the
// window's own image; the CRT look by OpenGL, or by the processor where
// OpenGL is done in software. The way is chosen once, when the window is
// opened, and again only when the CRT look is turned on or off, or the X
// server refuses the window's shared-memory images. In fullscreen it takes
// a display mode within 0.5 Hz of the adapter's 70.086 Hz where the display
// has one, and then presents in step with the display's refresh so that
// every frame is shown exactly once; elsewhere it presents at once and the
// desktop shows the newest frame at each refresh. On an X display with no
// window manager, which would leave a fullscreen window at its size while
// SDL lays the picture out for the screen's, fullscreen is a window moved
// and sized to cover the screen instead.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/front_end/inspection.h"
#include "app/picture/picture_fit.h"
#include "app/picture/picture_look.h"
#include "app/window/seek_bar_overlay.h"
#include "app/window/window_presenter.h"
#include "app/window/window_settings.h"
#include "platform/vga/frame.h"

namespace velkor {

// The window's title names the keys that are the window's own.
inline constexpr const char* kWindowTitle =
    "velkor - Esc quits, P pauses, M mutes, C CRT look, I inspector, F11 fullscreen, F12 screenshot";

// The mode to take for fullscreen among `modes`: one whose rate is within
// 0.5 Hz of 70.086 Hz, at the desktop's size if it has one, else the largest.
std::optional<SDL_DisplayMode> choose70HzMode(std::span<const SDL_DisplayMode> modes, const SDL_DisplayMode& desktop);

// The picture's size at scale 1: a 4:3 screen of 320 x 240 whatever the
// mode, or the source grid itself with square pixels.
PictureSize unitSize(PictureSize source, PictureAspect aspect);

class WindowImage;

// What the inspector beside the picture shows: the record of the frame on
// screen, and the scan line the pointer is on.
struct InspectorContent {
  const Inspection& inspection;
  std::optional<unsigned> hovered;
};

class SdlScreen {
 public:
  // Opens the window; throws std::runtime_error with SDL's reason.
  SdlScreen(const WindowSettings& window, const PictureLook& look);
  ~SdlScreen();
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;

  // Shows `frame`, with the seek bar of `bar` over it and the inspector of
  // `inspector` beside it where given.
  void show(const Frame& frame, const SeekBarContent* bar = nullptr, const InspectorContent* inspector = nullptr);
  // The scan line under the point (x, y) of the window, on the picture or
  // on the inspector as they were shown last; none elsewhere, or when the
  // inspector was not shown.
  std::optional<unsigned> scanLineAt(int x, int y) const;
  // Makes the window wider by the inspector's width for it, or narrower
  // again, where it is not fullscreen and the display has room.
  void makeRoomForInspector(bool on);
  // Whether the point (x, y) of the window, as SDL's mouse events give it,
  // lies on the seek bar's place over the picture shown last.
  bool onSeekBar(int x, int y) const;
  // The fraction of the timeline under column `x` of the window.
  double seekBarFractionAt(int x) const;
  void toggleFullscreen() { setFullscreen(!fullscreen_); }
  // Turns the CRT look on or off; where OpenGL cannot be had it stays off,
  // and the reason is returned.
  std::optional<std::string> toggleCrt();
  void setTitle(const std::string& title) { SDL_SetWindowTitle(window_.get(), title.c_str()); }
  // The window was uncovered or resized: the next frame is drawn whole.
  void repaintAll() { shown().repaintAll(); }

 private:
  // SDL's video, from before the window is opened until after it is gone.
  struct Video {
    // Throws std::runtime_error where no display answers.
    Video();
    ~Video() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
  };
  struct DestroyWindow {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
  };

  void openWindow();
  void choosePicturePresenter();
  std::unique_ptr<WindowPresenter> makeCrtPresenter();
  WindowPresenter& shown() { return crtOn_ ? *crt_ : *picture_; }
  // The picture's place for `frame` in what `presenter` draws into, as large as it is now.
  PictureRect pictureFit(const Frame& frame, WindowPresenter& presenter) const;
  void setFullscreen(bool on);
  void fillScreenWithoutWindowManager(bool on);
  // A point of the window, as SDL's mouse events give it, in the pixels of
  // what the picture was drawn into last (more of them on a high-density display).
  std::pair<int, int> inOutputPixels(int x, int y) const;

  WindowSettings settings_;
  PictureLook look_;
  Video video_;
  std::unique_ptr<SDL_Window, DestroyWindow> window_;
  // OpenGL is done in software, or only that can be had: the picture and
  // the CRT look are drawn on the processor.
  bool softwareGl_ = false;
  // The window's own image, where the processor draws the picture.
  std::unique_ptr<WindowImage> image_;
  std::unique_ptr<WindowPresenter> picture_;
  // The CRT look, made the first time it is asked for.
  std::unique_ptr<WindowPresenter> crt_;
  bool crtOn_ = false;
  // The seek bar as it was drawn last, and the size of what it was drawn into.
  WindowOverlay bar_;
  PictureRect barPlace_;
  // The inspector as it was drawn last, and the picture's place beside it
  // (none while it is not shown).
  WindowOverlay inspector_;
  std::optional<PictureRect> inspectedFit_;
  std::uint64_t inspectorFrame_ = 0;  // what it was painted for
  std::optional<unsigned> inspectorHovered_;
  PictureSize shownOutput_;
  bool fullscreen_ = false;
  bool vsync_ = false;
  // Where the window was before it was made to fill the screen by hand.
  std::optional<SDL_Rect> windowed_;
};

}  // namespace velkor
