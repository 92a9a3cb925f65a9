// The window's own image, which the processor draws the picture into where
// there is no GPU. It is put through our X shared-memory images
// (x_shm_presenter) while the server takes them, else through SDL's window
// surface. The ways of drawing on it (the picture as it is, the CRT look)
// share one, so that once the server has refused the images none of them
// uses them again.
#pragma once

#include <SDL.h>

#include <memory>

#include "app/picture/picture_fit.h"
#include "app/window/x_shm_presenter.h"

namespace velkor {

class WindowImage {
 public:
  explicit WindowImage(SDL_Window* window) : window_(window), sharedMemory_(XShmPresenter::open(window)) {}

  SDL_Window* window() const { return window_; }
  PictureSize size() const {
    PictureSize size;
    SDL_GetWindowSizeInPixels(window_, &size.width, &size.height);
    return size;
  }
  // Null where the images cannot be had, or once the server has refused them.
  XShmPresenter* sharedMemory() const { return sharedMemory_.get(); }
  // The server refused the images: SDL's surface from now on.
  void leaveSharedMemory() { sharedMemory_.reset(); }

 private:
  SDL_Window* window_;
  std::unique_ptr<XShmPresenter> sharedMemory_;
};

}  // namespace velkor
