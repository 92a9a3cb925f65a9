#include "app/window/x_shm_presenter.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace velkor {

namespace {

constexpr int kHostByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
constexpr int kPictureDepth = 24;
constexpr int kPictureBitsPerPixel = 32;

// Shared memory is the same memory only for a server on this host: one
// reached by a local socket (":0", "unix:0", or a socket's path).
bool isLocal(std::string_view display) {
  return display.starts_with(':') || display.starts_with("unix:") || display.starts_with('/');
}

// Xlib's error handler serves the whole process: errors that come on a
// presenter's connection are noted for it, which then gives up; those of
// other connections (SDL's) go on to the handler that was there before.
struct CaughtErrors {
  XErrorHandler previous = nullptr;
  std::vector<std::pair<Display*, bool*>> connections;
};
CaughtErrors caughtErrors;

int noteError(Display* display, XErrorEvent* error) {
  for (const auto& [connection, failed] : caughtErrors.connections) {
    if (connection == display) {
      *failed = true;
      return 0;
    }
  }
  return caughtErrors.previous != nullptr ? caughtErrors.previous(display, error) : 0;
}

void catchErrorsOf(Display* display, bool* failed) {
  if (caughtErrors.connections.empty()) caughtErrors.previous = XSetErrorHandler(noteError);
  caughtErrors.connections.emplace_back(display, failed);
}

void stopCatchingErrorsOf(Display* display) {
  std::erase_if(caughtErrors.connections, [display](const auto& entry) { return entry.first == display; });
  if (caughtErrors.connections.empty()) XSetErrorHandler(caughtErrors.previous);
}

}  // namespace

struct XShmPresenter::State {
  struct Image {
    XShmSegmentInfo segment{0, -1, nullptr, False};
    XImage* image = nullptr;
    bool attached = false;
    // Put, and the server has not yet said it has read it.
    bool reading = false;
    // Rows put from the other image since this one was drawn into.
    std::vector<std::uint8_t> outdated;
  };

  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  GC gc = nullptr;
  int completionEvent = 0;
  bool failed = false;
  std::array<Image, 2> images;
  int drawn = 0;  // the image holding the picture presented last
  PictureSize size;

  ~State() {
    freeImages();
    if (gc != nullptr) XFreeGC(display, gc);
    // Closing waits for the server to take all that was sent; its errors are still ours.
    XCloseDisplay(display);
    stopCatchingErrorsOf(display);
  }

  // The server takes its requests in order: it has finished with an image
  // before it sees the image let go, and the memory goes once both sides
  // have let go of it.
  void freeImages() {
    for (Image& image : images) {
      if (image.attached) XShmDetach(display, &image.segment);
      if (image.image != nullptr) XDestroyImage(image.image);
      if (image.segment.shmaddr != nullptr) shmdt(image.segment.shmaddr);
      if (image.segment.shmid >= 0) shmctl(image.segment.shmid, IPC_RMID, nullptr);
      image = Image{};
    }
    size = {};
  }

  // Both images at `size`, black; one round trip, to hear whether the server
  // could attach them.
  bool makeImages(PictureSize wanted) {
    freeImages();
    if (wanted.width <= 0 || wanted.height <= 0) return false;
    for (Image& image : images) {
      image.image = XShmCreateImage(display, visual, kPictureDepth, ZPixmap, nullptr, &image.segment,
                                    static_cast<unsigned>(wanted.width), static_cast<unsigned>(wanted.height));
      if (image.image == nullptr || image.image->bits_per_pixel != kPictureBitsPerPixel ||
          image.image->byte_order != kHostByteOrder || image.image->bytes_per_line % 4 != 0) {
        return false;
      }
      const auto bytes =
          static_cast<std::size_t>(image.image->bytes_per_line) * static_cast<std::size_t>(wanted.height);
      image.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
      if (image.segment.shmid < 0) return false;
      void* memory = shmat(image.segment.shmid, nullptr, 0);
      if (memory == reinterpret_cast<void*>(-1)) return false;
      image.segment.shmaddr = image.image->data = static_cast<char*>(memory);
      if (XShmAttach(display, &image.segment) == False) return false;
      image.attached = true;
      image.outdated.assign(static_cast<std::size_t>(wanted.height), 0);
    }
    XSync(display, False);
    for (Image& image : images) {
      // Marked for removal now that both sides hold it: it goes with the process, whatever way it ends.
      shmctl(image.segment.shmid, IPC_RMID, nullptr);
      image.segment.shmid = -1;
    }
    if (failed) return false;
    size = wanted;
    drawn = 0;
    return true;
  }

