// Measures how equally a captured picture shows the scan lines and columns
// of the frame it shows, from the two pictures alone (binary PPM files, as
// ffmpeg and ImageMagick write them), whatever drew the capture:
//
//   line_shares FRAME.ppm CAPTURE.ppm X Y WIDTH HEIGHT LIMIT [--luma]
//
// The frame fills the rectangle X, Y, WIDTH x HEIGHT of the capture. Each
// captured row is matched with the frame's rows near it: one row, or a blend
// of two neighbours whose weight is fitted by least squares, compared through
// the means of wide bands across them (see bandMeans). A row's share is
// the sum of its weights; rows the same as their neighbours share a run, and
// count as the run's share over its length. Columns likewise. With --luma
// the pictures are compared by their luma alone (films: 4:2:0 colour
// spreads over two rows). Prints the largest distance of a share from the
// mean for rows and for columns; exits 1 when one exceeds LIMIT, 2 on bad input.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A picture of one or three channels per pixel, as doubles.
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 3;
  std::vector<double> values;
  double at(int x, int y, int c) const { return values[(static_cast<std::size_t>(y) * width + x) * channels + c]; }
};

Picture readPpm(const char* path, bool luma) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0;
  int height = 0;
  int maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();
  if (!in || magic != "P6" || maximum != 255 || width <= 0 || height <= 0) {
    throw std::runtime_error(std::string(path) + ": not an 8-bit binary PPM");
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw std::runtime_error(std::string(path) + ": cut short");
  Picture picture{width, height, luma ? 1 : 3, {}};
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    if (luma) {
      picture.values.push_back(0.2126 * bytes[i] + 0.7152 * bytes[i + 1] + 0.0722 * bytes[i + 2]);
    } else {
      picture.values.insert(picture.values.end(), {double(bytes[i]), double(bytes[i + 1]), double(bytes[i + 2])});
    }
  }
  return picture;
}

Picture crop(const Picture& picture, int x0, int y0, int width, int height) {
  if (x0 < 0 || y0 < 0 || width <= 0 || height <= 0 || x0 + width > picture.width || y0 + height > picture.height) {
    throw std::runtime_error("the rectangle does not lie in the capture");
  }
  Picture out{width, height, picture.channels, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < picture.channels; ++c) out.values.push_back(picture.at(x0 + x, y0 + y, c));
    }
  }
  return out;
}

Picture transposed(const Picture& picture) {
  Picture out{picture.height, picture.width, picture.channels, {}};
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < picture.channels; ++c) out.values.push_back(picture.at(y, x, c));
    }
  }
  return out;
}

using Signature = std::vector<double>;

// A candidate further from a row's place must fit clearly better than a
// nearer one (by half, and by more than an 8-bit picture's rounding), for a
// run or a blend can look like one further away (a character twice).
constexpr double kClearlyBetter = 0.5;
constexpr double kRounding = 0.01;

// A row as the mean of each of kBands bands across it. The bands start and
// end on the captured pixels' edges, and the frame's mean is taken over the
// same stretch of the picture, its pixels weighed by how much of each lies
// in it: a capture whose every pixel is the mean of the frame under it
// gives the frame's values exactly, and other ways of scaling across
// differ only at a band's edges.
constexpr int kBands = 16;

struct Stretch {
  double low;
  double high;
};

// The bands in captured pixels, for a capture `width` pixels wide.
std::vector<Stretch> bandsOf(int width) {
  std::vector<Stretch> bands;
  for (int band = 0; band < kBands; ++band)
    bands.push_back({double(band * width / kBands), double((band + 1) * width / kBands)});
  return bands;
}

