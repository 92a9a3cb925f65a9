#include "app/picture/crt_look.h"

#include "app/picture/crt_pass_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace velkor {

namespace {

// Widths along the line in mode 13h pixels (two dots of the 25 MHz dot
// clock each; text mode's pixels are single dots, 720 across the same width).
constexpr double kGraphicsPixelsAcross = 320;
// The video amplifier's blur: the standard deviation of its response.
constexpr double kSoftness = 0.3;
// The glow around bright pixels: its standard deviation, and its share of the light.
constexpr double kGlowWidth = 1.5;
constexpr double kGlowShare = 0.12;
// The beam's spot, standard deviation in scan lines: on a dark line, and on a bright one.
constexpr double kNarrowBeam = 0.36;
constexpr double kWideBeam = 0.48;
// How far out a Gaussian is followed, in standard deviations, and the
// smallest weight kept.
constexpr double kReach = 4;
constexpr double kNegligible = 1e-4;

// The light the tube gives off for each 8-bit channel value.
constexpr int kLevels = 256;
using crt::kColumnBlock;
using crt::kEncodeSteps;

struct Tables {
  std::array<float, kLevels> light;
  // The display's 8-bit value of each step.
  std::array<std::uint32_t, kEncodeSteps + 1> encoded;
  // The same by the bits of the light, as the passes read it.
  std::array<std::uint32_t, crt::kLevelBuckets> levels;
  std::array<std::uint64_t, crt::kGreyBuckets> greyLevels;
};

// The level the encoding gives the light of clamped `bits`.
std::uint32_t levelOfBits(const Tables& t, std::int32_t bits) {
  float light;
  std::memcpy(&light, &bits, sizeof light);
  return t.encoded[static_cast<std::size_t>(crt::encodeStep(light))];
}

// A bucket's entry (crt::kLevelBuckets) of a rising function `level` of
// the bits [first, last]: a bucket whose last pattern is one level up has
// that level start in it once, found by halving.
template <typename Level>
std::uint32_t bucketEntry(std::int32_t first, std::int32_t last, Level level) {
  const std::uint32_t starting = level(first);
  const std::uint32_t ending = level(last);
  if (ending > starting + 1) throw std::logic_error("CRT look: two levels start in one bucket of the encoding");
  if (ending == starting) return starting | crt::kNoLevelStart << crt::kLevelStartShift;
  std::int32_t below = first;  // of the level
  std::int32_t above = last;   // of the next
  while (above - below > 1) {
    const std::int32_t middle = below + (above - below) / 2;
    (level(middle) == starting ? below : above) = middle;
  }
  return starting | static_cast<std::uint32_t>(above - first) << crt::kLevelStartShift;
}

void makeLevels(Tables& t) {
  const auto bucketBits = [](std::int32_t firstBucket, std::size_t bucket, std::int32_t top) {
    const std::int32_t first = (firstBucket + static_cast<std::int32_t>(bucket)) << crt::kLevelBucketBits;
    return std::pair{first, std::min(first + static_cast<std::int32_t>(crt::kNoLevelStart - 1), top)};
  };
  for (std::size_t bucket = 0; bucket < crt::kLevelBuckets; ++bucket) {
    const auto [first, last] = bucketBits(crt::kFirstLevelBucket, bucket, crt::kLightOneBits);
    t.levels[bucket] = bucketEntry(first, last, [&](std::int32_t bits) { return levelOfBits(t, bits); });
  }
  // Behind the grille, as a grey block's sums are encoded.
  const std::array<float, 3> mask = crtMaskAt(0, kCrtTriadsAcross);
  for (std::size_t bucket = 0; bucket < crt::kGreyBuckets; ++bucket) {
    const auto [first, last] = bucketBits(crt::kFirstGreyBucket, bucket, crt::kGreyTopBits);
    std::uint64_t entry = 0;
    for (std::size_t half = 0; half < 2; ++half) {
      const float behind = mask[half];  // the stripe's channel, then another
      entry |= std::uint64_t{bucketEntry(first, last,
                                         [&](std::int32_t bits) {
                                           float sum;
                                           std::memcpy(&sum, &bits, sizeof sum);
                                           return levelOfBits(t, crt::lightBits(sum * behind));
                                         })}
               << (32 * half);
    }
    t.greyLevels[bucket] = entry;
  }
}

const Tables& tables() {
  static const Tables made = [] {
    Tables t{};
    for (int level = 0; level < kLevels; ++level) {
      t.light[static_cast<std::size_t>(level)] = static_cast<float>(std::pow(level / 255.0, double{kCrtMonitorGamma}));
    }
    for (int step = 0; step <= kEncodeSteps; ++step) {
      const double root = static_cast<double>(step) / kEncodeSteps;
      t.encoded[static_cast<std::size_t>(step)] =
          static_cast<std::uint32_t>(std::lround(255.0 * std::pow(root * root, 1.0 / double{kCrtDisplayGamma})));
    }
    makeLevels(t);
    return t;
  }();
  return made;
}

double normalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }
double normalPdf(double z) { return std::exp(-0.5 * z * z) / std::sqrt(2.0 * M_PI); }
// An antiderivative of the normal CDF.
double cdfIntegral(double z) { return z * normalCdf(z) + normalPdf(z); }

