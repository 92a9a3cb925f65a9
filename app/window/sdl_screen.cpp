#include "app/window/sdl_screen.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/front_end/front_end.h"
#include "app/picture/inspector_view.h"
#include "app/process_end/process_end.h"
#include "app/window/crt_surface.h"
#include "app/window/gl_crt_renderer.h"
#include "app/window/image_presenters.h"
#include "app/window/renderer_presenter.h"
#include "app/window/window_image.h"
#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

constexpr double kAdapterRefreshHz = static_cast<double>(kDotClockHz) / VideoTiming::kDotsPerFrame;
constexpr double kRefreshTolerance = 0.5;
// The raw grid of mode 13h, which the show starts in.
constexpr PictureSize kStartingSource{320, 400};

// Xlib ends the process itself when the X server goes away, with a line of
// its own and the run's files half-written; the run is ended our way instead.
int endRunOnLostDisplay(Display*) {
  abandonProcess("velkor: the display went away; the run ends and its unfinished files are removed\n", 1);
}

// Whether the renderer draws through OpenGL done in software (Mesa's
// llvmpipe and kin, as on hosts without a GPU): drawing straight into the
// window's image costs a fraction of the processor time there.
bool drawsThroughSoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  const std::string_view driver(info.name);
  if (driver != "opengl" && driver != "opengles2") return false;
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
  if (name == nullptr) return false;
  const std::string_view glRenderer(reinterpret_cast<const char*>(name));
  return glRenderer.find("llvmpipe") != std::string_view::npos ||
         glRenderer.find("softpipe") != std::string_view::npos ||
         glRenderer.find("Software Rasterizer") != std::string_view::npos;
}

// Whether `window`'s X display can only give OpenGL done in software: it
// offers GLX but none of the ways a GPU's driver renders directly (DRI 1 to
// 3, NVIDIA's own), as Xvfb and most VNC servers do, and indirect rendering
// is not asked for. There the window draws on the processor, and the OpenGL
// libraries (with their LLVM and threads) need not even be loaded to find
// that out. Elsewhere, and where unsure, the renderer is made and asked.
bool onlySoftwareGl(SDL_Window* window) {
  if (std::getenv("LIBGL_ALWAYS_INDIRECT") != nullptr || SDL_GetHint(SDL_HINT_VIDEO_X11_FORCE_EGL) != nullptr) {
    return false;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_FALSE || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  const auto offers = [display](const char* extension) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    return XQueryExtension(display, extension, &opcode, &event, &error) == True;
  };
  if (!offers("GLX")) return false;
  for (const char* direct : {"DRI3", "DRI2", "XFree86-DRI", "NV-GLX"}) {
    if (offers(direct)) return false;
  }
  return true;
}

// Without XDG_RUNTIME_DIR a Wayland display can only be named by an absolute
// path; trying none spares a stray line from the Wayland library.
bool waylandReachable() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return std::getenv("XDG_RUNTIME_DIR") != nullptr || (display != nullptr && display[0] == '/');
}

// A renderer asked for by name (SDL_RENDER_DRIVER) is taken as it is.
bool rendererAskedFor() { return SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr; }

// SDL falls back on drivers that show nothing when no display answers;
// those count only when asked for by name (SDL_VIDEODRIVER).
bool showsOnScreen(const char* driver) {
  const std::string_view name = driver != nullptr ? driver : "";
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return (name != "offscreen" && name != "dummy") || (asked != nullptr && name == asked);
}

// Whether a window manager looks after `window`'s screen: on X, one that
// names itself on the root window as the desktop standard asks.
bool hasWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_FALSE || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &items, &left, &data) == Success &&
                     data != nullptr && items == 1;
  if (data != nullptr) XFree(data);
  return named;
}

constexpr PictureSize kMonitorUnit{kMonitorWidth, kMonitorHeight};

long long area(const SDL_DisplayMode& mode) { return static_cast<long long>(mode.w) * mode.h; }

// The starting window size, with the inspector beside the picture where it
// starts with one, shrunk to fit the display's usable area keeping its shape.
PictureSize startingSize(const WindowSettings& window, bool inspector) {
  const PictureSize picture = unitSize(kStartingSource, window.aspect);
  PictureSize size{picture.width * static_cast<int>(window.scale), picture.height * static_cast<int>(window.scale)};
  if (inspector) size.width += inspectorWidth(size.height);
  const PictureSize unit = size;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && (size.width > usable.w || size.height > usable.h)) {
    const PictureRect fitted = fitPicture({usable.w, usable.h}, unit, false);
    size = {fitted.width, fitted.height};
  }
  return size;
}

}  // namespace

std::optional<SDL_DisplayMode> choose70HzMode(std::span<const SDL_DisplayMode> modes, const SDL_DisplayMode& desktop) {
  std::optional<SDL_DisplayMode> chosen;
  for (const SDL_DisplayMode& mode : modes) {
    if (std::abs(mode.refresh_rate - kAdapterRefreshHz) > kRefreshTolerance) continue;
    const bool desktopSize = mode.w == desktop.w && mode.h == desktop.h;
    const bool chosenDesktopSize = chosen && chosen->w == desktop.w && chosen->h == desktop.h;
    if (!chosen || (desktopSize && !chosenDesktopSize) ||
        (desktopSize == chosenDesktopSize && area(mode) > area(*chosen))) {
      chosen = mode;
    }
  }
  return chosen;
}