std::vector<Signature> bandMeans(const Picture& picture, const std::vector<Stretch>& bands) {
  std::vector<Signature> rows;
  for (int y = 0; y < picture.height; ++y) {
    Signature row;
    for (const Stretch& band : bands) {
      for (int c = 0; c < picture.channels; ++c) {
        double sum = 0;
        for (int x = static_cast<int>(band.low); x < picture.width && x < band.high; ++x) {
          sum += (std::min(band.high, x + 1.0) - std::max(band.low, double(x))) * picture.at(x, y, c);
        }
        row.push_back(sum / (band.high - band.low));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

double distance(const Signature& a, const Signature& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum / static_cast<double>(a.size());
}

// The largest distance of a row's share from the mean.
double largestDeviation(const Picture& frame, const Picture& capture, double sameBelow) {
  const std::vector<Stretch> captured = bandsOf(capture.width);
  std::vector<Stretch> inFrame;
  const double across = static_cast<double>(frame.width) / capture.width;
  for (const Stretch& band : captured) inFrame.push_back({band.low * across, band.high * across});
  const std::vector<Signature> lines = bandMeans(frame, inFrame);
  // Runs of rows that look the same.
  std::vector<int> runOf(lines.size());
  std::vector<int> runLength{1};
  std::vector<int> runStart{0};
  for (std::size_t y = 1; y < lines.size(); ++y) {
    if (distance(lines[y], lines[y - 1]) >= sameBelow) {
      runLength.push_back(0);
      runStart.push_back(static_cast<int>(y));
    }
    runOf[y] = static_cast<int>(runLength.size()) - 1;
    ++runLength.back();
  }
  std::vector<Signature> runs;
  for (std::size_t y = 0; y < lines.size(); ++y) {
    if (runOf[y] == static_cast<int>(runs.size())) runs.push_back(lines[y]);
  }
  const std::vector<Signature> rows = bandMeans(capture, captured);
  std::vector<double> shares(runs.size());
  const double scale = static_cast<double>(frame.height) / capture.height;
  for (int row = 0; row < capture.height; ++row) {
    const int near = std::clamp(static_cast<int>((row + 0.5) * scale), 0, frame.height - 1);
    const int first = runOf[static_cast<std::size_t>(std::max(0, near - 2))];
    const int last = runOf[static_cast<std::size_t>(std::min(frame.height - 1, near + 2))];
    const Signature& seen = rows[static_cast<std::size_t>(row)];
    // Candidates nearest the row's place first; a later one must fit better
    // (a run can look like one two runs away).
    const double place = (row + 0.5) * scale;
    std::vector<std::pair<double, int>> candidates;  // distance from the place, run (a pair: run and the next)
    for (int run = first; run <= last; ++run) {
      const double centre = runStart[static_cast<std::size_t>(run)] + runLength[static_cast<std::size_t>(run)] / 2.0;
      candidates.push_back({std::abs(centre - place), 2 * run});
      const double edge = runStart[static_cast<std::size_t>(run)] + runLength[static_cast<std::size_t>(run)];
      if (run < last) candidates.push_back({std::abs(edge - place), 2 * run + 1});
    }
    std::sort(candidates.begin(), candidates.end());
    double best = 1e300;
    int bestRun = first;
    double bestWeight = 0;
    for (const auto& [away, candidate] : candidates) {
      const int run = candidate / 2;
      if (candidate % 2 == 0) {
        const double alone = distance(seen, runs[static_cast<std::size_t>(run)]);
        if (alone < best * kClearlyBetter - kRounding) {
          best = alone;
          bestRun = run;
          bestWeight = 0;
        }
        continue;
      }
      const Signature& a = runs[static_cast<std::size_t>(run)];
      const Signature& b = runs[static_cast<std::size_t>(run) + 1];
      double along = 0;
      double length = 0;
      for (std::size_t i = 0; i < a.size(); ++i) {
        along += (seen[i] - a[i]) * (b[i] - a[i]);
        length += (b[i] - a[i]) * (b[i] - a[i]);
      }
      const double weight = std::clamp(along / length, 0.0, 1.0);
      Signature blend(a.size());
      for (std::size_t i = 0; i < a.size(); ++i) blend[i] = a[i] + weight * (b[i] - a[i]);
      const double blended = distance(seen, blend);
      if (blended < best * kClearlyBetter - kRounding) {
        best = blended;
        bestRun = run;
        bestWeight = weight;
      }
    }
    shares[static_cast<std::size_t>(bestRun)] += 1 - bestWeight;
    if (bestWeight > 0) shares[static_cast<std::size_t>(bestRun) + 1] += bestWeight;
  }
  const double mean = 1 / scale;
  double largest = 0;
  for (std::size_t run = 0; run < runs.size(); ++run) {
    largest = std::max(largest, std::abs(shares[run] / runLength[run] - mean));
  }
  return largest;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8 && argc != 9) {
    std::fprintf(stderr, "usage: line_shares FRAME.ppm CAPTURE.ppm X Y WIDTH HEIGHT LIMIT [--luma]\n");
    return 2;
  }
  try {
    const bool luma = argc == 9 && std::string(argv[8]) == "--luma";
    const Picture frame = readPpm(argv[1], luma);
    const Picture capture =
        crop(readPpm(argv[2], luma), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    const double limit = std::atof(argv[7]);
    // Lines closer than this (mean square per value) count as the same:
    // exact pictures differ by nothing, a film's by its coding.
    const double sameBelow = luma ? 4.0 : 1.0;
    const double rows = largestDeviation(frame, capture, sameBelow);
    const double columns = largestDeviation(transposed(frame), transposed(capture), sameBelow);
    std::printf("rows %.3f columns %.3f (mean %.3f x %.3f)\n", rows, columns,
                static_cast<double>(capture.height) / frame.height, static_cast<double>(capture.width) / frame.width);
    return rows <= limit && columns <= limit ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "line_shares: %s\n", error.what());
    return 2;
  }
}