  // Takes what the server has said so far, without waiting for more.
  void takeEvents() {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != completionEvent) continue;
      const ShmSeg read = reinterpret_cast<const XShmCompletionEvent&>(event).shmseg;
      for (Image& image : images) {
        if (image.attached && image.segment.shmseg == read) image.reading = false;
      }
    }
  }

  // Draws from now on into the other image, after copying into it the rows
  // put from this one meanwhile (the server may be reading this one; reading
  // alongside it is safe).
  void turn() {
    const Image& from = images[static_cast<std::size_t>(drawn)];
    Image& to = images[static_cast<std::size_t>(1 - drawn)];
    const auto pitch = static_cast<std::size_t>(from.image->bytes_per_line);
    for (int row = 0; row < size.height;) {
      if (to.outdated[static_cast<std::size_t>(row)] == 0) {
        ++row;
        continue;
      }
      int end = row;
      while (end < size.height && to.outdated[static_cast<std::size_t>(end)] != 0) ++end;
      std::memcpy(to.image->data + static_cast<std::size_t>(row) * pitch,
                  from.image->data + static_cast<std::size_t>(row) * pitch,
                  static_cast<std::size_t>(end - row) * pitch);
      row = end;
    }
    std::fill(to.outdated.begin(), to.outdated.end(), 0);
    drawn = 1 - drawn;
  }
};

std::unique_ptr<XShmPresenter> XShmPresenter::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_FALSE || info.subsystem != SDL_SYSWM_X11) return nullptr;
  const char* name = XDisplayString(info.info.x11.display);
  if (name == nullptr || !isLocal(name)) return nullptr;
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return nullptr;
  auto state = std::make_unique<State>();
  state->display = display;
  state->window = info.info.x11.window;
  catchErrorsOf(display, &state->failed);
  if (XShmQueryExtension(display) == False) return nullptr;
  state->completionEvent = XShmGetEventBase(display) + ShmCompletion;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, state->window, &attributes) == 0 || state->failed) return nullptr;
  // The same words as SDL would put: a direct-colour visual (Xvfb's own) maps
  // them through the colour map as it does SDL's.
  const Visual* visual = attributes.visual;
  if (attributes.depth != kPictureDepth || visual == nullptr ||
      (visual->c_class != TrueColor && visual->c_class != DirectColor) || visual->red_mask != 0xFF0000 ||
      visual->green_mask != 0x00FF00 || visual->blue_mask != 0x0000FF) {
    return nullptr;
  }
  state->visual = attributes.visual;
  XGCValues values{};
  values.graphics_exposures = False;
  state->gc = XCreateGC(display, state->window, GCGraphicsExposures, &values);
  // Made now at the window's size, to find out before the show whether the server takes them.
  PictureSize size;
  SDL_GetWindowSizeInPixels(window, &size.width, &size.height);
  if (state->gc == nullptr || !state->makeImages(size)) return nullptr;
  return std::unique_ptr<XShmPresenter>(new XShmPresenter(std::move(state)));
}

XShmPresenter::XShmPresenter(std::unique_ptr<State> state) : state_(std::move(state)) {}

XShmPresenter::~XShmPresenter() = default;

std::optional<PixelTarget> XShmPresenter::canvas(PictureSize size) {
  State& state = *state_;
  state.takeEvents();
  if (state.failed) return std::nullopt;
  if (size != state.size && !state.makeImages(size)) {
    state.failed = true;
    return std::nullopt;
  }
  const auto reading = [&state](int image) { return state.images[static_cast<std::size_t>(image)].reading; };
  if (reading(0) && reading(1)) {
    // The server is two pictures behind: wait until it has taken all it was given.
    XSync(state.display, False);
    state.takeEvents();
    // Each put image has its word by then, or an error came instead.
    if (state.failed || (reading(0) && reading(1))) {
      state.failed = true;
      return std::nullopt;
    }
  }
  if (reading(state.drawn)) state.turn();
  XImage* image = state.images[static_cast<std::size_t>(state.drawn)].image;
  return PixelTarget{reinterpret_cast<std::uint32_t*>(image->data), image->bytes_per_line / 4, state.size};
}

void XShmPresenter::present(std::span<const SDL_Rect> rects) {
  State& state = *state_;
  if (state.failed) return;
  State::Image& image = state.images[static_cast<std::size_t>(state.drawn)];
  State::Image& other = state.images[static_cast<std::size_t>(1 - state.drawn)];
  std::vector<SDL_Rect> puts;
  const SDL_Rect whole{0, 0, state.size.width, state.size.height};
  for (const SDL_Rect& rect : rects) {
    SDL_Rect put;
    if (SDL_IntersectRect(&rect, &whole, &put) == SDL_TRUE) puts.push_back(put);
  }
  for (std::size_t i = 0; i < puts.size(); ++i) {
    const SDL_Rect& put = puts[i];
    // Only the last put asks for word: the server takes them in order.
    const Bool lastPut = i + 1 == puts.size() ? True : False;
    XShmPutImage(state.display, state.window, state.gc, image.image, put.x, put.y, put.x, put.y,
                 static_cast<unsigned>(put.w), static_cast<unsigned>(put.h), lastPut);
    std::fill_n(other.outdated.begin() + put.y, put.h, 1);
  }
  if (puts.empty()) return;
  image.reading = true;
  XFlush(state.display);
}

}  // namespace velkor