PictureSize unitSize(PictureSize source, PictureAspect aspect) {
  return aspect == PictureAspect::Monitor ? kMonitorUnit : source;
}

SdlScreen::Video::Video() {
  if (!waylandReachable() && SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) failWithSdlError("cannot open the display");
  XSetIOErrorHandler(endRunOnLostDisplay);
  if (!showsOnScreen(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("neither X11 nor Wayland answers");
  }
}

SdlScreen::SdlScreen(const WindowSettings& window, const PictureLook& look) : settings_(window), look_(look) {
  openWindow();
  choosePicturePresenter();
  if (look.crt) {
    if (const std::optional<std::string> reason = toggleCrt()) {
      throw ShowError("--crt", "needs OpenGL 3.3, which this display does not give (" + *reason + ")");
    }
  }
  SDL_ShowWindow(window_.get());
  if (window.fullscreen) setFullscreen(true);
}

SdlScreen::~SdlScreen() = default;

// Hidden until the way of drawing is chosen: a renderer may make the window
// again with another visual, and only the final window is ever shown. Made
// for OpenGL where it can be, so that the CRT look can be had at any time;
// SDL's own renderer would make the window so on X11 anyway. Where the
// display can only do OpenGL in software, the window is drawn on the
// processor and made without it.
void SdlScreen::openWindow() {
  const PictureSize size = startingSize(settings_, look_.inspect);
  const auto open = [size](Uint32 extra) {
    return SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | extra);
  };
  if (!rendererAskedFor()) {
    window_.reset(open(0));
    if (window_ != nullptr && onlySoftwareGl(window_.get())) {
      softwareGl_ = true;
    } else {
      window_.reset();
    }
  }
  if (window_ == nullptr) window_.reset(open(SDL_WINDOW_OPENGL));
  if (window_ == nullptr) window_.reset(open(0));
  if (window_ == nullptr) failWithSdlError("cannot open a window");
}

// Through SDL's renderer where it is drawn by a GPU; else straight into the
// window's own image, not through GL either: through our own shared-memory
// images where they can be had, else SDL's.
void SdlScreen::choosePicturePresenter() {
  const bool asked = rendererAskedFor();
  SDL_Renderer* renderer =
      softwareGl_ ? nullptr : SDL_CreateRenderer(window_.get(), -1, asked ? 0 : SDL_RENDERER_ACCELERATED);
  if (renderer != nullptr && !asked && drawsThroughSoftwareGl(renderer)) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    softwareGl_ = true;
  }
  if (renderer != nullptr) {
    picture_ = std::make_unique<RendererPresenter>(renderer, look_.scaling);
    return;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  image_ = std::make_unique<WindowImage>(window_.get());
  if (image_->sharedMemory() != nullptr) {
    picture_ = std::make_unique<ShmImagePresenter>(*image_, look_.scaling);
  } else if (SDL_GetWindowSurface(window_.get()) != nullptr) {
    picture_ = std::make_unique<SurfaceImagePresenter>(window_.get(), look_.scaling);
  } else {
    failToDraw();
  }
}

// By OpenGL, or by the processor where OpenGL is done in software.
std::unique_ptr<WindowPresenter> SdlScreen::makeCrtPresenter() {
  if (softwareGl_) return std::make_unique<CrtSurface>(*image_);
  return std::make_unique<GlCrtRenderer>(window_.get());
}

