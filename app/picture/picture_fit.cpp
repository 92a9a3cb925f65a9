#include "app/picture/picture_fit.h"

#include <algorithm>

namespace velkor {

namespace {

PictureRect centred(PictureSize output, PictureSize picture) {
  return {(output.width - picture.width) / 2, (output.height - picture.height) / 2, picture.width, picture.height};
}

}  // namespace

PictureRect fitPicture(PictureSize output, PictureSize unit, bool integerScale) {
  if (output.width <= 0 || output.height <= 0 || unit.width <= 0 || unit.height <= 0) return {};
  if (integerScale) {
    const int factor = std::min(output.width / unit.width, output.height / unit.height);
    if (factor >= 1) return centred(output, {unit.width * factor, unit.height * factor});
  }
  // Compare the shapes in integers: the output is wider than the unit when
  // width_o / height_o > width_u / height_u.
  const auto outputSpan = std::int64_t{output.width} * unit.height;
  const auto unitSpan = std::int64_t{unit.width} * output.height;
  if (outputSpan > unitSpan) {
    const auto width = static_cast<int>((std::int64_t{output.height} * unit.width + unit.height / 2) / unit.height);
    return centred(output, {width, output.height});
  }
  const auto height = static_cast<int>((std::int64_t{output.width} * unit.height + unit.width / 2) / unit.width);
  return centred(output, {output.width, height});
}

PictureRect fitWholeRows(PictureSize output, PictureSize unit, int lines) {
  if (lines <= 0 || output.height < lines || unit.height <= 0) return fitPicture(output, unit, false);
  const int height = output.height / lines * lines;
  const auto width = static_cast<int>((std::int64_t{height} * unit.width / unit.height) / 2 * 2);
  if (width > output.width) return fitPicture(output, unit, false);
  const auto even = [](int value) { return value / 2 * 2; };
  return {even((output.width - width) / 2), even((output.height - height) / 2), width, height};
}

}  // namespace velkor
