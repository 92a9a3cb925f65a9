// What the page's CRT shaders need of the processor's reference: its tables
// for the page's picture size and the frame's mode, and its constants,
// handed over whenever the page asks for another size or the mode changes.
// The page draws the look with WebGL 2 (app/web/crt_webgl.js); without it,
// it asks for no size and the picture stays sharp.
#pragma once

#include "platform/vga/frame.h"

namespace velkor {

class PageCrtTables {
 public:
  // Before `frame` goes to the page.
  void update(const Frame& frame);

 private:
  int width_ = 0;
  int height_ = 0;
  std::uint32_t sourceWidth_ = 0;
  std::uint32_t sourceHeight_ = 0;
};

}  // namespace velkor