std::optional<std::string> SdlScreen::toggleCrt() {
  if (crt_ == nullptr) {
    try {
      crt_ = makeCrtPresenter();
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    crt_->setVsync(vsync_);
  }
  crtOn_ = !crtOn_;
  shown().repaintAll();
  return std::nullopt;
}

PictureRect SdlScreen::pictureFit(const Frame& frame, WindowPresenter& presenter) const {
  const PictureSize source{static_cast<int>(frame.width), static_cast<int>(frame.height)};
  return fitPicture(presenter.outputSize(), unitSize(source, settings_.aspect), look_.integerScale);
}

void SdlScreen::show(const Frame& frame, const SeekBarContent* bar, const InspectorContent* inspector) {
  WindowPresenter& presenter = shown();
  PictureRect fit = pictureFit(frame, presenter);
  shownOutput_ = presenter.outputSize();
  std::vector<const WindowOverlay*> overlays;
  inspectedFit_.reset();
  if (inspector != nullptr) {
    const PictureSize source{static_cast<int>(frame.width), static_cast<int>(frame.height)};
    const InspectorSplit split =
        splitForInspector(shownOutput_, unitSize(source, settings_.aspect), look_.integerScale);
    fit = split.picture;
    inspectedFit_ = fit;
    // Painted again only when there is something new to show.
    const std::uint64_t number = inspector->inspection.frame;
    if (split.inspector != inspector_.place || number != inspectorFrame_ || inspector->hovered != inspectorHovered_) {
      inspector_.place = split.inspector;
      inspector_.opaque = true;
      inspector_.pixels.resize(static_cast<std::size_t>(std::max(split.inspector.width, 0)) *
                               static_cast<std::size_t>(std::max(split.inspector.height, 0)));
      paintInspector(inspector->inspection,
                     {inspector_.pixels.data(), split.inspector.width, {split.inspector.width, split.inspector.height}},
                     inspector->hovered);
      inspectorFrame_ = number;
      inspectorHovered_ = inspector->hovered;
    }
    overlays.push_back(&inspector_);
  }
  barPlace_ = seekBarPlace(fit);
  if (bar != nullptr) {
    paintSeekBar(*bar, barPlace_, bar_);
    overlays.push_back(&bar_);
  }
  if (!presenter.show(frame, fit, overlays)) {
    // The X server refused our shared-memory images: SDL's surface from now on.
    picture_ = std::make_unique<SurfaceImagePresenter>(window_.get(), look_.scaling);
    show(frame, bar, inspector);
  }
}

std::optional<unsigned> SdlScreen::scanLineAt(int x, int y) const {
  if (!inspectedFit_) return std::nullopt;
  const auto [column, row] = inOutputPixels(x, y);
  const PictureRect& picture = *inspectedFit_;
  const PictureRect& beside = inspector_.place;
  const bool onPicture = column >= picture.x && column < picture.x + picture.width;
  const bool onInspector = column >= beside.x && column < beside.x + beside.width;
  if (!onPicture && !onInspector) return std::nullopt;
  return velkor::scanLineAt(picture.height, row - picture.y);
}

void SdlScreen::makeRoomForInspector(bool on) {
  if (fullscreen_) return;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_.get(), &width, &height);
  const int room = inspectorWidth(height);
  int wanted = on ? width + room : width - room;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_.get()), &usable) == 0) {
    wanted = std::min(wanted, usable.w);
  }
  if (wanted > 0 && wanted != width) SDL_SetWindowSize(window_.get(), wanted, height);
  shown().repaintAll();
}

std::pair<int, int> SdlScreen::inOutputPixels(int x, int y) const {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_.get(), &width, &height);
  if (width <= 0 || height <= 0) return {x, y};
  return {static_cast<int>(static_cast<long long>(x) * shownOutput_.width / width),
          static_cast<int>(static_cast<long long>(y) * shownOutput_.height / height)};
}

bool SdlScreen::onSeekBar(int x, int y) const {
  const auto [column, row] = inOutputPixels(x, y);
  return column >= barPlace_.x && column < barPlace_.x + barPlace_.width && row >= barPlace_.y &&
         row < barPlace_.y + barPlace_.height;
}

double SdlScreen::seekBarFractionAt(int x) const { return seekBarFraction(barPlace_, inOutputPixels(x, 0).first); }

void SdlScreen::setFullscreen(bool on) {
  if (!hasWindowManager(window_.get())) {
    fillScreenWithoutWindowManager(on);
    return;
  }
  std::optional<SDL_DisplayMode> mode;
  if (on) {
    const int display = SDL_GetWindowDisplayIndex(window_.get());
    std::vector<SDL_DisplayMode> modes(static_cast<std::size_t>(std::max(0, SDL_GetNumDisplayModes(display))));
    for (std::size_t i = 0; i < modes.size(); ++i) SDL_GetDisplayMode(display, static_cast<int>(i), &modes[i]);
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(display, &desktop) == 0) mode = choose70HzMode(modes, desktop);
  }
  if (mode && SDL_SetWindowDisplayMode(window_.get(), &*mode) != 0) mode.reset();
  const Uint32 flags = !on ? 0 : mode ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (SDL_SetWindowFullscreen(window_.get(), flags) != 0) return;
  fullscreen_ = on;
  // Present in step with the display only at a mode of the adapter's rate.
  vsync_ = mode.has_value();
  if (crt_ != nullptr) crt_->setVsync(vsync_);
  picture_->setVsync(vsync_);
}

void SdlScreen::fillScreenWithoutWindowManager(bool on) {
  if (on == windowed_.has_value()) return;
  SDL_Rect target{};
  if (on) {
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_.get()), &target) != 0) return;
    SDL_Rect windowed{};
    SDL_GetWindowPosition(window_.get(), &windowed.x, &windowed.y);
    SDL_GetWindowSize(window_.get(), &windowed.w, &windowed.h);
    windowed_ = windowed;
  } else {
    target = *windowed_;
    windowed_.reset();
  }
  // With nobody to frame or place it, the window takes the size and place it is given.
  SDL_SetWindowBordered(window_.get(), on ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowPosition(window_.get(), target.x, target.y);
  SDL_SetWindowSize(window_.get(), target.w, target.h);
  if (on) SDL_RaiseWindow(window_.get());
  fullscreen_ = on;
  shown().repaintAll();
}

}  // namespace velkor
