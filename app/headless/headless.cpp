#include "app/headless/headless.h"

#include <cstdio>

namespace velkor {

namespace {

class Headless : public FrontEnd {
 public:
  Headless(bool quiet, bool framesGiven) : quiet_(quiet), framesGiven_(framesGiven) {}

  // Its outputs look at the pictures they need.
  bool wantsPicture(std::uint64_t) const override { return false; }
  bool frameDone(const Frame&, std::span<const std::int16_t>, std::vector<std::uint8_t>&) override { return true; }

  void runEnded(const ShowOutcome& outcome) override {
    const auto frame = static_cast<unsigned long long>(outcome.lastFrame);
    if (outcome.end == RunEnd::FrameLimit && !quiet_) {
      std::fprintf(stderr, "velkor: stopped after frame %llu%s\n", frame,
                   framesGiven_ ? "" : " (the limit of a headless run without --frames)");
    }
    if (outcome.end == RunEnd::Interrupted) {
      std::fprintf(stderr, "velkor: interrupted after frame %llu; the files written so far are complete\n", frame);
    }
  }

 private:
  bool quiet_;
  bool framesGiven_;
};

}  // namespace

std::unique_ptr<FrontEnd> makeHeadless(bool quiet, bool framesGiven) {
  return std::make_unique<Headless>(quiet, framesGiven);
}

}  // namespace velkor