// How much of source cell [k, k + 1] a Gaussian of `sigma` spreads onto
// [from, to], on average over it, is (edgeIntegral(k + 1) - edgeIntegral(k))
// / (to - from): each the integral over [from, to] of what it spreads there
// from everything below `edge`.
double edgeIntegral(double edge, double from, double to, double sigma) {
  return sigma * (cdfIntegral((edge - from) / sigma) - cdfIntegral((edge - to) / sigma));
}

// The mean over [from, to] of a Gaussian of `sigma` around `centre`.
double spotShare(double centre, double from, double to, double sigma) {
  return (normalCdf((to - centre) / sigma) - normalCdf((from - centre) / sigma)) / (to - from);
}

// Taps for `outputs` cells over `sources`, each source cell's weight given
// by weightsOf(cell, source) for the sets of weights it makes (one or two),
// over the source cells within `reach` of the output cell.
template <std::size_t Sets, typename WeightsOf>
std::array<CrtTaps, Sets> makeTaps(int outputs, int sources, double reach, WeightsOf weightsOf) {
  std::array<CrtTaps, Sets> made;
  std::vector<std::vector<std::array<double, Sets>>> kept(static_cast<std::size_t>(outputs));
  std::vector<int> firsts(static_cast<std::size_t>(outputs));
  const double step = static_cast<double>(sources) / outputs;
  int taps = 1;
  for (int cell = 0; cell < outputs; ++cell) {
    const int low = std::max(0, static_cast<int>(std::floor(cell * step - reach)));
    const int high = std::min(sources - 1, static_cast<int>(std::ceil((cell + 1) * step + reach)));
    std::vector<std::array<double, Sets>> weights;
    int first = low;
    for (int source = low; source <= high; ++source) {
      const std::array<double, Sets> w = weightsOf(cell, source);
      const bool counts = *std::max_element(w.begin(), w.end()) >= kNegligible;
      if (weights.empty() && !counts) {
        first = source + 1;
        continue;
      }
      weights.push_back(w);
    }
    while (!weights.empty() && *std::max_element(weights.back().begin(), weights.back().end()) < kNegligible) {
      weights.pop_back();
    }
    if (weights.empty()) first = std::min(first, sources - 1);
    taps = std::max(taps, static_cast<int>(weights.size()));
    kept[static_cast<std::size_t>(cell)] = std::move(weights);
    firsts[static_cast<std::size_t>(cell)] = first;
  }
  for (CrtTaps& set : made) {
    set.taps = taps;
    set.first.resize(static_cast<std::size_t>(outputs));
    set.weights.assign(static_cast<std::size_t>(outputs) * static_cast<std::size_t>(taps), 0.0f);
  }
  for (int cell = 0; cell < outputs; ++cell) {
    // Every cell reads `taps` source cells, all inside the source: a cell
    // near the end starts earlier, its weights placed further in.
    const int first = std::min(firsts[static_cast<std::size_t>(cell)], sources - taps);
    const int offset = firsts[static_cast<std::size_t>(cell)] - first;
    const auto& weights = kept[static_cast<std::size_t>(cell)];
    for (std::size_t set = 0; set < Sets; ++set) {
      made[set].first[static_cast<std::size_t>(cell)] = first;
      for (std::size_t i = 0; i < weights.size(); ++i) {
        made[set].weights[static_cast<std::size_t>(cell) * static_cast<std::size_t>(taps) +
                          static_cast<std::size_t>(offset) + i] = static_cast<float>(weights[i][set]);
      }
    }
  }
  return made;
}

}  // namespace

