#include "app/web/page_crt.h"

#include <emscripten.h>

#include "app/picture/crt_look.h"

namespace {

// clang-format off
// The size of the look's picture the page wants, 0 x 0 for none.
EM_JS(void, pageCrtSize, (int* size), {
  const wanted = Module.page.crtSize ? Module.page.crtSize() : { width: 0, height: 0 };
  HEAP32[size >> 2] = wanted.width;
  HEAP32[(size >> 2) + 1] = wanted.height;
});
// The tables (rows of floats, as the shaders read them) and the constants
// for pictures of width x height from frames of sourceWidth x sourceHeight.
EM_JS(void, pageCrtTables, (int width, int height, int sourceWidth, int sourceHeight, const float* columns,
                            int columnsWidth, int columnsHeight, const float* lines, int linesWidth, int linesHeight,
                            int stripeWidth, float monitorGamma, float displayGamma, float maskDim, float maskGain), {
  const table = (at, tableWidth, tableHeight) => ({
    width: tableWidth, height: tableHeight,
    values: HEAPF32.slice(at >> 2, (at >> 2) + tableWidth * tableHeight),
  });
  Module.page.crtTables({
    width, height, sourceWidth, sourceHeight,
    columns: table(columns, columnsWidth, columnsHeight),
    lines: table(lines, linesWidth, linesHeight),
    stripeWidth, monitorGamma, displayGamma, maskDim, maskGain,
  });
});
// clang-format on

}  // namespace

namespace velkor {

void PageCrtTables::update(const Frame& frame) {
  int wanted[2] = {0, 0};
  pageCrtSize(wanted);
  if (wanted[0] <= 0 || wanted[1] <= 0) return;
  if (wanted[0] == width_ && wanted[1] == height_ && frame.width == sourceWidth_ && frame.height == sourceHeight_) {
    return;
  }
  width_ = wanted[0];
  height_ = wanted[1];
  sourceWidth_ = frame.width;
  sourceHeight_ = frame.height;
  const CrtShaderTable columns = crtColumnTable(width_, static_cast<int>(sourceWidth_));
  const CrtShaderTable lines = crtLineTable(height_, static_cast<int>(sourceHeight_));
  pageCrtTables(width_, height_, static_cast<int>(sourceWidth_), static_cast<int>(sourceHeight_), columns.values.data(),
                columns.width, columns.height, lines.values.data(), lines.width, lines.height, crtStripeWidth(width_),
                kCrtMonitorGamma, kCrtDisplayGamma, kCrtMaskDim, crtMaskGain());
}

}  // namespace velkor
