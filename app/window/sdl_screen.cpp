#include "app/window/sdl_screen.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/front_end/front_end.h"
#include "app/process_end/process_end.h"
#include "app/window/x_shm_presenter.h"
#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

constexpr double kAdapterRefreshHz = static_cast<double>(kDotClockHz) / VideoTiming::kDotsPerFrame;
constexpr double kRefreshTolerance = 0.5;
// A 32-bit 0x00RRGGBB word, as frames hold their pixels.
constexpr Uint32 kFramePixelFormat = SDL_PIXELFORMAT_RGB888;
// The raw grid of mode 13h, which the show starts in.
constexpr PictureSize kStartingSource{320, 400};

// Xlib ends the process itself when the X server goes away, with a line of
// its own and the run's files half-written; the run is ended our way instead.
int endRunOnLostDisplay(Display*) {
  abandonProcess("velkor: the display went away; the run ends and its unfinished files are removed\n", 1);
}

[[noreturn]] void failWithSdlError(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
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

// The starting window size, shrunk to fit the display's usable area keeping its shape.
PictureSize startingSize(const WindowSettings& options) {
  const PictureSize unit = unitSize(kStartingSource, options.aspect);
  PictureSize size{unit.width * static_cast<int>(options.scale), unit.height * static_cast<int>(options.scale)};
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

SdlScreen::SdlScreen(const WindowSettings& window, const PictureLook& look)
    : settings_(window), look_(look), scaler_(look.scaling) {
  if (!waylandReachable() && SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) failWithSdlError("cannot open the display");
  XSetIOErrorHandler(endRunOnLostDisplay);
  if (!showsOnScreen(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("neither X11 nor Wayland answers");
  }
  const PictureSize size = startingSize(window);
  // Hidden until the way of drawing is chosen: a renderer may make the window
  // again with another visual, and only the final window is ever shown.
  // Made for OpenGL where it can be, so that the CRT look can be had at any
  // time; SDL's own renderer would make the window so on X11 anyway. Where
  // the display can only do OpenGL in software, the window is drawn on the
  // processor and made without it.
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  const auto openWindow = [&](Uint32 extra) {
    return SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                            flags | extra);
  };
  // A renderer asked for by name (SDL_RENDER_DRIVER) is taken as it is.
  const bool rendererAsked = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  if (!rendererAsked) {
    window_ = openWindow(0);
    if (window_ != nullptr && onlySoftwareGl(window_)) {
      softwareGl_ = true;
    } else if (window_ != nullptr) {
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
  }
  if (window_ == nullptr) window_ = openWindow(SDL_WINDOW_OPENGL);
  if (window_ == nullptr) window_ = openWindow(0);
  if (window_ == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    failWithSdlError("cannot open a window");
  }
  if (!softwareGl_) renderer_ = SDL_CreateRenderer(window_, -1, rendererAsked ? 0 : SDL_RENDERER_ACCELERATED);
  if (renderer_ != nullptr && !rendererAsked && drawsThroughSoftwareGl(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    softwareGl_ = true;
  }
  if (renderer_ == nullptr) {
    // Straight to shared-memory images of the window, not through GL either:
    // our own where they can be had, else SDL's.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    presenter_ = XShmPresenter::open(window_);
    if (presenter_ == nullptr && SDL_GetWindowSurface(window_) == nullptr) {
      SDL_DestroyWindow(window_);
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      failWithSdlError("cannot draw in the window");
    }
  } else {
    SDL_RenderSetVSync(renderer_, 0);
  }
  if (look.crt) {
    if (const std::optional<std::string> reason = toggleCrt()) {
      presenter_.reset();
      if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
      SDL_DestroyWindow(window_);
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      throw ShowError("--crt", "needs OpenGL 3.3, which this display does not give (" + *reason + ")");
    }
  }
  SDL_ShowWindow(window_);
  if (window.fullscreen) setFullscreen(true);
}

std::optional<std::string> SdlScreen::toggleCrt() {
  if (softwareGl_ && crtSurface_ == nullptr) {
    crtSurface_ = std::make_unique<CrtSurface>(window_);
  } else if (!softwareGl_ && crt_ == nullptr) {
    try {
      crt_ = std::make_unique<GlCrtRenderer>(window_);
      crt_->setVsync(vsync_);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
  }
  crtOn_ = !crtOn_;
  repaintAll_ = true;
  return std::nullopt;
}

void SdlScreen::showCrt(const Frame& frame) {
  const PictureSize source{static_cast<int>(frame.width), static_cast<int>(frame.height)};
  PictureSize output;
  if (crtSurface_ != nullptr) {
    SDL_GetWindowSizeInPixels(window_, &output.width, &output.height);
    const PictureRect fit = fitPicture(output, unitSize(source, settings_.aspect), look_.integerScale);
    if (!crtSurface_->show(frame, output, fit, repaintAll_ || fit != shownFit_ || output != shownOutput_,
                           presenter_.get())) {
      leavePresenter();
    }
    shownFit_ = fit;
    shownOutput_ = output;
    repaintAll_ = false;
    return;
  }
  SDL_GL_GetDrawableSize(window_, &output.width, &output.height);
  crt_->show(frame, fitPicture(output, unitSize(source, settings_.aspect), look_.integerScale));
}

SdlScreen::~SdlScreen() {
  presenter_.reset();
  crtSurface_.reset();
  crt_.reset();
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlScreen::show(const Frame& frame) {
  if (crtOn_) {
    showCrt(frame);
  } else if (renderer_ != nullptr) {
    showThroughRenderer(frame);
  } else {
    showOnSurface(frame);
  }
}

void SdlScreen::showThroughRenderer(const Frame& frame) {
  const auto width = static_cast<int>(frame.width);
  const auto height = static_cast<int>(frame.height);
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const PictureRect fit =
      fitPicture({outputWidth, outputHeight}, unitSize({width, height}, settings_.aspect), look_.integerScale);
  const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const bool wholeMultiple = fit.width % width == 0 && fit.height % height == 0;
  if (look_.scaling == Scaling::Sharp && !wholeMultiple) {
    drawSharp(frame, target);
  } else {
    if (texture_ == nullptr || width != textureWidth_ || height != textureHeight_) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, kFramePixelFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
      if (texture_ == nullptr) failWithSdlError("cannot make the picture's texture");
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      textureWidth_ = width;
      textureHeight_ = height;
    }
    SDL_UpdateTexture(texture_, nullptr, frame.pixels.data(), width * static_cast<int>(sizeof(std::uint32_t)));
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  }
  SDL_RenderPresent(renderer_);
}

void SdlScreen::drawSharp(const Frame& frame, const SDL_Rect& target) {
  const PictureSize size{target.w, target.h};
  bool whole = false;
  if (scaled_ == nullptr || size != scaledSize_) {
    if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
    scaled_ = SDL_CreateTexture(renderer_, kFramePixelFormat, SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
    if (scaled_ == nullptr) failWithSdlError("cannot make the picture's texture");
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
  const int pitch = size.width * static_cast<int>(sizeof(std::uint32_t));
  for (const RowSpan& span : written) {
    const SDL_Rect rows{0, span.first, size.width, span.count};
    SDL_UpdateTexture(scaled_, &rows, scaledPixels_.data() + static_cast<std::ptrdiff_t>(span.first) * size.width,
                      pitch);
  }
  SDL_RenderCopy(renderer_, scaled_, nullptr, &target);
}

void SdlScreen::showOnSurface(const Frame& frame) {
  if (presenter_ != nullptr) {
    PictureSize output;
    SDL_GetWindowSizeInPixels(window_, &output.width, &output.height);
    if (const std::optional<PixelTarget> canvas = presenter_->canvas(output)) {
      presenter_->present(drawOnImage(frame, *canvas));
      return;
    }
    leavePresenter();
  }
  // The surface is made anew whenever the window's size changes.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) failWithSdlError("cannot draw in the window");
  if (surface->format->format != kFramePixelFormat && surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    const PictureSize source{static_cast<int>(frame.width), static_cast<int>(frame.height)};
    showConverted(frame, surface,
                  fitPicture({surface->w, surface->h}, unitSize(source, settings_.aspect), look_.integerScale));
    return;
  }
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const std::vector<SDL_Rect> drawn =
      drawOnImage(frame, {static_cast<std::uint32_t*>(surface->pixels), surface->pitch / 4, {surface->w, surface->h}});
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (!drawn.empty()) SDL_UpdateWindowSurfaceRects(window_, drawn.data(), static_cast<int>(drawn.size()));
}

std::vector<SDL_Rect> SdlScreen::drawOnImage(const Frame& frame, PixelTarget target) {
  const PictureSize source{static_cast<int>(frame.width), static_cast<int>(frame.height)};
  const PictureSize output = target.size;
  const PictureRect fit = fitPicture(output, unitSize(source, settings_.aspect), look_.integerScale);
  const std::span<const std::uint8_t> changed = changedRows_.compare(frame);
  const bool whole = repaintAll_ || fit != shownFit_ || output != shownOutput_ || changedRows_.all();
  shownFit_ = fit;
  shownOutput_ = output;
  repaintAll_ = false;
  if (whole) paintBorders(target, fit);
  const std::vector<RowSpan> written =
      scaler_.scale(frame.pixels, source, target, fit, whole ? std::span<const std::uint8_t>{} : changed);
  if (whole) return {{0, 0, output.width, output.height}};
  // Only what changed goes to the display.
  std::vector<SDL_Rect> rects;
  for (const RowSpan& span : written) rects.push_back({fit.x, span.first, fit.width, span.count});
  return rects;
}

void SdlScreen::leavePresenter() {
  presenter_.reset();
  repaintAll_ = true;
}

void SdlScreen::showConverted(const Frame& frame, SDL_Surface* surface, PictureRect fit) {
  // A window image in another layout: scaled whole, then converted.
  const PictureSize output{surface->w, surface->h};
  converted_.resize(static_cast<std::size_t>(output.width) * static_cast<std::size_t>(output.height));
  const PixelTarget target{converted_.data(), output.width, output};
  paintBorders(target, fit);
  scaler_.scale(frame.pixels, {static_cast<int>(frame.width), static_cast<int>(frame.height)}, target, fit);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const int converted = SDL_ConvertPixels(output.width, output.height, kFramePixelFormat, converted_.data(),
                                          output.width * static_cast<int>(sizeof(std::uint32_t)),
                                          surface->format->format, surface->pixels, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (converted != 0) failWithSdlError("cannot draw in the window");
  shownFit_ = {};
  SDL_UpdateWindowSurface(window_);
}

void SdlScreen::setFullscreen(bool on) {
  if (!hasWindowManager(window_)) {
    fillScreenWithoutWindowManager(on);
    return;
  }
  std::optional<SDL_DisplayMode> mode;
  if (on) {
    const int display = SDL_GetWindowDisplayIndex(window_);
    std::vector<SDL_DisplayMode> modes(static_cast<std::size_t>(std::max(0, SDL_GetNumDisplayModes(display))));
    for (std::size_t i = 0; i < modes.size(); ++i) SDL_GetDisplayMode(display, static_cast<int>(i), &modes[i]);
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(display, &desktop) == 0) mode = choose70HzMode(modes, desktop);
  }
  if (mode && SDL_SetWindowDisplayMode(window_, &*mode) != 0) mode.reset();
  const Uint32 flags = !on ? 0 : mode ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (SDL_SetWindowFullscreen(window_, flags) != 0) return;
  fullscreen_ = on;
  // Present in step with the display only at a mode of the adapter's rate.
  vsync_ = mode.has_value();
  if (crt_ != nullptr) crt_->setVsync(vsync_);
  if (renderer_ == nullptr) return;
  if (!vsync_ || SDL_RenderSetVSync(renderer_, 1) != 0) SDL_RenderSetVSync(renderer_, 0);
}

void SdlScreen::fillScreenWithoutWindowManager(bool on) {
  if (on == windowed_.has_value()) return;
  SDL_Rect target{};
  if (on) {
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &target) != 0) return;
    SDL_Rect windowed{};
    SDL_GetWindowPosition(window_, &windowed.x, &windowed.y);
    SDL_GetWindowSize(window_, &windowed.w, &windowed.h);
    windowed_ = windowed;
  } else {
    target = *windowed_;
    windowed_.reset();
  }
  // With nobody to frame or place it, the window takes the size and place it is given.
  SDL_SetWindowBordered(window_, on ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowPosition(window_, target.x, target.y);
  SDL_SetWindowSize(window_, target.w, target.h);
  if (on) SDL_RaiseWindow(window_);
  fullscreen_ = on;
  repaintAll_ = true;
}

}  // namespace velkor