CrtTaps crtColumnTaps(int outputWidth, int sourceWidth) {
  const double pixel = sourceWidth / kGraphicsPixelsAcross;  // a mode 13h pixel in source cells
  const double softness = kSoftness * pixel;
  const double glow = kGlowWidth * pixel;
  const double step = static_cast<double>(sourceWidth) / outputWidth;
  // A source cell's right edge is the next one's left: its integrals are made once a column.
  struct Edge {
    int column = -1;
    int at = 0;
    double soft = 0;
    double glow = 0;
  } right;
  auto [taps] = makeTaps<1>(outputWidth, sourceWidth, kReach * glow, [&](int column, int source) {
    const double from = column * step;
    const double to = (column + 1) * step;
    const auto integrals = [&](int at) {
      if (right.column == column && right.at == at) return right;
      return Edge{column, at, edgeIntegral(at, from, to, softness), edgeIntegral(at, from, to, glow)};
    };
    const Edge left = integrals(source);
    right = integrals(source + 1);
    return std::array<double, 1>{(1 - kGlowShare) * ((right.soft - left.soft) / (to - from)) +
                                 kGlowShare * ((right.glow - left.glow) / (to - from))};
  });
  return taps;
}

CrtLineTaps crtLineTaps(int outputHeight, int sourceLines) {
  const double step = static_cast<double>(sourceLines) / outputHeight;
  auto [narrow, wide] = makeTaps<2>(outputHeight, sourceLines, kReach * kWideBeam, [&](int row, int line) {
    const double from = row * step;
    const double to = (row + 1) * step;
    const double centre = line + 0.5;
    return std::array<double, 2>{spotShare(centre, from, to, kNarrowBeam), spotShare(centre, from, to, kWideBeam)};
  });
  return {std::move(narrow), std::move(wide.weights)};
}

CrtShaderTable crtColumnTable(int outputWidth, int sourceWidth) {
  const CrtTaps columns = crtColumnTaps(outputWidth, sourceWidth);
  CrtShaderTable table{columns.taps + 1, outputWidth, {}};
  for (int x = 0; x < outputWidth; ++x) {
    table.values.push_back(static_cast<float>(columns.first[static_cast<std::size_t>(x)]));
    const auto weights = columns.weights.begin() + static_cast<std::ptrdiff_t>(x) * columns.taps;
    table.values.insert(table.values.end(), weights, weights + columns.taps);
  }
  return table;
}

CrtShaderTable crtLineTable(int outputHeight, int sourceLines) {
  const CrtLineTaps lines = crtLineTaps(outputHeight, sourceLines);
  const int taps = lines.narrow.taps;
  CrtShaderTable table{2 * taps + 1, outputHeight, {}};
  for (int y = 0; y < outputHeight; ++y) {
    table.values.push_back(static_cast<float>(lines.narrow.first[static_cast<std::size_t>(y)]));
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * taps;
    table.values.insert(table.values.end(), lines.narrow.weights.begin() + at,
                        lines.narrow.weights.begin() + at + taps);
    table.values.insert(table.values.end(), lines.wide.begin() + at, lines.wide.begin() + at + taps);
  }
  return table;
}

int crtStripeWidth(int outputWidth) {
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(outputWidth) / (3 * kCrtTriadsAcross))));
}

int crtStripeAt(int x, int outputWidth) { return x / crtStripeWidth(outputWidth) % 3; }

float crtMaskGain() { return 3.0f / (1.0f + 2.0f * kCrtMaskDim); }

std::array<float, 3> crtMaskAt(int x, int outputWidth) {
  const int stripe = crtStripeAt(x, outputWidth);
  std::array<float, 3> mask{};
  for (int channel = 0; channel < 3; ++channel) {
    mask[static_cast<std::size_t>(channel)] = crtMaskGain() * (channel == stripe ? 1.0f : kCrtMaskDim);
  }
  return mask;
}

float crtLight(std::uint8_t value) { return tables().light[value]; }

std::uint8_t crtEncode(float light) {
  return static_cast<std::uint8_t>(tables().encoded[static_cast<std::size_t>(crt::encodeStep(light))]);
}

CrtLook::CrtLook(int width, int height, unsigned threads, const crt::Passes& passes)
    : width_(width),
      height_(height),
      stride_((static_cast<std::size_t>(width) + kColumnBlock - 1) / kColumnBlock * kColumnBlock),
      passes_(passes),
      picture_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
      workers_(threads) {
  lines_ = crtLineTaps(height_, 1);  // replaced by the first frame's
  for (auto& channel : mask_) channel.resize(stride_);
  stripePlace_.resize(stride_);
  for (int x = 0; x < width_; ++x) {
    const std::array<float, 3> mask = crtMaskAt(x, width_);
    for (std::size_t channel = 0; channel < 3; ++channel) mask_[channel][static_cast<std::size_t>(x)] = mask[channel];
    stripePlace_[static_cast<std::size_t>(x)] = 1u << 8 * (2 - crtStripeAt(x, width_));
  }
}

void CrtLook::setSource(std::uint32_t sourceWidth, std::uint32_t sourceHeight) {
  if (sourceWidth != sourceWidth_) {
    const CrtTaps columns = crtColumnTaps(width_, static_cast<int>(sourceWidth));
    const auto taps = static_cast<std::size_t>(columns.taps);
    reach_.assign(sourceWidth, PixelReach{});
    std::vector<int> last(sourceWidth, -1);
    for (int x = 0; x < width_; ++x) {
      for (std::size_t i = 0; i < taps; ++i) {
        if (columns.weights[static_cast<std::size_t>(x) * taps + i] == 0.0f) continue;
        const auto source = static_cast<std::size_t>(columns.first[static_cast<std::size_t>(x)]) + i;
        if (last[source] < 0) reach_[source].firstColumn = x;
        last[source] = x;
      }
    }
    std::size_t at = 0;
    for (std::size_t source = 0; source < sourceWidth; ++source) {
      PixelReach& reach = reach_[source];
      reach.columns = last[source] < 0 ? 0 : last[source] + 1 - reach.firstColumn;
      reach.weights = at;
      at += static_cast<std::size_t>(reach.columns);
    }
    // Columns between the first and the last that a pixel reaches with a
    // weight of zero add nothing: +0 to a sum that is never -0.
    reachWeights_.assign(at, 0.0f);
    for (int x = 0; x < width_; ++x) {
      for (std::size_t i = 0; i < taps; ++i) {
        const auto source = static_cast<std::size_t>(columns.first[static_cast<std::size_t>(x)]) + i;
        const PixelReach& reach = reach_[source];
        if (x < reach.firstColumn || x >= reach.firstColumn + reach.columns) continue;
        reachWeights_[reach.weights + static_cast<std::size_t>(x - reach.firstColumn)] =
            columns.weights[static_cast<std::size_t>(x) * taps + i];
      }
    }
    // A field of one colour repeats along a line as the column taps and the
    // grille both do: every so many output columns, where that is short.
    const int taps_period = width_ / std::gcd(width_, static_cast<int>(sourceWidth));
    const int grille_period = 3 * crtStripeWidth(width_);
    const int period = std::lcm(taps_period, grille_period);
    period_ = static_cast<std::size_t>(period) <= kColumnBlock / 2 ? static_cast<std::size_t>(period) : 0;
  }
  if (sourceHeight != sourceHeight_) lines_ = crtLineTaps(height_, static_cast<int>(sourceHeight));
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  changedLines_.forget();
  along_.assign(std::size_t{sourceHeight} * 3 * stride_, 0.0f);
  dark_.assign(sourceHeight, 0);
  grey_.assign(sourceHeight, 0);
  heldBy_.resize(sourceHeight);
  std::iota(heldBy_.begin(), heldBy_.end(), 0);
  blocks_.assign(std::size_t{sourceHeight} * (stride_ / kColumnBlock), 0);
}

bool CrtLook::alongLine(const std::uint32_t* line, bool grey, float* out) const {
  const Tables& t = tables();
  bool lit = false;
  for (std::size_t source = 0; source < sourceWidth_; ++source) {
    const std::uint32_t pixel = line[source];
    // A black pixel's light is zero in every channel: it adds nothing.
    if ((pixel & 0xFFFFFF) == 0) continue;
    if (!lit) std::fill_n(out, (grey ? 1 : 3) * stride_, 0.0f);
    lit = true;
    const PixelReach& reach = reach_[source];
    const float* weights = &reachWeights_[reach.weights];
    const auto columns = static_cast<std::size_t>(reach.columns);
    if (grey) {
      passes_.addGreyReach(out + reach.firstColumn, weights, columns, t.light[pixel & 0xFF]);
    } else {
      passes_.addReach(out + reach.firstColumn, stride_, weights, columns, t.light[pixel >> 16 & 0xFF],
                       t.light[pixel >> 8 & 0xFF], t.light[pixel & 0xFF]);
    }
  }
  return lit;
}

void CrtLook::noteBlocks(const float* light, std::size_t planes, std::uint8_t* blocks) const {
  const std::size_t width = static_cast<std::size_t>(width_);
  for (std::size_t block = 0; block < stride_ / kColumnBlock; ++block) {
    const std::size_t start = block * kColumnBlock;
    const std::size_t end = std::min(start + kColumnBlock, width);
    // Without early exits, so that the comparisons are made in vector registers.
    int lit = 0;
    int differs = period_ > 0 && end > start + period_ ? 0 : 1;
    for (std::size_t plane = 0; plane < planes; ++plane) {
      const float* h = light + plane * stride_;
      for (std::size_t x = start; x < end; ++x) lit |= h[x] != 0.0f;
      for (std::size_t x = start; x + period_ < end; ++x) differs |= h[x] != h[x + period_];
    }
    const bool repeats = differs == 0;
    const bool dark = lit == 0;
    blocks[block] = static_cast<std::uint8_t>((repeats ? crt::kBlockRepeats : 0) | (dark ? crt::kBlockDark : 0));
  }
}

void CrtLook::downColumns(int row, std::vector<crt::LitLine>& lit, std::vector<const crt::LitLine*>& scratch,
                          std::uint32_t* out) const {
  const auto taps = static_cast<std::size_t>(lines_.narrow.taps);
  const std::size_t at = static_cast<std::size_t>(row) * taps;
  const auto first = static_cast<std::size_t>(lines_.narrow.first[static_cast<std::size_t>(row)]);
  const std::size_t blocks = stride_ / kColumnBlock;
  lit.clear();
  for (std::size_t i = 0; i < taps; ++i) {
    const std::size_t line = first + i;
    // Black lines add nothing: rows between the title's lines of text are quickly black.
    if (dark_[line] != 0) continue;
    const float narrow = lines_.narrow.weights[at + i];
    const auto held = static_cast<std::size_t>(heldBy_[line]);
    lit.push_back({&along_[held * 3 * stride_], grey_[line] != 0 ? 0 : stride_, narrow, lines_.wide[at + i] - narrow,
                   &blocks_[held * blocks]});
  }
  const std::size_t width = static_cast<std::size_t>(width_);
  if (lit.empty()) {
    std::fill_n(out, width, 0u);
    return;
  }
  scratch.resize(lit.size());
  passes_.downRow({lit.data(),
                   lit.size(),
                   {mask_[0].data(), mask_[1].data(), mask_[2].data()},
                   stripePlace_.data(),
                   tables().greyLevels.data(),
                   width,
                   period_,
                   tables().levels.data(),
                   out,
                   scratch.data()});
}

std::span<const std::uint32_t> CrtLook::render(const Frame& frame) {
  renderInto(frame, {picture_.data(), width_, {width_, height_}}, {});
  return picture_;
}

void CrtLook::render(const Frame& frame, PixelTarget target, std::span<const RowSpan> alsoRows) {
  renderInto(frame, target, alsoRows);
}

void CrtLook::renderInto(const Frame& frame, PixelTarget target, std::span<const RowSpan> alsoRows) {
  if (frame.width != sourceWidth_ || frame.height != sourceHeight_) setSource(frame.width, frame.height);
  const std::size_t sourceWidth = frame.width;
  const std::size_t plane = 3 * stride_;
  const std::size_t blocks = stride_ / kColumnBlock;
  const std::span<const std::uint8_t> lineChanged = changedLines_.compare(frame);
  const auto pixelsOf = [&](std::size_t line) { return frame.pixels.subspan(line * sourceWidth, sourceWidth); };
  todo_.clear();
  repeats_.clear();
  for (int line = changedLines_.first(); line < changedLines_.end(); ++line) {
    if (!lineChanged[static_cast<std::size_t>(line)]) continue;
    const auto pixels = pixelsOf(static_cast<std::size_t>(line));
    if (line > 0 && std::equal(pixels.begin(), pixels.end(), pixelsOf(static_cast<std::size_t>(line) - 1).begin())) {
      repeats_.push_back(line);
    } else {
      todo_.push_back(line);
    }
  }
  // An unchanged line whose pass 1 another line holds, made again now, keeps its own copy.
  for (std::size_t line = 0; line < heldBy_.size(); ++line) {
    const auto held = static_cast<std::size_t>(heldBy_[line]);
    if (held == line || lineChanged[line] != 0 || lineChanged[held] == 0) continue;
    if (dark_[line] == 0) {
      std::copy_n(&along_[held * plane], plane, &along_[line * plane]);
      std::copy_n(&blocks_[held * blocks], blocks, &blocks_[line * blocks]);
    }
    heldBy_[line] = static_cast<int>(line);
  }
  workers_.run(static_cast<int>(todo_.size()), [&](int first, int end) {
    for (int i = first; i < end; ++i) {
      const auto line = static_cast<std::size_t>(todo_[static_cast<std::size_t>(i)]);
      const auto pixels = pixelsOf(line);
      const bool grey = std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t pixel) {
        return ((pixel >> 16 ^ pixel) & 0xFF) == 0 && ((pixel >> 8 ^ pixel) & 0xFF) == 0;
      });
      heldBy_[line] = static_cast<int>(line);
      grey_[line] = grey;
      dark_[line] = !alongLine(pixels.data(), grey, &along_[line * plane]);
      if (dark_[line] == 0) noteBlocks(&along_[line * plane], grey ? 1 : 3, &blocks_[line * blocks]);
    }
  });
  // In order, so that a line repeating a repeat finds it held.
  for (const int line : repeats_) {
    const auto at = static_cast<std::size_t>(line);
    dark_[at] = dark_[at - 1];
    grey_[at] = grey_[at - 1];
    heldBy_[at] = heldBy_[at - 1];
  }

  // The rows that show a changed line, and those asked for.
  todo_.clear();
  const int taps = lines_.narrow.taps;
  std::size_t asked = 0;
  for (int row = 0; row < height_; ++row) {
    while (asked < alsoRows.size() && alsoRows[asked].first + alsoRows[asked].count <= row) ++asked;
    const bool wanted = asked < alsoRows.size() && alsoRows[asked].first <= row;
    const auto changed = lineChanged.subspan(
        static_cast<std::size_t>(lines_.narrow.first[static_cast<std::size_t>(row)]), static_cast<std::size_t>(taps));
    if (wanted || std::any_of(changed.begin(), changed.end(), [](std::uint8_t flag) { return flag != 0; })) {
      todo_.push_back(row);
    }
  }
  firstRowMade_ = todo_.empty() ? 0 : todo_.front();
  endRowMade_ = todo_.empty() ? 0 : todo_.back() + 1;
  workers_.run(static_cast<int>(todo_.size()), [&](int first, int end) {
    std::vector<crt::LitLine> lit;
    std::vector<const crt::LitLine*> scratch;
    for (int i = first; i < end; ++i) {
      const int row = todo_[static_cast<std::size_t>(i)];
      downColumns(row, lit, scratch, target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitch);
    }
  });
}

}  // namespace velkor
